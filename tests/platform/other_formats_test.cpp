// Music in formats other than Ogg Vorbis, made by the ffmpeg program (make_music_table.sh):
// each plays its sine at bin 12, gives the very samples the ffmpeg program decodes (so a
// captured video's sound lines up with the frames: an MP3's encoder delay and an M4A's
// edit list are applied alike), and starts again at its first sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_library.h"
#include "platform/audio/ffmpeg_music.h"
#include "platform/audio/music_bytes.h"
#include "platform/audio/music_file.h"
#include "platform/audio/spectrum.h"

static const std::string kTable = KIRA_MUSIC_TABLE;  // Where the build made the files

static std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Interleaved samples of a whole file, read in blocks of an awkward size.
static std::vector<float> ReadAll(MusicFile& music) {
  std::vector<float> samples, block(777 * music.Channels());
  for (int reads = 0; reads < 100000; ++reads) {
    const long got = music.Read(block.data(), 777);
    if (got == 0) break;
    samples.insert(samples.end(), block.begin(), block.begin() + got * music.Channels());
  }
  return samples;
}

TEST(OtherFormats, EachPlaysItsToneAsTheFfmpegProgramDecodesItAndLoopsFromItsFirstSample) {
  const struct {
    const char* name;
    int rate;
    int channels;
  } cases[] = {
      {"sine.mp3", 44100, 2},   {"sine.m4a", 44100, 2},     {"sine.flac", 44100, 2}, {"sine16.wav", 44100, 2},
      {"sinefloat.wav", 44100, 2}, {"sine.opus", 48000, 2}, {"mono.mp3", 44100, 1},  {"surround.m4a", 44100, 6},
      {"sine.aiff", 22050, 2},  {"alac.m4a", 44100, 2},     {"video.mp4", 44100, 1},
      {"streamed.mkv", 44100, 2},  // No length in its header: learnt as it opens
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kTable + "/" + c.name;
    int error = -1;
    auto music = MusicFile::Open(path.c_str(), error);
    ASSERT_NE(music, nullptr) << "error " << error;
    EXPECT_EQ(error, kAudioOk);
    EXPECT_EQ(music->SampleRate(), c.rate);
    EXPECT_EQ(music->Channels(), c.channels);

    const int64_t lengthAtOpen = music->LengthFrames();
    const std::vector<float> samples = ReadAll(*music);
    const std::vector<char> reference = FileBytes(path + ".f32");
    ASSERT_EQ(samples.size() * sizeof(float), reference.size());
    // The same library decodes both: the same samples from the same first one. Lossy
    // decoders' floats differ by a hair where the library was built without SIMD (the
    // Windows one); one sample's shift would differ by 0.01.
    const auto* expected = reinterpret_cast<const float*>(reference.data());
    float worst = 0;
    for (size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::fabs(samples[i] - expected[i]));
    EXPECT_LE(worst, 1e-4f);
    EXPECT_EQ(music->LengthFrames() * c.channels, static_cast<int64_t>(samples.size()));
    // Known as it opens, to within a coder's delay and padding where the container says it.
    EXPECT_NEAR(static_cast<double>(lengthAtOpen), static_cast<double>(samples.size() / c.channels), 8192);

    // The same bytes from memory give the same samples.
    const std::vector<char> bytes = FileBytes(path);
    auto fromMemory = MusicFile::OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(ReadAll(*fromMemory), samples);

    // Bin 12 stands out in the middle of the file as in the Ogg Vorbis music.
    const size_t middle = samples.size() / c.channels / 2;
    std::vector<float> mono(kSpectrumWindow);
    MixToMono(samples.data() + middle * c.channels, c.channels, kSpectrumWindow, mono.data());
    std::vector<float> bins(kSpectrumBins);
    SpectrumAnalyser().Compute(mono.data(), bins.data());
    EXPECT_GT(bins[12], 0.03f);
    for (int bin = 0; bin < kSpectrumBins; ++bin) {
      if (std::abs(bin - 12) > 2) {
        EXPECT_LT(bins[bin], bins[12] / 20) << "bin " << bin;
      }
    }

    // The loop: from the start again, the very first samples.
    ASSERT_TRUE(music->Seek(0));
    std::vector<float> again(4096 * c.channels);
    ASSERT_EQ(music->Read(again.data(), 4096), 4096);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), samples.begin()));
    // And a seek into the middle lands on its frame.
    ASSERT_TRUE(music->Seek(static_cast<int64_t>(middle)));
    ASSERT_EQ(music->Read(again.data(), 1), 1);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + c.channels, samples.begin() + middle * c.channels));
  }
}

// A WAV header over a little 16-bit silence, with the fields a damaged or hostile file
// may lie in.
static std::string WavFile(uint32_t rate, uint16_t channels, uint32_t dataBytes, size_t realBytes) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint16_t block = static_cast<uint16_t>(channels * 2);
  return "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
         u32(rate * block) + u16(block) + u16(16) + "data" + u32(dataBytes) + std::string(realBytes, '\0');
}

