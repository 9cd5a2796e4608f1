// The audio back end in the browser, on Web Audio. What the user chose to listen to (a
// tab's sound, the microphone) is taken from the page as it comes, levelled as kira
// --listen levels it. The music is decoded whole once it is played: Ogg Vorbis by the
// show's own reader, every other format by the browser. The page plays it in a loop from
// an audio buffer; what is heard is cut from the decoded samples at the position the audio
// context's output has reached, as the desktop follows its device.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "platform/audio/audio_backend.h"
#include "platform/audio/auto_level.h"
#include "platform/audio_library.h"
#include "platform/web/web_page.h"
#include "platform/web/web_music.h"

constexpr double kMaxVolume = 100;      // The volume's full scale
constexpr const char* kMusicFolder = "/music";  // Where the page puts the chosen music
constexpr int kNameSize = 256;           // Bytes of the chosen music's name kept for messages
constexpr double kLongestLevelStep = 0.1;  // Seconds: a stall of the show does not count as a long silence

// Decodes the music the page has chosen and hands it to the page; no frames (with the page
// told) when it cannot be played.
static DecodedMusic DecodeChosenMusic() {
  const std::string path = std::string(kMusicFolder) + "/chosen";
  char name[kNameSize] = "";
  const int fetched = kira_music_fetch(path.c_str(), name, kNameSize);
  int error = kAudioErrorFileOpen;
  DecodedMusic music;
  if (fetched != 0) {
    music = DecodeWithShowReader(
        path.c_str(), error,
        [](int64_t frames, int channels, int rate) {
          return kira_audio_prepare(static_cast<int>(frames), channels, rate) != 0;
        },
        [](const float* interleaved, long frames, int64_t first) {
          kira_audio_append(interleaved, static_cast<int>(frames), static_cast<int>(first));
          // A long piece takes a while to decode: the page stays responsive meanwhile.
          kira_music_breathe();
          return true;
        });
  }
  if (music.frames == 0 && error == kAudioErrorFileFormat) {
    // Not Ogg Vorbis: the browser's own decoders take every other format it knows.
    int frames = 0, rate = 0;
    if (float* mono = kira_music_decode(path.c_str(), static_cast<int>(kMaxDecodedSamples), &frames, &rate)) {
      music = {frames, 1, rate, std::vector<float>(mono, mono + frames)};
      std::free(mono);
    }
  }
  if (music.frames == 0 || kira_audio_play(static_cast<int>(music.frames)) == 0) {
    kira_music_unplayable(name);
    return {};
  }
  return music;
}

namespace {
// The page's music: chosen until the show starts (picker, drag and drop, else the demo
// track), so it is fetched and decoded when the stream first plays.
class PageSource final : public AudioSource {
 public:
  int Play(bool, bool) override {
    if (playing_) return kAudioOk;
    // A tab's sound or the microphone, chosen on the page instead of music.
    if (kira_listen_start() != 0) {
      listening_ = true;
      playing_ = true;
      lastLevel_ = emscripten_get_now() / 1000.0;
      return kAudioOk;
    }
    music_ = DecodeChosenMusic();
    // The show then runs silent, as with music that cannot be opened on the desktop.
    if (music_.frames == 0) return kAudioErrorFileFormat;
    // Every stream of the show loops: the page's buffer starts again at its end.
    playing_ = true;
    return kAudioOk;
  }

  void HeardWindow(float* mono) override {
    if (listening_) {
      kira_listen_window(mono, kSpectrumWindow);
      const double now = emscripten_get_now() / 1000.0;
      ApplyAutoLevel(level_, mono, kSpectrumWindow, std::min(now - lastLevel_, kLongestLevelStep));
      lastLevel_ = now;
      return;
    }
    // A stream that does not play yet is heard at its start: the window holds nothing.
    // Speakers later than the context knows (the user's delay) hear an earlier part.
    const double heardSeconds = kira_audio_heard_seconds() - AudioDelayMs() / 1000.0;
    const int64_t position = playing_ ? HeardPosition(heardSeconds, music_.rate) : 0;
    LoopedWindow(music_.mono, position, kSpectrumWindow, mono);
  }

 private:
  bool playing_ = false;
  bool listening_ = false;   // The page's listened sound instead of music
  AutoLevel level_ = StartAutoLevel();
  double lastLevel_ = 0.0;   // Seconds at the last window listened to
  DecodedMusic music_;  // Empty until played, and when the music cannot be played
};

// The page picks the output rate; the browser converts each stream to it.
bool InitPage(int, uint32_t) { return kira_audio_init() != 0; }
void ShutdownPage() { kira_audio_close(); }
void PausePage(bool paused) { kira_audio_pause(paused ? 1 : 0); }
void SetPageVolume(uint32_t volume) { kira_audio_volume(static_cast<double>(volume) / kMaxVolume); }
std::unique_ptr<AudioSource> OpenPage(const char*, int&) { return std::make_unique<PageSource>(); }
}  // namespace

const AudioBackend& PlatformAudioBackend() {
  static const AudioBackend backend{InitPage, ShutdownPage, PausePage, SetPageVolume, OpenPage};
  return backend;
}
