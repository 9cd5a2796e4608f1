// The audio library's calls over a scripted back end: what reaches the back end, in which
// order, and what the calls answer for it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/spectrum.h"
#include "platform/audio_library.h"

namespace {
constexpr float kUntouched = -7.0f;  // Fills buffers that a failed request must leave alone

struct Script {
  bool initSucceeds = true;
  int openError = kAudioOk;  // Not kAudioOk: open fails with it
  int playError = kAudioOk;
  std::vector<std::string> log;
} Backend;

// A source of pushed samples, as a recording is: no file, no length, no seek; what it
// hears is the latest samples it was given.
class PushedSource final : public AudioSource {
 public:
  explicit PushedSource(std::string name) : name_(std::move(name)) {}
  ~PushedSource() override { Backend.log.push_back("release " + name_); }
  int Play(bool loop, bool restart) override {
    Backend.log.push_back("play " + name_ + (loop ? " loop" : "") + (restart ? " restart" : ""));
    return Backend.playError;
  }
  void HeardWindow(float* mono) override {
    // A full-scale sine centred on bin 64.
    for (int n = 0; n < kSpectrumWindow; ++n) mono[n] = static_cast<float>(std::sin(2 * std::numbers::pi * 64 * n / kSpectrumWindow));
  }

 private:
  std::string name_;
};

const AudioBackend kScripted{
    [](int device, uint32_t frequency) {
      Backend.log.push_back("init " + std::to_string(device) + " " + std::to_string(frequency));
      return Backend.initSucceeds;
    },
    [] { Backend.log.push_back("shutdown"); },
    [](bool paused) { Backend.log.push_back(paused ? "pause" : "resume"); },
    [](uint32_t volume) { Backend.log.push_back("volume " + std::to_string(volume)); },
    [](const char* path, int& errorCode) -> std::unique_ptr<AudioSource> {
      Backend.log.push_back(std::string("open ") + path);
      errorCode = Backend.openError;
      if (errorCode != kAudioOk) return nullptr;
      return std::make_unique<PushedSource>(path);
    }};
}  // namespace

// The tests' platform is the scripted one.
const AudioBackend& PlatformAudioBackend() { return kScripted; }

class AudioLibrary : public testing::Test {
 protected:
  void SetUp() override {
    ResetAudioLibrary();
    Backend = Script{};
  }
  void TearDown() override { ResetAudioLibrary(); }
};

TEST_F(AudioLibrary, CallsReachTheBackEndInOrderAndFreeStopsTheOutputBeforeReleasingTheNewestSourceFirst) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  EXPECT_TRUE(BASS_Init(-1, 48000, 0, nullptr));  // Already initialised: nothing more
  const StreamHandle first = BASS_StreamCreateFile(false, "first.ogg", 0, 0, 0);
  const StreamHandle second = BASS_StreamCreateFile(false, "second.ogg", 0, 0, 0);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_TRUE(BASS_SetVolume(0));
  EXPECT_TRUE(BASS_Start());
  EXPECT_TRUE(BASS_StreamPlay(second, false, kStreamLoopFlag));
  EXPECT_TRUE(BASS_StreamPlay(first, true, 0));
  EXPECT_TRUE(BASS_Stop());
  EXPECT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), kAudioErrorInit);
  const std::vector<std::string> expected = {
      "init -1 44100", "open first.ogg", "open second.ogg", "volume 0", "resume", "play second.ogg loop",
      "play first.ogg restart", "pause", "shutdown", "release second.ogg", "release first.ogg"};
  EXPECT_EQ(Backend.log, expected);
}

