// The audio library on SDL2 audio output: one music stream at a time is decoded as it
// plays, looped and analysed. Without an output device a silent output paced by the
// clock takes its place, so the music still advances and is analysed.

#include <SDL.h>
#ifdef __linux__
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio_library.h"
#include "platform/audio/audio_errors.h"
#include "platform/audio/music_file.h"
#include "platform/audio/spectrum.h"
#include "platform/sdl/audio_output_player.h"

using Clock = std::chrono::steady_clock;

constexpr uint32_t kDefaultFrequency = 44100;  // Output rate when the caller gives 0
constexpr uint16_t kOutputBlock = 1024;        // Output frames per device callback, about 23 ms at 44100 Hz
constexpr uint32_t kMaxFrequency = 384000;     // Highest output rate taken
constexpr uint32_t kMaxVolume = 100;           // BASS_SetVolume's full scale
constexpr int kNoSoundDevice = 0;              // Device number of the silent output
constexpr int kFirstRealDevice = 1;            // Device number of the default output, as -1 is

// Everything the show's thread and the output share; Audio.lock guards all of it.
static struct {
  std::mutex lock;
  bool initialised = false;
  int outputRate = kDefaultFrequency;
  float volume = 1.0f;
  SDL_AudioDeviceID device = 0;           // 0 when the silent output runs instead
  std::thread silentOutput;               // Paces the music without a device
  std::condition_variable silentWake;
  bool silentStopping = false;
  bool paused = false;
  std::map<StreamHandle, std::unique_ptr<AudioOutputPlayer>> streams;
  StreamHandle lastHandle = 0;
  Clock::time_point lastHandOver{};       // When the output last took a block
  std::vector<float> mix;                 // One block of one stream, before it is added
  std::unique_ptr<SpectrumAnalyser> analyser;
} Audio;

// Renders one block of every stream into out; called with Audio.lock held.
static void RenderBlock(float* out, long frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  Audio.mix.resize(2 * static_cast<size_t>(frames));
  for (auto& [handle, player] : Audio.streams) {
    player->Render(Audio.mix.data(), frames);
    for (long n = 0; n < 2 * frames; ++n) out[n] += Audio.mix[n] * Audio.volume;
  }
  Audio.lastHandOver = Clock::now();
}

static void SDLCALL FillDevice(void*, Uint8* bytes, int length) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  RenderBlock(reinterpret_cast<float*>(bytes), length / static_cast<long>(2 * sizeof(float)));
}

// The silent output: takes one block per block period, as a device would, and drops it.
static void RunSilentOutput() {
  std::vector<float> block(2 * kOutputBlock);
  std::unique_lock<std::mutex> guard(Audio.lock);
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(kOutputBlock) / Audio.outputRate));
  auto next = Clock::now();
  while (!Audio.silentStopping) {
    if (!Audio.paused) RenderBlock(block.data(), kOutputBlock);
    next += period;
    // After a pause, or a stall, the pace starts again from now rather than catching up.
    if (next < Clock::now()) next = Clock::now() + period;
    Audio.silentWake.wait_until(guard, next, [] { return Audio.silentStopping; });
  }
}

#ifdef __linux__
// ALSA prints every failed probe on standard error; a machine without sound is no error here.
static void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

static bool OpenDevice() {
#ifdef __linux__
  snd_lib_error_set_handler(IgnoreAlsaMessage);
#endif
  // Interrupt and terminate signals end the program as usual, in the dialog too.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = Audio.outputRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kOutputBlock;
  wanted.callback = FillDevice;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device takes.
  Audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (Audio.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(Audio.device, 0);
  return true;
}

uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }

