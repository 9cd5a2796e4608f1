#include "platform/sdl/audio_output_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio/spectrum.h"

constexpr int kOutputRate = 44100;  // The rate the show opens its output at

class MusicPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeTempFolder(); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A mono sine file of exactly whole periods, so that looping it continues the wave.
  std::string WholePeriodsFile(int rate, long frames, double frequency) {
    const std::string path = folder + "/sine" + std::to_string(rate) + ".ogg";
    EXPECT_TRUE(WriteOggVorbis(path, rate, 1, SineFrames(rate, 1, frames, frequency, 0.5, {0})));
    return path;
  }

  std::unique_ptr<AudioOutputPlayer> Player(const std::string& path) {
    int error = 0;
    auto player = std::make_unique<AudioOutputPlayer>(MusicFile::Open(path.c_str(), error), kOutputRate);
    EXPECT_TRUE(player->Ready());
    return player;
  }

  // Renders frames in device-sized blocks; the left channel.
  static std::vector<float> RenderLeft(AudioOutputPlayer& player, long frames) {
    std::vector<float> left, block(2 * 256);
    while (static_cast<long>(left.size()) < frames) {
      player.Render(block.data(), 256);
      for (int n = 0; n < 256; ++n) left.push_back(block[2 * n]);
    }
    left.resize(frames);
    return left;
  }

  std::string folder;
};

// A gap or a jump at the loop point shows as a step far larger than the sine's own,
// or as a quiet stretch; at the output rate, above it and far below it.
TEST_F(MusicPlayerTest, LoopsWithoutAGapOrAClick) {
  const struct {
    int rate;
    long frames;
  } files[] = {{44100, 4410}, {48000, 4800}, {8000, 800}};
  for (const auto& file : files) {
    auto player = Player(WholePeriodsFile(file.rate, file.frames, 500.0));
    player->Play(true, false);
    const std::vector<float> left = RenderLeft(*player, 4 * 4410);
    const double sineStep = 0.5 * 2.0 * 3.141592653589793 * 500.0 / kOutputRate;
    double largestStep = 0.0;
    for (size_t n = 1; n < left.size(); ++n) largestStep = std::max(largestStep, std::fabs(double{left[n]} - left[n - 1]));
    EXPECT_LT(largestStep, 2.0 * sineStep) << "file at " << file.rate << " Hz";
    // Every stretch of 10 ms holds the full sine: RMS 0.354.
    for (size_t start = 441; start + 441 <= left.size(); start += 441) {
      double sum = 0.0;
      for (size_t n = start; n < start + 441; ++n) sum += double{left[n]} * left[n];
      EXPECT_NEAR(std::sqrt(sum / 441), 0.354, 0.03) << "file at " << file.rate << " Hz, frames from " << start;
    }
  }
}

TEST_F(MusicPlayerTest, SilentBeforePlayAndAfterAnEndWithoutLoop) {
  auto player = Player(WholePeriodsFile(44100, 4410, 500.0));
  std::vector<float> window(kSpectrumWindow, 1.0f);
  EXPECT_EQ(RenderLeft(*player, 1000), std::vector<float>(1000, 0.0f));
  EXPECT_EQ(player->RenderedFrames(), 0);

  player->Play(false, false);
  const std::vector<float> left = RenderLeft(*player, 12000);
  EXPECT_EQ(std::vector<float>(left.begin() + 6000, left.end()), std::vector<float>(6000, 0.0f));
  player->AudibleWindow(player->RenderedFrames(), window.data());
  EXPECT_EQ(window, std::vector<float>(kSpectrumWindow, 0.0f));

  // Playing again after the end starts from the beginning.
  player->Play(false, false);
  const std::vector<float> again = RenderLeft(*player, 2000);
  EXPECT_GT(*std::max_element(again.begin(), again.end()), 0.4f);
}

// The window ends at the file frame heard at the given output frame, at the file's own
// rate: 1 s of output is 48000 frames of a 48 kHz file.
TEST_F(MusicPlayerTest, WindowEndsAtTheAudibleFileFrame) {
  const std::string path = folder + "/ramp48k.ogg";
  ASSERT_TRUE(WriteOggVorbis(path, 48000, 2, SineFrames(48000, 2, 96000, 700.0, 0.5, {0})));
  int error = 0;
  auto reference = MusicFile::Open(path.c_str(), error);
  std::vector<float> decoded(2 * 96000);
  ASSERT_EQ(reference->Read(decoded.data(), 96000), 96000);

  auto player = Player(path);
  player->Play(true, false);
  RenderLeft(*player, kOutputRate);
  std::vector<float> window(kSpectrumWindow);
  player->AudibleWindow(kOutputRate, window.data());
  for (int n = 0; n < kSpectrumWindow; ++n) {
    const long frame = 48000 - kSpectrumWindow + n;
    ASSERT_FLOAT_EQ(window[n], (decoded[2 * frame] + decoded[2 * frame + 1]) / 2) << "sample " << n;
  }
  // Early on, the window reaches back before the start: zeros there.
  player->AudibleWindow(1000, window.data());
  const long heard = 1000L * 48000 / kOutputRate;
  for (int n = 0; n < kSpectrumWindow; ++n) {
    const long frame = heard - kSpectrumWindow + n;
    const float expected = frame < 0 ? 0.0f : (decoded[2 * frame] + decoded[2 * frame + 1]) / 2;
    ASSERT_FLOAT_EQ(window[n], expected) << "sample " << n;
  }
}

