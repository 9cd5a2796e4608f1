#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio_library.h"

constexpr int kSilentDevice = 0;     // The output without sound, paced by the clock
constexpr float kUntouched = -7.0f;  // Fills buffers that a failed request must leave alone
constexpr float kHeard = 0.01f;      // A bin this high holds music, far above the window's leakage
constexpr auto kPatience = std::chrono::seconds(20);  // Longest wait for the output, on the busiest machine
constexpr uintmax_t kBytesPerSecond = 44100 * 2 * sizeof(float);  // Stereo float output at 44.1 kHz

// Every test starts and ends with the library released.
class AudioLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeTempFolder(); }
  void TearDown() override {
    BASS_Free();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove_all(folder);
  }

  // A looping 3 s file with a sine of amplitude 0.5 centred on bin at the file's rate.
  std::string SineOnBin(int rate, int bin, const std::vector<int>& channels = {0, 1}) {
    const std::string path = folder + "/bin" + std::to_string(bin) + "-" + std::to_string(rate) + ".ogg";
    EXPECT_TRUE(WriteOggVorbis(path, rate, 2, SineFrames(rate, 2, 3L * rate, bin * rate / 2048.0, 0.5, channels)));
    return path;
  }

  // Polls every 10 ms until done() holds, for at most kPatience; false if it never did.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The spectrum once bin holds steady music: two readings between which the music moved
  // on agree there within 0.5 %, so the window is full of it however busy the machine.
  static std::vector<float> SteadySpectrum(StreamHandle stream, int bin) {
    std::vector<float> previous(kSpectrumBins, 0.0f), bins(kSpectrumBins, 0.0f);
    const bool steady = WaitFor([&] {
      previous = bins;
      EXPECT_EQ(BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest), int32_t{kSpectrumBins * 4});
      return bins != previous && bins[bin] >= kHeard && std::fabs(bins[bin] - previous[bin]) <= 0.005f * bins[bin];
    });
    EXPECT_TRUE(steady) << "bin " << bin << " never held steady music; it reads " << bins[bin];
    return bins;
  }

  // Makes the next BASS_Init on the default device use SDL's disk driver, which writes
  // every sample handed to the device to path, at the pace of a sound card.
  static void HandOutputTo(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  }

  // Bytes written so far to a file (0 while it does not exist).
  static uintmax_t BytesIn(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  }

  // The stereo float samples the disk driver wrote to path.
  static std::vector<float> SamplesIn(const std::string& path) {
    std::vector<float> samples(BytesIn(path) / sizeof(float));
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    samples.resize(std::fread(samples.data(), sizeof(float), samples.size(), file));
    std::fclose(file);
    return samples;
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

// While one stream plays and is heard, another one that was never played reads silence.
TEST_F(AudioLibraryTest, SpectrumIsZeroUntilTheMusicPlays) {
  ASSERT_TRUE(BASS_Init(kSilentDevice, 44100, 0, nullptr));
  const StreamHandle idle = BASS_StreamCreateFile(false, SineOnBin(44100, 80).c_str(), 0, 0, 0);
  const StreamHandle playing = BASS_StreamCreateFile(false, SineOnBin(44100, 40).c_str(), 0, 0, 0);
  ASSERT_NE(idle, 0u);
  ASSERT_NE(playing, 0u);
  ASSERT_TRUE(BASS_StreamPlay(playing, false, kStreamLoopFlag));
  SteadySpectrum(playing, 40);
  std::vector<float> bins(kSpectrumBins, kUntouched);
  EXPECT_EQ(BASS_ChannelGetData(idle, bins.data(), kSpectrumRequest), int32_t{kSpectrumBins * 4});
  EXPECT_EQ(bins, std::vector<float>(kSpectrumBins, 0.0f));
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
    const std::vector<float> bins = SteadySpectrum(stream, music.bin);
    EXPECT_NEAR(bins[music.bin], music.expected, 0.02 * music.expected) << music.what;
    EXPECT_LT(bins[music.bin + 5], 0.01 * music.expected) << music.what;
    BASS_Free();
  }
}

