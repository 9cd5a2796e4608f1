#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio_library.h"

constexpr int kSilentDevice = 0;     // The output without sound, paced by the clock
constexpr float kUntouched = -7.0f;  // Fills buffers that a failed request must leave alone
constexpr float kHeard = 0.01f;      // A bin this high holds music, far above the window's leakage

// Every test starts and ends with the library released.
class AudioLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeTempFolder(); }
  void TearDown() override {
    BASS_Free();
    std::filesystem::remove_all(folder);
  }

  // A looping 3 s file with a sine of amplitude 0.5 centred on bin at the file's rate.
  std::string SineOnBin(int rate, int bin, const std::vector<int>& channels = {0, 1}) {
    const std::string path = folder + "/bin" + std::to_string(bin) + "-" + std::to_string(rate) + ".ogg";
    EXPECT_TRUE(WriteOggVorbis(path, rate, 2, SineFrames(rate, 2, 3L * rate, bin * rate / 2048.0, 0.5, channels)));
    return path;
  }

  // The spectrum 150 ms after the call.
  static std::vector<float> SpectrumAfterStart(StreamHandle stream) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::vector<float> bins(kSpectrumBins, kUntouched);
    EXPECT_EQ(BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest), int32_t{kSpectrumBins * 4});
    return bins;
  }

  // The spectrum once bin has been heard for 100 ms, so the window is full of music
  // even on a busy machine; the music playing is stationary from then on.
  static std::vector<float> SpectrumOnceHeard(StreamHandle stream, int bin) {
    std::vector<float> bins(kSpectrumBins, 0.0f);
    for (int polls = 0; polls < 150 && bins[bin] < kHeard; ++polls) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest);
    }
    EXPECT_GE(bins[bin], kHeard) << "bin " << bin << " never heard";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest), int32_t{kSpectrumBins * 4});
    return bins;
  }

  std::string folder;
};

TEST_F(AudioLibraryTest, CallsBeforeInitFailHarmlessly) {
  EXPECT_EQ(BASS_GetVersion(), 0x80001u);
  EXPECT_FALSE(BASS_Stop());
  EXPECT_FALSE(BASS_Free());
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_StreamCreateFile(false, "anything.ogg", 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), kAudioErrorInit);
  EXPECT_FALSE(BASS_StreamPlay(0, false, kStreamLoopFlag));
  EXPECT_NE(BASS_ErrorGetCode(), kAudioOk);
}

TEST_F(AudioLibraryTest, DefaultDeviceOrItsSilentStandInStarts) {
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  EXPECT_TRUE(BASS_Start());
  EXPECT_TRUE(BASS_Stop());
  EXPECT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_Free());
}

TEST_F(AudioLibraryTest, StreamCreationFailuresHaveTheirOwnCodes) {
  ASSERT_TRUE(BASS_Init(kSilentDevice, 44100, 0, nullptr));
  const std::string noise = folder + "/noise.ogg";
  FILE* file = std::fopen(noise.c_str(), "wb");
  std::fputs("not a music file at all", file);
  std::fclose(file);
  const struct {
    const char* what;
    bool fromMemory;
    std::string path;
    int expectedCode;
  } cases[] = {
      {"missing file", false, folder + "/missing.ogg", kAudioErrorFileOpen},
      {"directory", false, folder, kAudioErrorFileOpen},
      {"not Ogg Vorbis", false, noise, kAudioErrorFileFormat},
      {"from memory", true, noise, kAudioErrorIllegal},
  };
  for (const auto& bad : cases) {
    EXPECT_EQ(BASS_StreamCreateFile(bad.fromMemory, bad.path.c_str(), 0, 0, 0), 0u) << bad.what;
    EXPECT_EQ(BASS_ErrorGetCode(), bad.expectedCode) << bad.what;
  }
}

