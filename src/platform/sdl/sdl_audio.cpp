// The audio back end on SDL2 audio output: every music stream is decoded as it plays,
// looped, and mixed into the output; what it has heard is told from what the output took.
// Without an output device a silent output paced by the clock takes its place, so the
// music still advances and is analysed.

#include <SDL.h>
#ifdef __linux__
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/music_file.h"
#include "platform/audio_library.h"
#include "platform/sdl/audio_output_player.h"

using Clock = std::chrono::steady_clock;

constexpr uint32_t kDefaultFrequency = 44100;  // Output rate when the caller gives 0
constexpr uint16_t kOutputBlock = 1024;        // Output frames per device callback, about 23 ms at 44100 Hz
constexpr float kMaxVolume = 100.0f;           // The volume's full scale
constexpr int kNoSoundDevice = 0;              // Device number of the silent output

// Everything the show's thread and the output share; Audio.lock guards all of it.
static struct {
  std::mutex lock;
  bool running = false;                   // Between init and shutdown
  int outputRate = kDefaultFrequency;
  float volume = 1.0f;
  SDL_AudioDeviceID device = 0;           // 0 when the silent output runs instead
  std::thread silentOutput;               // Paces the music without a device
  std::condition_variable silentWake;
  bool silentStopping = false;
  bool paused = false;
  std::vector<AudioOutputPlayer*> players;  // Every stream's, in the order they were made
  Clock::time_point lastHandOver{};       // When the output last took a block
  std::vector<float> mix;                 // One block of one stream, before it is added
} Audio;

// Renders one block of every stream into out; called with Audio.lock held.
static void RenderBlock(float* out, long frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  Audio.mix.resize(2 * static_cast<size_t>(frames));
  for (AudioOutputPlayer* player : Audio.players) {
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

// One music file on the output: mixed in from its making until it is released.
class OutputSource final : public AudioSource {
 public:
  explicit OutputSource(std::unique_ptr<AudioOutputPlayer> player) : player_(std::move(player)) {
    std::lock_guard<std::mutex> guard(Audio.lock);
    Audio.players.push_back(player_.get());
  }
  ~OutputSource() override {
    std::lock_guard<std::mutex> guard(Audio.lock);
    std::erase(Audio.players, player_.get());
  }

  int Play(bool loop, bool restart) override {
    std::lock_guard<std::mutex> guard(Audio.lock);
    player_->Play(loop, restart);
    return kAudioOk;
  }

  void HeardWindow(float* mono) override {
    std::lock_guard<std::mutex> guard(Audio.lock);
    // What is audible now: what the output took, less what it has not played yet of its last block.
    const double sinceHandOver = std::chrono::duration<double>(Clock::now() - Audio.lastHandOver).count();
    const int64_t stillBuffered = std::max<int64_t>(0, kOutputBlock - static_cast<int64_t>(sinceHandOver * Audio.outputRate));
    // Speakers later than that (the user's delay) hear less of it yet; earlier ones at
    // most what the output was handed.
    const int64_t delayFrames = static_cast<int64_t>(AudioDelayMs()) * Audio.outputRate / 1000;
    player_->AudibleWindow(player_->HeardFrames(stillBuffered + delayFrames), mono);
  }

 private:
  std::unique_ptr<AudioOutputPlayer> player_;
};

static bool InitOutput(int device, uint32_t frequency) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  Audio.outputRate = frequency != 0 ? static_cast<int>(frequency) : static_cast<int>(kDefaultFrequency);
  Audio.volume = 1.0f;
  Audio.paused = false;
  Audio.running = true;
  Audio.lastHandOver = Clock::now();
  if (device != kNoSoundDevice) {
    // The device's callback takes the lock: open it without holding it.
    Audio.lock.unlock();
    const bool opened = OpenDevice();
    Audio.lock.lock();
    if (opened) return true;
  }
  Audio.silentStopping = false;
  try {
    Audio.silentOutput = std::thread(RunSilentOutput);
  } catch (const std::system_error&) {
    Audio.running = false;
    return false;
  }
  return true;
}

static void ShutdownOutput() {
  std::unique_lock<std::mutex> guard(Audio.lock);
  if (!Audio.running) return;
  Audio.running = false;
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
}

static void PauseOutput(bool paused) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  Audio.paused = paused;
  if (Audio.device != 0) {
    // SDL waits for a running callback, which takes the lock.
    Audio.lock.unlock();
    SDL_PauseAudioDevice(Audio.device, paused ? 1 : 0);
    Audio.lock.lock();
  }
}

static void SetOutputVolume(uint32_t volume) {
  std::lock_guard<std::mutex> guard(Audio.lock);
  Audio.volume = static_cast<float>(volume) / kMaxVolume;
}

static std::unique_ptr<AudioSource> OpenSource(const char* path, int& errorCode) {
  int outputRate = 0;
  {
    std::lock_guard<std::mutex> guard(Audio.lock);
    outputRate = Audio.outputRate;
  }
  std::unique_ptr<MusicFile> music = MusicFile::Open(path, errorCode);
  if (music == nullptr) return nullptr;
  auto player = std::make_unique<AudioOutputPlayer>(std::move(music), outputRate);
  if (!player->Ready()) {
    errorCode = kAudioErrorFileFormat;
    return nullptr;
  }
  return std::make_unique<OutputSource>(std::move(player));
}

const AudioBackend& PlatformAudioBackend() {
  static const AudioBackend backend{InitOutput, ShutdownOutput, PauseOutput, SetOutputVolume, OpenSource};
  return backend;
}

// A show that ends without BASS_Free (a kit failure, a key at the top of a frame) still
// has its output running: stop it before the state it reads is destroyed. Defined after
// Audio, so it is destroyed first.
static struct StopAtExit {
  ~StopAtExit() { ShutdownOutput(); }
} AudioExit;