// Stopped output holds the music where it is; started again, it goes on from there.
TEST_F(AudioLibraryTest, StopHoldsTheMusicAndStartResumesIt) {
  const std::string path = folder + "/steps.ogg";
  // 1 s at bin 40, then 1 s at bin 120.
  std::vector<float> samples = SineFrames(44100, 1, 44100, 40 * 44100 / 2048.0, 0.5, {0});
  const std::vector<float> second = SineFrames(44100, 1, 44100, 120 * 44100 / 2048.0, 0.5, {0});
  samples.insert(samples.end(), second.begin(), second.end());
  ASSERT_TRUE(WriteOggVorbis(path, 44100, 1, samples));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (int device : {kSilentDevice, -1}) {
    ASSERT_TRUE(BASS_Init(device, 44100, 0, nullptr));
    const StreamHandle stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
    SteadySpectrum(stream, 40);
    EXPECT_TRUE(BASS_Stop());
    // Nothing may happen while stopped, so this waits a fixed time: longer than the rest
    // of the first second would take to play. A busy machine only makes it longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    std::vector<float> bins(kSpectrumBins);
    BASS_ChannelGetData(stream, bins.data(), kSpectrumRequest);
    EXPECT_GT(bins[40], 0.2f) << "device " << device << ": still in the first second while stopped";
    EXPECT_TRUE(BASS_Start());
    bins = SteadySpectrum(stream, 120);
    EXPECT_GT(bins[120], 0.2f) << "device " << device << ": in the second second after the restart";
    BASS_Free();
  }
}

// A 0.2 s file, once the device has taken 0.5 s of output, is in its third round. It
// holds whole periods of its sine (345 of 25.6 frames), so no window across the loop
// point differs.
TEST_F(AudioLibraryTest, LoopedMusicGoesOnPastItsEnd) {
  const std::string output = folder + "/output.raw";
  HandOutputTo(output);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  const std::string path = folder + "/short.ogg";
  ASSERT_TRUE(WriteOggVorbis(path, 44100, 1, SineFrames(44100, 1, 8832, 80 * 44100 / 2048.0, 0.5, {0})));
  const StreamHandle stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, 0);
  const uintmax_t before = BytesIn(output);
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  ASSERT_TRUE(WaitFor([&] { return BytesIn(output) >= before + kBytesPerSecond / 2; }));
  const std::vector<float> bins = SteadySpectrum(stream, 80);
  EXPECT_NEAR(bins[80], 0.25f, 0.02f);
}

// What the device is handed is the music, and silence when the show is muted: the
// spectrum alone would not tell, since a muted stream is analysed all the same.
TEST_F(AudioLibraryTest, MutedOutputHandsTheDeviceSilence) {
  for (const bool muted : {false, true}) {
    const std::string output = folder + (muted ? "/muted.raw" : "/sounding.raw");
    HandOutputTo(output);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    if (muted) {
      EXPECT_TRUE(BASS_SetVolume(0));
    }
    const StreamHandle stream = BASS_StreamCreateFile(false, SineOnBin(44100, 80).c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
    // Once the music is heard, a further 0.2 s of output has surely reached the file.
    SteadySpectrum(stream, 80);
    const uintmax_t heard = BytesIn(output);
    ASSERT_TRUE(WaitFor([&] { return BytesIn(output) >= heard + kBytesPerSecond / 5; })) << "muted " << muted;
    BASS_Free();

    const std::vector<float> samples = SamplesIn(output);
    ASSERT_GE(samples.size(), kBytesPerSecond / 5 / sizeof(float)) << "muted " << muted;
    float loudest = 0.0f;
    for (const float sample : samples) loudest = std::max(loudest, std::fabs(sample));
    if (muted) {
      EXPECT_EQ(loudest, 0.0f) << "the muted output handed the device sound";
    } else {
      EXPECT_GT(loudest, 0.4f) << "the output handed the device no music";
    }
  }
}

// Music that is not Ogg Vorbis reaches the device as it does: an MP3 of the build's table
// (a sine on bin 12, 0.35 of full scale in either channel) is heard in the spectrum and
// handed out whole.
TEST_F(AudioLibraryTest, AnMp3ReachesTheDevice) {
  const std::string output = folder + "/mp3.raw";
  HandOutputTo(output);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  const StreamHandle stream = BASS_StreamCreateFile(false, KIRA_MUSIC_TABLE "/sine.mp3", 0, 0, 0);
  ASSERT_NE(stream, 0u) << "error " << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  const std::vector<float> bins = SteadySpectrum(stream, 12);
  EXPECT_NEAR(bins[12], 0.177f, 0.02f);
  const uintmax_t heard = BytesIn(output);
  ASSERT_TRUE(WaitFor([&] { return BytesIn(output) >= heard + kBytesPerSecond / 5; }));
  BASS_Free();

  const std::vector<float> samples = SamplesIn(output);
  float loudest = 0.0f;
  for (const float sample : samples) loudest = std::max(loudest, std::fabs(sample));
  EXPECT_NEAR(loudest, 0.354f, 0.04f) << "the device was not handed the music";
}
