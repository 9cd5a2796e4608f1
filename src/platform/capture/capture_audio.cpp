// The audio library of the capture platform: nothing is heard; the stream's play
// position follows the simulated clock and the spectrum is read from the file there.

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio_library.h"
#include "platform/capture/capture_platform.h"
#include "platform/capture/simulated_playback.h"
#include "platform/common/spectrum.h"

constexpr StreamHandle kCaptureStream = 1;  // The handle of the one stream the capture opens

static struct {
  bool initialised = false;
  int lastError = kAudioOk;
  bool muted = false;
  std::unique_ptr<SimulatedPlayback> playback;
  std::unique_ptr<SpectrumAnalyser> analyser;
  std::string path;
  bool playing = false;
  int64_t playStartFrame = 0;
} Audio;

static bool Fail(int code) {
  Audio.lastError = code;
  return false;
}

// Sets the error code and gives the failed-request answer; the buffer is untouched.
static int32_t FailRequest(int code) {
  Audio.lastError = code;
  return -1;
}

static bool Succeed() {
  Audio.lastError = kAudioOk;
  return true;
}

// Resets the audio side of the platform; called by ResetCapturePlatform.
void ResetCaptureAudio() {
  Audio.initialised = false;
  Audio.lastError = kAudioOk;
  Audio.muted = false;
  Audio.playback.reset();
  Audio.path.clear();
  Audio.playing = false;
  Audio.playStartFrame = 0;
}

CaptureMusicState CaptureMusic() {
  return {Audio.playback != nullptr, Audio.playing, Audio.muted, Audio.playStartFrame, Audio.path};
}

int64_t SimulatedPlayPosition(int64_t frames, int rate, int fps) {
  // Exact integer arithmetic: frame n of a play is heard at floor(n * rate / fps).
  return frames * rate / fps;
}

uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }

bool BASS_Init(int, uint32_t, uint32_t, WindowHandle) {
  Audio.initialised = true;
  return Succeed();
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t, uint32_t, uint32_t) {
  if (!Audio.initialised) return Fail(kAudioErrorInit);
  if (fromMemory || file == nullptr) return Fail(kAudioErrorIllegal);
  // The one stream of the show; a second creation replaces it.
  Audio.playback.reset();
  Audio.playing = false;
  const std::string path = CaptureConfig.musicPath.empty() ? static_cast<const char*>(file) : CaptureConfig.musicPath;
  int error = kAudioOk;
  std::unique_ptr<MusicFile> music = MusicFile::Open(path.c_str(), error);
  if (music == nullptr) return Fail(error);
  Audio.playback = std::make_unique<SimulatedPlayback>(std::move(music));
  if (Audio.analyser == nullptr) Audio.analyser = std::make_unique<SpectrumAnalyser>();
  char* absolute = realpath(path.c_str(), nullptr);
  Audio.path = absolute != nullptr ? absolute : path;
  std::free(absolute);
  Succeed();
  return kCaptureStream;
}

int BASS_ErrorGetCode() { return Audio.lastError; }

bool BASS_SetVolume(uint32_t volume) {
  if (!Audio.initialised) return Fail(kAudioErrorInit);
  if (volume > 100) return Fail(kAudioErrorIllegal);
  Audio.muted = volume == 0;
  return Succeed();
}

bool BASS_Start() {
  if (!Audio.initialised) return Fail(kAudioErrorInit);
  return Succeed();
}

bool BASS_StreamPlay(StreamHandle stream, bool, uint32_t) {
  if (!Audio.initialised) return Fail(kAudioErrorInit);
  if (stream != kCaptureStream || Audio.playback == nullptr) return Fail(kAudioErrorHandle);
  // Every stream of the show loops: the playback starts again at the end of the file.
  if (!Audio.playing) {
    Audio.playing = true;
    Audio.playStartFrame = CaptureFramesPresented();
  }
  return Succeed();
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  if (handle != kCaptureStream || Audio.playback == nullptr) return FailRequest(kAudioErrorHandle);
  if (request != kSpectrumRequest || buffer == nullptr) return FailRequest(kAudioErrorIllegal);
  // A stream that does not play is heard at its start: the window holds nothing yet.
  int64_t position = 0;
  if (Audio.playing) {
    position = SimulatedPlayPosition(CaptureFramesPresented() - Audio.playStartFrame, Audio.playback->SampleRate(),
                                     CaptureConfig.fps);
  }
  float window[kSpectrumWindow];
  Audio.playback->Window(position, kSpectrumWindow, window);
  Audio.analyser->Compute(window, static_cast<float*>(buffer));
  Succeed();
  return kSpectrumBins * static_cast<int32_t>(sizeof(float));
}

bool BASS_Stop() { return Succeed(); }

bool BASS_Free() {
  Audio.initialised = false;
  Audio.playback.reset();
  return Succeed();
}