// Each plays to an end, or is refused as not music, in bounded time and memory.
TEST(OtherFormats, FilesThatAreNotWhatTheySeemPlayToAnEndOrAreRefused) {
  const std::string folder = kTable + "/lies";
  std::filesystem::create_directories(folder);
  const struct {
    std::string name;
    std::string bytes;  // Empty: a file of the table
    bool plays;
    int64_t frames;     // Read at the end, when it plays (0: not checked)
  } cases[] = {
      {"rate-1.wav", WavFile(1, 2, 4000, 4000), false, 0},
      {"rate-2^31.wav", WavFile(0x80000000u, 2, 4000, 4000), false, 0},
      {"255-channels.wav", WavFile(44100, 255, 255 * 2 * 100, 255 * 2 * 100), false, 0},
      {"8-channels-no-layout.wav", WavFile(44100, 8, 8 * 2 * 1000, 8 * 2 * 1000), true, 1000},
      {"claims-4-GB.wav", WavFile(44100, 2, 0xFFFFFFF0u, 4 * 44100), true, 44100},
      {"silent-video.mp4", "", false, 0},
      {"cut.mp3", "", true, 0},
      {"rate-change.mp3", "", true, 0},
      {"mono-then-stereo.mp3", "", true, 0},
      // Files that name other files or addresses: not music, whatever they name.
      {"script.ffconcat", "ffconcat version 1.0\nfile " + kTable + "/sine16.wav\n", false, 0},
      {"list.m3u8", "#EXTM3U\n#EXTINF:3,\n" + kTable + "/sine16.wav\n#EXT-X-ENDLIST\n", false, 0},
      {"manifest.mpd",
       "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\"><Period><AdaptationSet>"
       "<Representation id=\"a\" bandwidth=\"1\"><BaseURL>" + kTable + "/sine.m4a</BaseURL></Representation>"
       "</AdaptationSet></Period></MPD>\n", false, 0},
      {"session.sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5004 RTP/AVP 0\r\n", false,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.bytes.empty() ? kTable + "/" + c.name : folder + "/" + c.name;
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    int error = kAudioOk;
    auto music = MusicFile::Open(path.c_str(), error);
    if (!c.plays) {
      EXPECT_EQ(music, nullptr);
      EXPECT_EQ(error, kAudioErrorFileFormat);
      continue;
    }
    ASSERT_NE(music, nullptr) << "error " << error;
    const int64_t lengthAtOpen = music->LengthFrames();
    const std::vector<float> samples = ReadAll(*music);
    const int64_t frames = static_cast<int64_t>(samples.size()) / music->Channels();
    EXPECT_NEAR(static_cast<double>(lengthAtOpen), static_cast<double>(frames), 8192) << "the length known as it opens";
    EXPECT_GT(frames, 0);
    if (c.frames > 0) {
      EXPECT_EQ(frames, c.frames);
    }
    EXPECT_EQ(music->LengthFrames(), frames) << "the length learnt at the end";
    for (float sample : samples) ASSERT_TRUE(std::isfinite(sample));
  }
}

// A rate change midway plays on at one rate: the other half is as long in time.
TEST(OtherFormats, ARateChangeMidwayKeepsOneRate) {
  int error = kAudioOk;
  auto music = MusicFile::Open((kTable + "/rate-change.mp3").c_str(), error);
  ASSERT_NE(music, nullptr);
  const int rate = music->SampleRate();
  const int64_t frames = static_cast<int64_t>(ReadAll(*music).size()) / music->Channels();
  // Two seconds, give or take the coders' frames at the join.
  EXPECT_NEAR(static_cast<double>(frames) / rate, 2.0, 0.15);
  EXPECT_EQ(music->ReadRate(), rate);
}

// A file that does not open within its deadline is not music: no demuxer spins for ever,
// and a deadline passed midway ends the music there.
TEST(OtherFormats, NothingOpensOrReadsPastItsDeadline) {
  const std::vector<char> bytes = FileBytes(kTable + "/sine.mp3");
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(FfmpegMusic::Open(MemoryBytes(data, bytes.size()), -1.0), nullptr);
  auto music = FfmpegMusic::Open(MemoryBytes(data, bytes.size()));
  ASSERT_NE(music, nullptr);
  EXPECT_NEAR(static_cast<double>(music->Frames()), 3 * 44100, 8192);
}

// Channels that change midway (mono, then stereo) are converted to the first layout: the
// second half still plays its tone at bin 12, neither at another pitch nor as noise.
TEST(OtherFormats, AChannelChangeMidwayKeepsTheFirstLayout) {
  int error = kAudioOk;
  auto music = MusicFile::Open((kTable + "/mono-then-stereo.mp3").c_str(), error);
  ASSERT_NE(music, nullptr);
  ASSERT_EQ(music->Channels(), 1);
  const std::vector<float> samples = ReadAll(*music);
  EXPECT_NEAR(static_cast<double>(samples.size()) / music->SampleRate(), 2.0, 0.15);
  for (float sample : samples) ASSERT_TRUE(std::isfinite(sample));
  // Half a second into the stereo half.
  const size_t at = samples.size() * 3 / 4;
  ASSERT_GE(samples.size(), at + kSpectrumWindow);
  std::vector<float> bins(kSpectrumBins);
  SpectrumAnalyser().Compute(samples.data() + at, bins.data());
  EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 12);
}