bool BASS_Init(int device, uint32_t frequency, uint32_t, WindowHandle) {
  if (device != -1 && device != kNoSoundDevice && device != kFirstRealDevice) return AudioFail(kAudioErrorDevice);
  if (frequency > kMaxFrequency) return AudioFail(kAudioErrorIllegal);
  std::lock_guard<std::mutex> guard(Audio.lock);
  if (Audio.initialised) return AudioSucceed();
  Audio.outputRate = frequency != 0 ? static_cast<int>(frequency) : static_cast<int>(kDefaultFrequency);
  Audio.volume = 1.0f;
  Audio.paused = false;
  Audio.analyser = std::make_unique<SpectrumAnalyser>();
  Audio.initialised = true;
  Audio.lastHandOver = Clock::now();
  if (device != kNoSoundDevice) {
    // The device's callback takes the lock: open it without holding it.
    Audio.lock.unlock();
    const bool opened = OpenDevice();
    Audio.lock.lock();
    if (opened) return AudioSucceed();
  }
  Audio.silentStopping = false;
  try {
    Audio.silentOutput = std::thread(RunSilentOutput);
  } catch (const std::system_error&) {
    Audio.initialised = false;
    Audio.analyser.reset();
    return AudioFail(kAudioErrorDevice);
  }
  return AudioSucceed();
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t) {
  int outputRate = 0;
  {
    std::lock_guard<std::mutex> guard(Audio.lock);
    if (!Audio.initialised) return AudioFailStream(kAudioErrorInit);
    outputRate = Audio.outputRate;
  }
  if (fromMemory || file == nullptr || offset != 0 || length != 0) return AudioFailStream(kAudioErrorIllegal);
  int error = kAudioOk;
  std::unique_ptr<MusicFile> music = MusicFile::Open(static_cast<const char*>(file), error);
  if (music == nullptr) return AudioFailStream(error);
  auto player = std::make_unique<AudioOutputPlayer>(std::move(music), outputRate);
  if (!player->Ready()) return AudioFailStream(kAudioErrorFileFormat);

  std::lock_guard<std::mutex> guard(Audio.lock);
  const StreamHandle handle = ++Audio.lastHandle;
  Audio.streams[handle] = std::move(player);
  AudioSucceed();
  return handle;
}

int BASS_ErrorGetCode() { return AudioLastError(); }

bool BASS_SetVolume(uint32_t volume) {
  if (volume > kMaxVolume) return AudioFail(kAudioErrorIllegal);
  std::lock_guard<std::mutex> guard(Audio.lock);
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  Audio.volume = static_cast<float>(volume) / kMaxVolume;
  return AudioSucceed();
}

// Pauses or resumes the output, device or silent.
static bool SetPaused(bool paused) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  Audio.paused = paused;
  if (Audio.device != 0) {
    // SDL waits for a running callback, which takes the lock.
    Audio.lock.unlock();
    SDL_PauseAudioDevice(Audio.device, paused ? 1 : 0);
    Audio.lock.lock();
  }
  return AudioSucceed();
}

bool BASS_Start() { return SetPaused(false); }

bool BASS_StreamPlay(StreamHandle stream, bool flush, uint32_t flags) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  const auto found = Audio.streams.find(stream);
  if (found == Audio.streams.end()) return AudioFail(kAudioErrorHandle);
  found->second->Play((flags & kStreamLoopFlag) != 0, flush);
  return AudioSucceed();
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  float window[kSpectrumWindow];
  {
    std::lock_guard<std::mutex> guard(Audio.lock);
    const auto found = Audio.streams.find(handle);
    if (found == Audio.streams.end()) return AudioFailRequest(kAudioErrorHandle);
    if (request != kSpectrumRequest || buffer == nullptr) return AudioFailRequest(kAudioErrorIllegal);
    // What is audible now: what the output took, less what it has not played yet of its last block.
    const double sinceHandOver = std::chrono::duration<double>(Clock::now() - Audio.lastHandOver).count();
    const int64_t stillBuffered = std::max<int64_t>(0, kOutputBlock - static_cast<int64_t>(sinceHandOver * Audio.outputRate));
    found->second->AudibleWindow(found->second->HeardFrames(stillBuffered), window);
  }
  Audio.analyser->Compute(window, static_cast<float*>(buffer));
  AudioSucceed();
  return static_cast<int32_t>(kSpectrumBins * sizeof(float));
}

bool BASS_Stop() { return SetPaused(true); }

bool BASS_Free() {
  std::unique_lock<std::mutex> guard(Audio.lock);
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  Audio.initialised = false;
  const SDL_AudioDeviceID device = std::exchange(Audio.device, 0);
  Audio.silentStopping = true;
  guard.unlock();
  // Both outputs take the lock while they run, so they are stopped without it.
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Audio.silentWake.notify_all();
  if (Audio.silentOutput.joinable()) Audio.silentOutput.join();
  guard.lock();
  Audio.streams.clear();
  Audio.analyser.reset();
  return AudioSucceed();
}

// A show that ends without BASS_Free (a kit failure, a key at the top of a frame) still
// has its output running: stop it before the state it reads is destroyed. Defined after
// Audio, so it is destroyed first.
static struct StopAtExit {
  ~StopAtExit() { BASS_Free(); }
} AudioExit;
