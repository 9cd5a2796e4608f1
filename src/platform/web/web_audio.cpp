// The audio library in the browser, on Web Audio. The music is decoded whole once it is
// played: Ogg Vorbis by the show's own reader, every other format by the browser. The page
// plays it in a loop from an audio buffer; the spectrum is cut from the decoded samples at
// the position the audio context's output has reached, as the desktop follows its device.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_library.h"
#include "platform/audio/audio_errors.h"
#include "platform/audio/spectrum.h"
#include "platform/web/web_page.h"
#include "platform/web/web_music.h"

constexpr StreamHandle kWebStream = 1;   // The handle of the one stream the page plays
constexpr uint32_t kMaxVolume = 100;     // BASS_SetVolume's full scale
constexpr uint32_t kMaxFrequency = 384000;  // Highest output rate taken
constexpr const char* kMusicFolder = "/music";  // Where the page puts the chosen music
constexpr int kNameSize = 256;           // Bytes of the chosen music's name kept for messages

static struct {
  bool initialised = false;
  bool created = false;   // The stream exists: its music is chosen and decoded when it plays
  bool playing = false;
  DecodedMusic music;     // Empty until played, and when the music cannot be played
  std::unique_ptr<SpectrumAnalyser> analyser;
} Audio;

// Decodes the music the page has chosen and hands it to the page; false (with the page
// told) when it cannot be played.
static bool DecodeChosenMusic() {
  const std::string path = std::string(kMusicFolder) + "/chosen";
  char name[kNameSize] = "";
  const int fetched = kira_music_fetch(path.c_str(), name, kNameSize);
  int error = kAudioErrorFileOpen;
  if (fetched != 0) {
    Audio.music = DecodeWithShowReader(
        path.c_str(), error,
        [](int64_t frames, int channels, int rate) {
          return kira_audio_prepare(static_cast<int>(frames), channels, rate) != 0;
        },
        [](const float* interleaved, long frames, int64_t first) {
          kira_audio_append(interleaved, static_cast<int>(frames), static_cast<int>(first));
          return true;
        });
  }
  if (Audio.music.frames == 0 && error == kAudioErrorFileFormat) {
    // Not Ogg Vorbis: the browser's own decoders take every other format it knows.
    int frames = 0, rate = 0;
    if (float* mono = kira_music_decode(path.c_str(), &frames, &rate)) {
      Audio.music = {frames, 1, rate, std::vector<float>(mono, mono + frames)};
      std::free(mono);
    }
  }
  if (Audio.music.frames == 0 || kira_audio_play(static_cast<int>(Audio.music.frames)) == 0) {
    Audio.music = {};
    kira_music_unplayable(name);
    return false;
  }
  return true;
}

uint32_t BASS_GetVersion() { return kAudioLibraryVersion; }

bool BASS_Init(int device, uint32_t frequency, uint32_t, WindowHandle) {
  if (device < -1 || device > 1) return AudioFail(kAudioErrorDevice);
  if (frequency > kMaxFrequency) return AudioFail(kAudioErrorIllegal);
  if (Audio.initialised) return AudioSucceed();
  // The page picks the output rate; the browser converts each stream to it.
  if (kira_audio_init() == 0) return AudioFail(kAudioErrorDevice);
  Audio.initialised = true;
  Audio.analyser = std::make_unique<SpectrumAnalyser>();
  return AudioSucceed();
}

StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t) {
  if (!Audio.initialised) return AudioFailStream(kAudioErrorInit);
  if (fromMemory || file == nullptr || offset != 0 || length != 0) return AudioFailStream(kAudioErrorIllegal);
  // The page's music is chosen until the show starts (picker, drag and drop, else the
  // demo track): the file is fetched and decoded when the stream first plays.
  Audio.created = true;
  Audio.playing = false;
  Audio.music = {};
  AudioSucceed();
  return kWebStream;
}

int BASS_ErrorGetCode() { return AudioLastError(); }

bool BASS_SetVolume(uint32_t volume) {
  if (volume > kMaxVolume) return AudioFail(kAudioErrorIllegal);
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  kira_audio_volume(static_cast<double>(volume) / kMaxVolume);
  return AudioSucceed();
}

bool BASS_Start() {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  kira_audio_pause(0);
  return AudioSucceed();
}

bool BASS_StreamPlay(StreamHandle stream, bool, uint32_t) {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  if (stream != kWebStream || !Audio.created) return AudioFail(kAudioErrorHandle);
  if (Audio.playing) return AudioSucceed();
  if (!DecodeChosenMusic()) {
    // The show runs silent, as with music that cannot be opened on the desktop.
    Audio.created = false;
    return AudioFail(kAudioErrorFileFormat);
  }
  // Every stream of the show loops: the page's buffer starts again at its end.
  Audio.playing = true;
  return AudioSucceed();
}

int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request) {
  if (handle != kWebStream || !Audio.created) return AudioFailRequest(kAudioErrorHandle);
  if (request != kSpectrumRequest || buffer == nullptr) return AudioFailRequest(kAudioErrorIllegal);
  // A stream that does not play yet is heard at its start: the window holds nothing.
  const int64_t position = Audio.playing ? HeardPosition(kira_audio_heard_seconds(), Audio.music.rate) : 0;
  float window[kSpectrumWindow];
  LoopedWindow(Audio.music.mono, position, kSpectrumWindow, window);
  Audio.analyser->Compute(window, static_cast<float*>(buffer));
  AudioSucceed();
  return kSpectrumBins * static_cast<int32_t>(sizeof(float));
}

bool BASS_Stop() {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  kira_audio_pause(1);
  return AudioSucceed();
}

bool BASS_Free() {
  if (!Audio.initialised) return AudioFail(kAudioErrorInit);
  kira_audio_close();
  Audio.initialised = false;
  Audio.created = false;
  Audio.playing = false;
  Audio.music = {};
  Audio.analyser.reset();
  return AudioSucceed();
}