// A render that decoding cannot fill (far more than one render may decode) ends in
// silence. The count of frames played, and so the analysed window, stays on the music
// really handed out, and goes on from there with the next render.
TEST_F(MusicPlayerTest, ShortDecodeKeepsTheWindowOnWhatWasHandedOut) {
  auto player = Player(WholePeriodsFile(44100, 4410, 500.0));
  player->Play(true, false);
  constexpr long kHuge = 1L << 20;
  std::vector<float> out(2 * kHuge);
  player->Render(out.data(), kHuge);
  // The music is what comes before the silence at the end.
  int64_t handed = kHuge;
  while (handed > 0 && out[2 * handed - 1] == 0.0f && out[2 * handed - 2] == 0.0f) --handed;
  ASSERT_GT(handed, kSpectrumWindow);
  ASSERT_LT(handed, kHuge - kSpectrumWindow) << "the render was filled: no shortfall to test";
  EXPECT_EQ(player->RenderedFrames(), handed);
  // While the device still holds the padding, all the music handed out has been heard.
  EXPECT_EQ(player->HeardFrames(kHuge - handed), handed);
  EXPECT_EQ(player->HeardFrames(kHuge - handed + 100), handed - 100);

  std::vector<float> music;
  for (int64_t n = 0; n < handed; ++n) music.push_back(out[2 * n]);
  const std::vector<float> next = RenderLeft(*player, 1024);
  music.insert(music.end(), next.begin(), next.end());
  EXPECT_EQ(player->RenderedFrames(), handed + 1024);

  // The file plays at the output's rate, so the output is the decoded mono itself.
  std::vector<float> window(kSpectrumWindow);
  player->AudibleWindow(player->RenderedFrames(), window.data());
  for (int n = 0; n < kSpectrumWindow; ++n) {
    ASSERT_EQ(window[n], music[music.size() - kSpectrumWindow + n]) << "sample " << n;
  }
}

// A chained file of 1 s at 8 kHz and 2 s at 44.1 kHz plays for 3 s, and what the spectrum
// sees in the second link is that link's samples, as the link alone would give them.
TEST_F(MusicPlayerTest, EachLinkOfAChainedFilePlaysAtItsOwnRate) {
  std::vector<float> second = SineFrames(44100, 1, 44100, 2000.0, 0.5, {0});
  const std::vector<float> later = SineFrames(44100, 1, 44100, 6000.0, 0.5, {0});
  second.insert(second.end(), later.begin(), later.end());
  const std::string chained = folder + "/chained.ogg", alone = folder + "/second.ogg";
  ASSERT_TRUE(WriteChainedOggVorbis(chained, {8000, 44100}, {SineFrames(8000, 1, 8000, 1000.0, 0.5, {0}), second}));
  ASSERT_TRUE(WriteOggVorbis(alone, 44100, 1, second));
  int error = 0;
  auto reference = MusicFile::Open(alone.c_str(), error);
  std::vector<float> decoded(88200);
  ASSERT_EQ(reference->Read(decoded.data(), 88200), 88200);

  auto player = Player(chained);
  player->Play(false, false);
  std::vector<float> left, block(2 * 1024);
  std::vector<float> window(kSpectrumWindow);
  for (long rendered = 0; rendered < 4 * kOutputRate; rendered += 1024) {
    player->Render(block.data(), 1024);
    for (int n = 0; n < 1024; ++n) left.push_back(block[2 * n]);
    // 2.5 s into the show, 1.5 s into the second link: its window ends at its sample
    // 66150, give or take the few samples the rate converter's output is rounded to.
    if (rendered <= 110250 && 110250 < rendered + 1024) {
      player->AudibleWindow(110250, window.data());
      long offset = -1;
      for (long end = 66150 - 16; end <= 66150 + 16 && offset < 0; ++end) {
        if (std::equal(window.begin(), window.end(), decoded.begin() + end - kSpectrumWindow)) offset = end - 66150;
      }
      EXPECT_GE(offset, -16) << "the window holds no stretch of the second link near its sample 66150";
    }
  }
  // The music ends after 3 s of output, not after its samples at the first link's rate (12 s).
  long last = static_cast<long>(left.size()) - 1;
  while (last > 0 && left[last] == 0.0f) --last;
  EXPECT_NEAR(last, 3 * kOutputRate, kOutputRate / 100);
}

// A file of one sample loops from memory and fills every block the output asks for, the
// way the device asks for them, instead of leaving most of each block silent.
TEST_F(MusicPlayerTest, AOneSampleFileFillsEveryBlock) {
  const std::string path = folder + "/one.ogg";
  ASSERT_TRUE(WriteOggVorbis(path, 44100, 2, std::vector<float>{0.25f, 0.25f}));
  auto player = Player(path);
  player->Play(true, false);
  std::vector<float> block(2 * 2048);
  for (int n = 0; n < 8; ++n) player->Render(block.data(), 2048);
  const float value = block[2 * 2047];
  EXPECT_GT(std::fabs(value), 0.01f) << "the sample plays";
  for (int n = 0; n < 2048; ++n) ASSERT_NEAR(block[2 * n], value, 1e-3) << "frame " << n << " of the last block";
}