// Every failure sets its own code; the back end is not asked where the library can answer.
TEST_F(AudioLibrary, FailuresHaveTheirCodesAndLeaveTheBufferUntouched) {
  const auto failsWith = [](bool answer, int code) { return !answer && BASS_ErrorGetCode() == code; };
  EXPECT_TRUE(failsWith(BASS_Stop(), kAudioErrorInit));
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(false, "a.ogg", 0, 0, 0) != 0, kAudioErrorInit));
  EXPECT_TRUE(failsWith(BASS_Init(2, 44100, 0, nullptr), kAudioErrorDevice));
  EXPECT_TRUE(failsWith(BASS_Init(-1, 384001, 0, nullptr), kAudioErrorIllegal));
  Backend.initSucceeds = false;
  EXPECT_TRUE(failsWith(BASS_Init(-1, 44100, 0, nullptr), kAudioErrorDevice));
  EXPECT_TRUE(failsWith(BASS_Start(), kAudioErrorInit));
  Backend.initSucceeds = true;
  ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr));

  const char music[] = "music.ogg";
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(true, music, 0, 0, 0) != 0, kAudioErrorIllegal));
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(false, nullptr, 0, 0, 0) != 0, kAudioErrorIllegal));
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(false, music, 1, 0, 0) != 0, kAudioErrorIllegal));
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(false, music, 0, 1, 0) != 0, kAudioErrorIllegal));
  Backend.openError = kAudioErrorFileFormat;
  EXPECT_TRUE(failsWith(BASS_StreamCreateFile(false, music, 0, 0, 0) != 0, kAudioErrorFileFormat));
  Backend.openError = kAudioOk;
  const StreamHandle stream = BASS_StreamCreateFile(false, music, 0, 0, 0);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(failsWith(BASS_SetVolume(101), kAudioErrorIllegal));
  EXPECT_TRUE(failsWith(BASS_StreamPlay(stream + 1, false, 0), kAudioErrorHandle));
  Backend.playError = kAudioErrorFileFormat;
  EXPECT_TRUE(failsWith(BASS_StreamPlay(stream, false, 0), kAudioErrorFileFormat));

  const struct {
    uint32_t handle;
    uint32_t request;
    bool buffer;
    int code;
  } requests[] = {{0, kSpectrumRequest, true, kAudioErrorHandle},
                  {stream + 1, kSpectrumRequest, true, kAudioErrorHandle},
                  {stream, 0x80000000, true, kAudioErrorIllegal},
                  {stream, kSpectrumRequest, false, kAudioErrorIllegal}};
  for (const auto& bad : requests) {
    std::vector<float> bins(kSpectrumBins, kUntouched);
    EXPECT_EQ(BASS_ChannelGetData(bad.handle, bad.buffer ? bins.data() : nullptr, bad.request), -1) << bad.handle;
    EXPECT_EQ(BASS_ErrorGetCode(), bad.code) << bad.handle;
    EXPECT_EQ(bins, std::vector<float>(kSpectrumBins, kUntouched)) << bad.handle;
  }
}

// The spectrum is of what the source says it hears, whatever stands behind it.
TEST_F(AudioLibrary, TheSpectrumIsOfTheHeardWindow) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  const StreamHandle stream = BASS_StreamCreateFile(false, "listening", 0, 0, 0);
  std::vector<float> bins(kSpectrumBins);
  ASSERT_EQ(BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest), int32_t{kSpectrumBins * 4});
  EXPECT_EQ(BASS_ErrorGetCode(), kAudioOk);
  EXPECT_NEAR(bins[64], 0.5f, 1e-4f);
  EXPECT_LT(bins[80], 1e-4f);
}

// A back end a program selects serves from the next BASS_Init; a reset returns to the platform's.
TEST_F(AudioLibrary, ASelectedBackEndServesFromTheNextInit) {
  AudioBackend other = kScripted;
  other.init = [](int, uint32_t) {
    Backend.log.push_back("other init");
    return true;
  };
  SelectAudioBackend(&other);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  ResetAudioLibrary();
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  const std::vector<std::string> expected = {"other init", "shutdown", "init -1 44100"};
  EXPECT_EQ(Backend.log, expected);
}
