// The audio library of the capture platform: nothing is heard; the stream's play
// position follows the simulated clock and the spectrum is read from the file there.

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio_library.h"
#include "platform/audio/audio_errors.h"
#include "platform/capture/capture_platform.h"
#include "platform/capture/simulated_playback.h"
#include "platform/audio/spectrum.h"

constexpr StreamHandle kCaptureStream = 1;  // The handle of the one stream the capture opens

static struct {
  bool initialised = false;
  bool muted = false;
  std::unique_ptr<SimulatedPlayback> playback;
  std::unique_ptr<SpectrumAnalyser> analyser;
  std::string path;
  int channels = 0;
  bool playing = false;
  int64_t playStartFrame = 0;
} Audio;

// Resets the audio side of the platform; called by ResetCapturePlatform.
void ResetCaptureAudio() {
  Audio.initialised = false;
  AudioSucceed();
  Audio.muted = false;
  Audio.playback.reset();
  Audio.path.clear();
  Audio.channels = 0;
  Audio.playing = false;
  Audio.playStartFrame = 0;
}

CaptureMusicState CaptureMusic() {
  return {Audio.playback != nullptr, Audio.playing, Audio.muted, Audio.playStartFrame, Audio.path, Audio.channels};
}

uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }

bool BASS_Init(int, uint32_t, uint32_t, WindowHandle) {
  Audio.initialised = true;
  return AudioSucceed();
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t, uint32_t, uint32_t) {
  if (!Audio.initialised) return AudioFailStream(kAudioErrorInit);
  if (fromMemory || file == nullptr) return AudioFailStream(kAudioErrorIllegal);
  // The one stream of the show; a second creation replaces it.
  Audio.playback.reset();
  Audio.playing = false;
  const std::string path = CaptureConfig.musicPath.empty() ? static_cast<const char*>(file) : CaptureConfig.musicPath;
  int error = kAudioOk;
  std::unique_ptr<MusicFile> music = MusicFile::Open(path.c_str(), error);
  if (music == nullptr) return AudioFailStream(error);
  Audio.channels = music->Channels();
  Audio.playback = std::make_unique<SimulatedPlayback>(std::move(music));
  if (Audio.analyser == nullptr) Audio.analyser = std::make_unique<SpectrumAnalyser>();
#ifdef _WIN32
  char* absolute = _fullpath(nullptr, path.c_str(), 0);
#else
  char* absolute = realpath(path.c_str(), nullptr);
#endif
  Audio.path = absolute != nullptr ? absolute : path;
  std::free(absolute);
  AudioSucceed();
  return kCaptureStream;
}

int BASS_ErrorGetCode() { return AudioLastError(); }

bool BASS_SetVolume(uint32_t volume) {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  if (volume > 100) return AudioFail(kAudioErrorIllegal);
  Audio.muted = volume == 0;
  return AudioSucceed();
}

bool BASS_Start() {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  return AudioSucceed();
}

bool BASS_StreamPlay(StreamHandle stream, bool, uint32_t) {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  if (stream != kCaptureStream || Audio.playback == nullptr) return AudioFail(kAudioErrorHandle);
  // Every stream of the show loops: the playback starts again at the end of the file.
  if (!Audio.playing) {
    Audio.playing = true;
    Audio.playStartFrame = CaptureFramesPresented();
  }
  return AudioSucceed();
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  if (handle != kCaptureStream || Audio.playback == nullptr) return AudioFailRequest(kAudioErrorHandle);
  if (request != kSpectrumRequest || buffer == nullptr) return AudioFailRequest(kAudioErrorIllegal);
  // A stream that does not play is heard at its start: the window holds nothing yet.
  int64_t position = 0;
  if (Audio.playing) {
    position = Audio.playback->PositionAt(CaptureFramesPresented() - Audio.playStartFrame, CaptureConfig.fps);
  }
  float window[kSpectrumWindow];
  Audio.playback->Window(position, kSpectrumWindow, window);
  Audio.analyser->Compute(window, static_cast<float*>(buffer));
  AudioSucceed();
  return kSpectrumBins * static_cast<int32_t>(sizeof(float));
}

bool BASS_Stop() { return AudioSucceed(); }

bool BASS_Free() {
  Audio.initialised = false;
  Audio.playback.reset();
  return AudioSucceed();
}
