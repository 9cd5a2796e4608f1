// The capture platform's audio library: stream creation, the play position on the
// simulated clock, and the spectrum read from the file there.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio_library.h"
#include "platform/capture/capture_platform.h"
#include "platform/audio/music_file.h"
#include "platform/audio/spectrum.h"
#include "platform/display_kit.h"

// Presents count frames, which moves the simulated clock on by count frame periods.
static void PresentFrames(int count) {
  DisplayConsole console;
  PixelFormat format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  console.Open("kira", 4, 4, format, 0);
  FrameSurface surface(4, 4, format);
  for (int i = 0; i < count; ++i) {
    surface.Lock();
    surface.Unlock();
    surface.CopyTo(console);
    console.Update();
    while (console.KeyWaiting()) console.ReadKey();
  }
}

class CaptureAudio : public testing::Test {
 protected:
  void SetUp() override {
    CaptureConfig = CaptureSetup{};
    ResetCapturePlatform();
    folder_ = MakeTempFolder();
    music_ = folder_ + "/music.ogg";
    std::vector<float> samples(2 * 30000);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
      samples[2 * i] = static_cast<float>(0.4 * std::sin(i * 2 * 3.14159265 * 1000.0 / 44100.0));
      samples[2 * i + 1] = static_cast<float>(0.2 * std::sin(i * 2 * 3.14159265 * 3000.0 / 44100.0));
    }
    ASSERT_TRUE(WriteOggVorbis(music_, 44100, 2, samples));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  }

  // The spectrum of the 2048 mono samples of the file that end at position, looped.
  std::vector<float> ExpectedSpectrum(int64_t position) {
    int error = 0;
    auto file = MusicFile::Open(music_.c_str(), error);
    std::vector<float> decoded(static_cast<size_t>(file->LengthFrames()) * 2);
    const long frames = file->Read(decoded.data(), static_cast<long>(file->LengthFrames()));
    std::vector<float> mono(static_cast<size_t>(frames)), window(kSpectrumWindow), bins(kSpectrumBins);
    MixToMono(decoded.data(), 2, frames, mono.data());
    for (int i = 0; i < kSpectrumWindow; ++i) {
      const int64_t sample = position - kSpectrumWindow + i;
      window[i] = sample < 0 ? 0.0f : mono[static_cast<size_t>(sample % frames)];
    }
    SpectrumAnalyser().Compute(window.data(), bins.data());
    return bins;
  }

  std::string folder_, music_;
};

TEST_F(CaptureAudio, SpectrumIsTheFileAtThePlayPositionOfTheSimulatedClock) {
  CaptureConfig.fps = 60;
  const StreamHandle stream = BASS_StreamCreateFile(false, music_.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  float bins[kSpectrumBins];
  // Before play the stream is heard at its start: nothing yet.
  ASSERT_GT(BASS_ChannelGetData(stream, bins, kSpectrumRequest), 0);
  for (float bin : bins) ASSERT_EQ(bin, 0.0f);

  PresentFrames(3);  // Play starts three frames into the run
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  int presented = 0;
  // Frames after the play start: the first, a few, and one whose window crosses the loop point.
  for (int frame : {0, 1, 2, 40, 41, 42}) {
    PresentFrames(frame - presented);
    presented = frame;
    ASSERT_GT(BASS_ChannelGetData(stream, bins, kSpectrumRequest), 0);
    const std::vector<float> expected = ExpectedSpectrum(static_cast<int64_t>(frame) * 735);
    for (int k = 0; k < kSpectrumBins; ++k) {
      ASSERT_EQ(bins[k], expected[k]) << "frame " << frame << " after the play start, bin " << k;
    }
  }
}

TEST_F(CaptureAudio, FailedStreamGivesHandleZeroAnErrorAndAnUntouchedSpectrum) {
  const std::string notOgg = folder_ + "/notes.txt";
  FILE* file = std::fopen(notOgg.c_str(), "w");
  std::fputs("not music", file);
  std::fclose(file);
  const struct {
    std::string path;
    int error;
  } cases[] = {{folder_ + "/missing.ogg", kAudioErrorFileOpen}, {notOgg, kAudioErrorFileFormat}, {folder_, kAudioErrorFileOpen}};
  for (const auto& c : cases) {
    EXPECT_EQ(BASS_StreamCreateFile(false, c.path.c_str(), 0, 0, 0), 0u) << c.path;
    EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.path;
    float bins[kSpectrumBins] = {};
    bins[12] = 0.25f;
    EXPECT_EQ(BASS_ChannelGetData(0, bins, kSpectrumRequest), -1);
    EXPECT_EQ(BASS_ErrorGetCode(), kAudioErrorHandle);
    EXPECT_EQ(bins[12], 0.25f);
    EXPECT_FALSE(BASS_StreamPlay(0, false, kStreamLoopFlag));
    EXPECT_FALSE(CaptureMusic().streamOpen);
  }
}

TEST_F(CaptureAudio, MusicFromTheCommandLineAndTheVolumeAreRecordedForTheSoundTrack) {
  CaptureConfig.musicPath = music_;
  const StreamHandle stream = BASS_StreamCreateFile(false, "qx-kirara.ogg", 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_SetVolume(0));
  ASSERT_TRUE(BASS_StreamPlay(stream, false, kStreamLoopFlag));
  const CaptureMusicState music = CaptureMusic();
  EXPECT_TRUE(music.streamOpen && music.playing && music.muted);
  // The same file, whichever separators the absolute path was written with.
  EXPECT_EQ(std::filesystem::path(music.path).lexically_normal().string(),
            std::filesystem::path(music_).lexically_normal().string());
  float bins[kSpectrumBins];
  EXPECT_EQ(BASS_ChannelGetData(stream, bins, 0x80000003), -1);  // Only the show's request is known
  EXPECT_EQ(BASS_ErrorGetCode(), kAudioErrorIllegal);
}
