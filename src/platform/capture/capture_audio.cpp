// The audio back end of the capture platform: nothing is heard; a stream's play position
// follows the simulated clock and its spectrum is read from the file there.

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio/audio_backend.h"
#include "platform/audio_library.h"
#include "platform/capture/capture_platform.h"
#include "platform/capture/simulated_playback.h"

// What the show did with its music, for the sound track: its latest stream, and the volume.
static struct {
  bool muted = false;
  const AudioSource* latest = nullptr;  // The stream the record speaks of; null when none is open
  std::string path;
  int channels = 0;
  bool playing = false;
  int64_t playStartFrame = 0;
} Music;

void ResetCaptureAudio() {
  ResetAudioLibrary();
  Music.muted = false;
  Music.latest = nullptr;
  Music.path.clear();
  Music.channels = 0;
  Music.playing = false;
  Music.playStartFrame = 0;
}

CaptureMusicState CaptureMusic() {
  return {Music.latest != nullptr, Music.playing, Music.muted, Music.playStartFrame, Music.path, Music.channels};
}

namespace {
// One music file on the simulated clock; every stream of the show loops.
class SimulatedSource final : public AudioSource {
 public:
  explicit SimulatedSource(std::unique_ptr<MusicFile> music) : playback_(std::move(music)) {}
  ~SimulatedSource() override {
    if (Music.latest == this) Music.latest = nullptr;
  }

  int Play(bool, bool) override {
    if (!playing_) {
      playing_ = true;
      startFrame_ = CaptureFramesPresented();
    }
    if (Music.latest == this) {
      Music.playing = true;
      Music.playStartFrame = startFrame_;
    }
    return kAudioOk;
  }

  void HeardWindow(float* mono) override {
    // A stream that does not play is heard at its start: the window holds nothing yet.
    const int64_t position =
        playing_ ? playback_.PositionAt(CaptureFramesPresented() - startFrame_, CaptureConfig.fps) : 0;
    playback_.Window(position, kSpectrumWindow, mono);
  }

 private:
  SimulatedPlayback playback_;
  bool playing_ = false;
  int64_t startFrame_ = 0;  // Frames presented when play started
};

bool InitSimulated(int, uint32_t) { return true; }
void ShutdownSimulated() {}
void PauseSimulated(bool) {}
void SetSimulatedVolume(uint32_t volume) { Music.muted = volume == 0; }

std::unique_ptr<AudioSource> OpenSimulated(const char* name, int& errorCode) {
  // The music of the command line stands in for the name the show asks for.
  const std::string path = CaptureConfig.musicPath.empty() ? name : CaptureConfig.musicPath;
  Music.latest = nullptr;
  Music.playing = false;
  std::unique_ptr<MusicFile> music = MusicFile::Open(path.c_str(), errorCode);
  if (music == nullptr) return nullptr;
  Music.channels = music->Channels();
  auto source = std::make_unique<SimulatedSource>(std::move(music));
  Music.latest = source.get();
#ifdef _WIN32
  char* absolute = _fullpath(nullptr, path.c_str(), 0);
#else
  char* absolute = realpath(path.c_str(), nullptr);
#endif
  Music.path = absolute != nullptr ? absolute : path;
  std::free(absolute);
  return source;
}
}  // namespace

const AudioBackend& PlatformAudioBackend() {
  static const AudioBackend backend{InitSimulated, ShutdownSimulated, PauseSimulated, SetSimulatedVolume, OpenSimulated};
  return backend;
}
