// The audio library, written once over the back end of the platform (audio_backend.h):
// the checks of every call, the last error, the handles of the streams and the spectrum
// of what a stream has heard. It belongs to the show's thread.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "platform/audio/audio_backend.h"
#include "platform/audio/spectrum.h"
#include "platform/audio_library.h"

constexpr uint32_t kMaxFrequency = 384000;  // Highest output rate taken
constexpr uint32_t kMaxVolume = 100;        // BASS_SetVolume's full scale
constexpr int kDefaultDevice = -1;          // The system's default output
constexpr int kNoSoundDevice = 0;           // An output that plays nothing, paced as one that does
constexpr int kFirstRealDevice = 1;         // The first real output, which the default is
constexpr int kBassBin = 12;                // The bin the show's bass level reads, traced by KIRA_AV_TRACE

// Made on first use and never destroyed: an output thread that outlives main's return
// (a show that ended without BASS_Free) never finds it gone.
struct AudioLibrary {
  const AudioBackend* selected = nullptr;  // The back end of the next BASS_Init; null: the platform's
  const AudioBackend* backend = nullptr;   // The back end in use; null while not initialised
  int lastError = kAudioOk;
  std::map<StreamHandle, std::unique_ptr<AudioSource>> streams;
  StreamHandle lastHandle = 0;
  std::unique_ptr<SpectrumAnalyser> analyser;
  int delayMs = 0;  // How much later than the output reports the sound is heard
};

static AudioLibrary& Library() {
  static AudioLibrary* library = new AudioLibrary;
  return *library;
}

// Sets the last error to code; false, the answer of a failed call that returns bool.
static bool Fail(int code) {
  Library().lastError = code;
  return false;
}

// Sets the last error to kAudioOk; true, the answer of a call that succeeded.
static bool Succeed() {
  Library().lastError = kAudioOk;
  return true;
}

// The stream of handle, or null.
static AudioSource* Stream(uint32_t handle) {
  const auto found = Library().streams.find(handle);
  return found != Library().streams.end() ? found->second.get() : nullptr;
}

uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }

bool BASS_Init(int device, uint32_t frequency, uint32_t, WindowHandle) {
  AudioLibrary& library = Library();
  if (device != kDefaultDevice && device != kNoSoundDevice && device != kFirstRealDevice) {
    return Fail(kAudioErrorDevice);
  }
  if (frequency > kMaxFrequency) return Fail(kAudioErrorIllegal);
  if (library.backend != nullptr) return Succeed();
  const AudioBackend& backend = library.selected != nullptr ? *library.selected : PlatformAudioBackend();
  library.analyser = std::make_unique<SpectrumAnalyser>();
  if (!backend.init(device, frequency)) {
    library.analyser.reset();
    return Fail(kAudioErrorDevice);
  }
  library.backend = &backend;
  return Succeed();
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t) {
  AudioLibrary& library = Library();
  if (library.backend == nullptr) return Fail(kAudioErrorInit);
  if (fromMemory || file == nullptr || offset != 0 || length != 0) return Fail(kAudioErrorIllegal);
  int error = kAudioOk;
  std::unique_ptr<AudioSource> source = library.backend->open(static_cast<const char*>(file), error);
  if (source == nullptr) return Fail(error != kAudioOk ? error : kAudioErrorFileOpen);
  const StreamHandle handle = ++library.lastHandle;
  library.streams[handle] = std::move(source);
  Succeed();
  return handle;
}

int BASS_ErrorGetCode() { return Library().lastError; }

bool BASS_SetVolume(uint32_t volume) {
  if (volume > kMaxVolume) return Fail(kAudioErrorIllegal);
  if (Library().backend == nullptr) return Fail(kAudioErrorInit);
  Library().backend->volume(volume);
  return Succeed();
}

// Holds or resumes the output.
static bool Pause(bool paused) {
  if (Library().backend == nullptr) return Fail(kAudioErrorInit);
  Library().backend->pause(paused);
  return Succeed();
}

bool BASS_Start() { return Pause(false); }

bool BASS_StreamPlay(StreamHandle stream, bool flush, uint32_t flags) {
  if (Library().backend == nullptr) return Fail(kAudioErrorInit);
  AudioSource* source = Stream(stream);
  if (source == nullptr) return Fail(kAudioErrorHandle);
  const int error = source->Play((flags & kStreamLoopFlag) != 0, flush);
  return error == kAudioOk ? Succeed() : Fail(error);
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  AudioSource* source = Stream(handle);
  if (source == nullptr) {
    Fail(kAudioErrorHandle);
    return -1;
  }
  if (request != kSpectrumRequest || buffer == nullptr) {
    Fail(kAudioErrorIllegal);
    return -1;
  }
  float window[kSpectrumWindow];
  source->HeardWindow(window);
  Library().analyser->Compute(window, static_cast<float*>(buffer));
  // With KIRA_AV_TRACE set, each request's time on the monotonic clock and the bass bin
  // it read, beside the display's trace of its presents: a measuring aid (bench/av_sync.sh).
  static const bool traced = std::getenv("KIRA_AV_TRACE") != nullptr;
  if (traced) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "spectrum: %lld %.6f\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                 static_cast<double>(static_cast<float*>(buffer)[kBassBin]));
  }
  Succeed();
  return static_cast<int32_t>(kSpectrumBins * sizeof(float));
}

bool BASS_Stop() { return Pause(true); }

bool BASS_Free() {
  AudioLibrary& library = Library();
  if (library.backend == nullptr) return Fail(kAudioErrorInit);
  // The output stops before the sources it plays are released, newest first.
  std::exchange(library.backend, nullptr)->shutdown();
  while (!library.streams.empty()) library.streams.erase(std::prev(library.streams.end()));
  library.analyser.reset();
  return Succeed();
}

void SelectAudioBackend(const AudioBackend* backend) { Library().selected = backend; }

void SetAudioDelayMs(int delayMs) { Library().delayMs = delayMs; }

int AudioDelayMs() { return Library().delayMs; }

void ResetAudioLibrary() {
  BASS_Free();
  AudioLibrary& library = Library();
  library.selected = nullptr;
  library.lastHandle = 0;
  library.lastError = kAudioOk;
  library.delayMs = 0;
}