TEST_F(AudioLibraryTest, BadRequestsLeaveTheBufferUntouched) {
  ASSERT_TRUE(BASS_Init(kSilentDevice, 44100, 0, nullptr));
  const StreamHandle stream = BASS_StreamCreateFile(false, SineOnBin(44100, 80).c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  const struct {
    const char* what;
    uint32_t handle;
    uint32_t request;
    int expectedCode;
  } cases[] = {
      {"handle 0", 0, kSpectrumRequest, kAudioErrorHandle},
      {"unknown handle", stream + 1, kSpectrumRequest, kAudioErrorHandle},
      {"512-sample spectrum", stream, 0x80000000, kAudioErrorIllegal},
      {"sample data", stream, 4096, kAudioErrorIllegal},
  };
  for (const auto& bad : cases) {
    std::vector<float> bins(kSpectrumBins, kUntouched);
    EXPECT_EQ(BASS_ChannelGetData(bad.handle, bins.data(), bad.request), -1) << bad.what;
    EXPECT_EQ(BASS_ErrorGetCode(), bad.expectedCode) << bad.what;
    EXPECT_EQ(bins, std::vector<float>(kSpectrumBins, kUntouched)) << bad.what;
  }
}

TEST_F(AudioLibraryTest, SpectrumIsZeroUntilTheMusicPlays) {
  ASSERT_TRUE(BASS_Init(kSilentDevice, 44100, 0, nullptr));
  const StreamHandle stream = BASS_StreamCreateFile(false, SineOnBin(44100, 80).c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(SpectrumAfterStart(stream), std::vector<float>(kSpectrumBins, 0.0f));
}

// The analysis follows the music at the file's own rate, muted or not, on one channel or
// two, on the silent output and on an SDL device (SDL's dummy driver, paced like a card).
TEST_F(AudioLibraryTest, PlayingMusicReadsItsSpectrum) {
  const struct {
    const char* what;
    int device;
    int rate;
    int bin;
    std::vector<int> channels;
    bool muted;
    float expected;
  } cases[] = {
      {"44.1 kHz, bin 12", kSilentDevice, 44100, 12, {0, 1}, false, 0.25f},
      {"44.1 kHz, bin 80, muted", kSilentDevice, 44100, 80, {0, 1}, true, 0.25f},
      {"48 kHz, bin 80", kSilentDevice, 48000, 80, {0, 1}, false, 0.25f},
      {"48 kHz, bin 393, left only", kSilentDevice, 48000, 393, {0}, false, 0.125f},
      {"SDL device, 48 kHz, bin 20", -1, 48000, 20, {0, 1}, false, 0.25f},
      {"SDL device, 44.1 kHz, bin 180, muted", -1, 44100, 180, {0, 1}, true, 0.25f},
  };
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const auto& music : cases) {
    ASSERT_TRUE(BASS_Init(music.device, 44100, 0, nullptr));
    if (music.muted) {
      EXPECT_TRUE(BASS_SetVolume(0));
    }
    const StreamHandle stream = BASS_StreamCreateFile(false, SineOnBin(music.rate, music.bin, music.channels).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u) << music.what;
    EXPECT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
    const std::vector<float> bins = SpectrumOnceHeard(stream, music.bin);
    EXPECT_NEAR(bins[music.bin], music.expected, 0.02 * music.expected) << music.what;
    EXPECT_LT(bins[music.bin + 5], 0.01 * music.expected) << music.what;
    BASS_Free();
  }
  unsetenv("SDL_AUDIODRIVER");
}

// Stopped output holds the music where it is; started again, it goes on from there.
TEST_F(AudioLibraryTest, StopHoldsTheMusicAndStartResumesIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (int device : {kSilentDevice, -1}) {
    ASSERT_TRUE(BASS_Init(device, 44100, 0, nullptr));
    const std::string path = folder + "/steps.ogg";
    // 0.5 s at bin 40, then 0.5 s at bin 120.
    std::vector<float> samples = SineFrames(44100, 1, 22050, 40 * 44100 / 2048.0, 0.5, {0});
    const std::vector<float> second = SineFrames(44100, 1, 22050, 120 * 44100 / 2048.0, 0.5, {0});
    samples.insert(samples.end(), second.begin(), second.end());
    ASSERT_TRUE(WriteOggVorbis(path, 44100, 1, samples));
    const StreamHandle stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(BASS_Stop());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::vector<float> bins(kSpectrumBins);
    BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest);
    EXPECT_GT(bins[40], 0.2f) << "device " << device << ": still in the first half while stopped";
    EXPECT_TRUE(BASS_Start());
    bins = SpectrumOnceHeard(stream, 120);
    EXPECT_GT(bins[120], 0.2f) << "device " << device << ": in the second half after the restart";
    BASS_Free();
  }
  unsetenv("SDL_AUDIODRIVER");
}

// A 0.2 s file read 0.5 s after it started is in its third round. It holds whole
// periods of its sine (345 of 25.6 frames), so no window across the loop point differs.
TEST_F(AudioLibraryTest, LoopedMusicGoesOnPastItsEnd) {
  ASSERT_TRUE(BASS_Init(kSilentDevice, 44100, 0, nullptr));
  const std::string path = folder + "/short.ogg";
  ASSERT_TRUE(WriteOggVorbis(path, 44100, 1, SineFrames(44100, 1, 8832, 80 * 44100 / 2048.0, 0.5, {0})));
  const StreamHandle stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<float> bins = SpectrumOnceHeard(stream, 80);
  EXPECT_NEAR(bins[80], 0.25f, 0.02f);
}
