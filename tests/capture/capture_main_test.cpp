// kira-capture as a user runs it: arguments, outputs, keys, the dialog options, the
// end of the show, determinism and failures.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <pty.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "tests/capture/fake_video.h"
#include "run_program.h"
#include "trace_table.h"

static const std::string kCapture = KIRA_CAPTURE;  // The program under test

// Writes bytes to a file; false when it cannot.
static bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// A folder with a short music file: a tone on bin 12 (the bass level) and one on bin 20.
class KiraCapture : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    music_ = folder_ + "/music.ogg";
    std::vector<float> samples(2 * 44100 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
      const double t = static_cast<double>(i) / 44100.0;
      const double v = 0.2 * std::sin(2 * M_PI * 258.4 * t) + 0.01 * std::sin(2 * M_PI * 430.7 * t);
      samples[2 * i] = samples[2 * i + 1] = static_cast<float>(t > 0.5 ? v : 0.0);
    }
    ASSERT_TRUE(WriteOggVorbis(music_, 44100, 2, samples));
  }

  ProgramRun Capture(std::vector<std::string> arguments, const ProgramLimits& limits = {}) {
    arguments.insert(arguments.begin(), {"--music", music_});
    return RunProgram(kCapture, arguments, limits);
  }

  std::string folder_, music_;
};

// Checks that a run stopped before rendering with status and one line that holds errorPart,
// and that it left nothing in folder.
static void ExpectRefused(const ProgramRun& run, int status, const std::string& errorPart, const std::string& folder,
                          const std::string& what) {
  EXPECT_EQ(run.status, status) << what << ": " << run.errors;
  EXPECT_EQ(run.errors.rfind("kira-capture: ", 0), 0u) << what << ": " << run.errors;
  EXPECT_NE(run.errors.find(errorPart), std::string::npos) << what << ": " << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << what << ": " << run.errors;
  const std::vector<std::string> left = FolderEntries(folder);
  EXPECT_TRUE(left.empty()) << what << " left " << left.front();
}

TEST_F(KiraCapture, BadArgumentsAndUnusableOutputsStopBeforeRenderingWithOneLine) {
  const std::string out = MakeTempFolder();
  const struct {
    std::vector<std::string> arguments;
    std::string path;  // PATH for the run; empty: the usual
    int status;        // 2: bad arguments; 1: the files or the machine say no
    std::string errorPart;
  } cases[] = {
      {{"--fps", "0"}, "", 2, "--fps"},
      {{"--frames"}, "", 2, "--frames needs a value"},
      {{"--frames", "5"}, "", 2, "nothing to write"},
      {{"--trace", out + "/t.csv", "extra"}, "", 2, "unexpected argument \"extra\""},
      {{"--video", out + "/show.avi"}, "", 2, "must end in .mp4 or .mkv"},
      {{"--video", out + "/show.mp4"}, "/nonexistent", 1, "ffmpeg"},
      {{"--params", out + "/missing.txt", "--trace", out + "/t.csv"}, "", 1, "--params: cannot read"},
      {{"--trace", out + "/no/such/folder/t.csv"}, "", 1, "does not exist"},
      {{"--trace", out}, "", 2, "it is a folder"},
      {{"--png", out + "/no/such/folder"}, "", 1, "cannot create the PNG folder"},
      {{"--dir", out + "/missing", "--trace", out + "/t.csv"}, "", 1, "--dir: cannot use"},
      {{"--dir", music_, "--trace", out + "/t.csv"}, "", 2, "--dir: " + music_ + " is not a folder"},
      {{"--png", music_}, "", 2, "--png: " + music_ + " is not a folder"},
      {{"--png", out + "/new", "--video", "/proc/v.mp4"}, "", 2, "--video: cannot write /proc/v.mp4"},
      {{"--png", out + "/new", "--video", out + "/no/v.mp4"}, "", 1, "--video: cannot write"},
  };
  for (const auto& c : cases) {
    ProgramLimits limits;
    limits.path = c.path;
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    ExpectRefused(Capture(c.arguments, limits), c.status, c.errorPart, out, what);
  }
}

// Music no reader can play is a failure that names the file and offers --allow-silence; a
// file that is not there or cannot be read says only that.
TEST_F(KiraCapture, MusicThatCannotBePlayedIsAFailureThatSaysWhy) {
  const std::string out = MakeTempFolder();
  const std::string notOgg = folder_ + "/song.mp3";
  ASSERT_TRUE(WriteOggOtherCodec(notOgg));
  const struct {
    std::vector<std::string> arguments;
    std::string errorPart;
    bool allowSilence;
  } cases[] = {
      {{"--music", notOgg}, "cannot play the music " + notOgg + ": it is not music kira can read", true},
      {{"--music", folder_ + "/missing.ogg"}, "cannot play the music " + folder_ + "/missing.ogg: it does not exist", false},
      {{"--music", folder_}, "it is not a file", false},
      {{"--dir", out}, "cannot play the music " + out + "/qx-kirara.ogg: it does not exist", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--frames", "3", "--trace", out + "/t.csv"});
    const ProgramRun run = RunProgram(kCapture, arguments);
    ExpectRefused(run, 1, c.errorPart, out, arguments.front() + " " + arguments[1]);
    EXPECT_EQ(run.errors.find("--allow-silence") != std::string::npos, c.allowSilence) << run.errors;
    EXPECT_EQ(run.errors.find("ffmpeg"), std::string::npos) << "advice to convert: " << run.errors;
  }
}

// Music of other formats plays as it is: its tone on bin 12, from the first frame it is heard.
TEST_F(KiraCapture, MusicOfOtherFormatsPlaysItsTone) {
  const std::string out = MakeTempFolder();
  for (const char* name : {"sine.mp3", "sine.m4a", "sine.flac", "sine16.wav", "sinefloat.wav", "sine.opus", "mono.mp3",
                           "surround.m4a", "video.mp4"}) {
    const std::string trace = out + "/" + name + ".csv";
    const ProgramRun run = RunProgram(
        kCapture, {"--music", std::string(KIRA_MUSIC_TABLE) + "/" + name, "--seconds", "2", "--trace", trace});
    ASSERT_EQ(run.status, 0) << name << ": " << run.errors;
    const TraceTable table = ParseTrace(FileContents(trace));
    ASSERT_GT(table.rows.size(), 90u) << name;
    const double bin12 = table.Number(90, "bin12");
    EXPECT_GT(bin12, 0.03) << name;
    for (const std::string& other : table.header) {
      if (other.rfind("bin", 0) == 0 && other != "bin12") {
        EXPECT_LT(table.Number(90, other), bin12 / 20) << name << " " << other;
      }
    }
  }
}

// --seconds music ends the capture with the 2 s music; music that cannot be played
// has no length, even with --allow-silence.
TEST_F(KiraCapture, SecondsOfMusicEndWithTheMusic) {
  const std::string out = MakeTempFolder();
  const ProgramRun run = Capture({"--seconds", "music", "--fps", "30", "--trace", out + "/t.csv", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string trace = FileContents(out + "/t.csv");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1 + 60);

  const std::string empty = MakeTempFolder();
  const ProgramRun silent = RunProgram(kCapture, {"--music", folder_ + "/missing.ogg", "--allow-silence", "--seconds",
                                                  "music", "--trace", empty + "/s.csv"});
  ExpectRefused(silent, 1, "--seconds music: the music " + folder_ + "/missing.ogg cannot be played", empty, "silent");
}

TEST_F(KiraCapture, VersionPrintsTheProjectVersion) {
  const ProgramRun run = RunProgram(kCapture, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "kira-capture " KIRA_VERSION "\n");
  EXPECT_EQ(run.errors, "");
}

TEST_F(KiraCapture, HelpDescribesTheOptions) {
  const ProgramRun run = RunProgram(kCapture, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  for (const char* option :
       {"--dir", "--music", "--params", "--fps", "--frames", "--seconds", "--loop", "--overlay", "--no-sound",
        "--windowed", "--keys", "--video", "--png", "--png-frames", "--trace", "--quiet", "--overwrite",
        "--allow-silence", "--crf", "--preset", "--version"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(RunProgram(kCapture, {"-h"}).output, run.output);
}

TEST_F(KiraCapture, TraceFollowsTheSimulatedClockTheKeysAndTheDialogOptions) {
  const std::string trace = folder_ + "/trace.csv";
  const ProgramRun run =
      Capture({"--frames", "10", "--fps", "50", "--overlay", "--keys", "3:K,5:R,5:R,7:T", "--trace", trace});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");  // No progress bar when standard error is not a terminal
  const TraceTable table = ParseTrace(FileContents(trace));
  ASSERT_EQ(table.rows.size(), 10u);
  EXPECT_EQ(table.header.size(), 20u);
  const double period = 200 * M_PI;
  for (size_t frame = 0; frame < table.rows.size(); ++frame) {
    EXPECT_EQ(table.Number(frame, "frame"), frame);
    EXPECT_EQ(table.Number(frame, "elapsed_ms"), frame * 20);
    // A key pressed in a frame's drain shows from the next frame on.
    EXPECT_EQ(table.Number(frame, "overlay"), frame <= 3 ? 1 : 0) << "frame " << frame;
    const double expected = frame <= 5 ? period : frame <= 7 ? period - 2 : period - 1;
    EXPECT_NEAR(table.Number(frame, "colour_period"), expected, 1e-9) << "frame " << frame;
  }
}

TEST_F(KiraCapture, MusicFromTheFolderAndAParametersFileMoveTheShow) {
  const std::string show = MakeTempFolder();
  ASSERT_EQ(std::rename(music_.c_str(), (show + "/qx-kirara.ogg").c_str()), 0);
  FILE* params = std::fopen((show + "/kirara.txt").c_str(), "wb");
  std::fputs("\x05\x10", params);  // ColourPeriod 10 pi, PulseGain 32
  std::fclose(params);
  const std::string trace = folder_ + "/trace.csv";
  const ProgramRun run = RunProgram(kCapture, {"--dir", show, "--seconds", "1", "--trace", trace});
  ASSERT_EQ(run.status, 0) << run.errors;
  const TraceTable table = ParseTrace(FileContents(trace));
  ASSERT_EQ(table.rows.size(), 60u);
  EXPECT_EQ(table.Number(0, "pulse_gain"), 32);
  EXPECT_NEAR(table.Number(0, "colour_period"), 10 * M_PI, 1e-12);
  // The tone starts at 0.5 s of the music: silence before, the bass level after.
  EXPECT_EQ(table.Number(20, "bin12"), 0.0);
  EXPECT_GT(table.Number(59, "bass_level"), 0.1);
  EXPECT_EQ(table.Number(59, "scene"), 2);  // Bin 12, then bin 20, started the figure

  // The same parameters given on the command line override the folder's.
  FILE* other = std::fopen((folder_ + "/params").c_str(), "wb");
  std::fputs("\x01\x7f", other);
  std::fclose(other);
  const ProgramRun overridden =
      RunProgram(kCapture, {"--dir", show, "--params", folder_ + "/params", "--frames", "1", "--trace", trace, "-y"});
  ASSERT_EQ(overridden.status, 0) << overridden.errors;
  const TraceTable second = ParseTrace(FileContents(trace));
  EXPECT_EQ(second.Number(0, "pulse_gain"), 254);
  EXPECT_NEAR(second.Number(0, "colour_period"), 2 * M_PI, 1e-12);
}

TEST_F(KiraCapture, TheShowEndsByItselfAfterTheFirstFramePast250Seconds) {
  const std::string trace = folder_ + "/trace.csv";
  ASSERT_EQ(Capture({"--fps", "1", "--trace", trace}).status, 0);
  const TraceTable table = ParseTrace(FileContents(trace));
  ASSERT_EQ(table.rows.size(), 252u);
  EXPECT_EQ(table.Number(251, "elapsed_ms"), 251000);

  // With looping the timeline restarts instead, and the frame count goes on.
  ASSERT_EQ(Capture({"--fps", "1", "--loop", "--frames", "255", "--trace", trace, "-y"}).status, 0);
  const TraceTable looped = ParseTrace(FileContents(trace));
  ASSERT_EQ(looped.rows.size(), 255u);
  EXPECT_EQ(looped.Number(252, "frame"), 252);
  EXPECT_EQ(looped.Number(252, "elapsed_ms"), 0);
  EXPECT_EQ(looped.Number(254, "elapsed_ms"), 2000);

  // More than the show asks for ends with it, saying so in one line.
  const ProgramRun cut = Capture({"--fps", "1", "--seconds=300", "--trace", trace, "-y"});
  ASSERT_EQ(cut.status, 0) << cut.errors;
  EXPECT_EQ(cut.errors, "kira-capture: the show ends at 250 s, so the capture stops after 252 frames (--loop plays on)\n");
  EXPECT_EQ(ParseTrace(FileContents(trace)).rows.size(), 252u);

  // Escape among the keys ends the show by its Escape exit.
  ASSERT_EQ(Capture({"--frames", "100", "--keys", "4:Escape", "--trace", trace, "-y"}).status, 0);
  EXPECT_EQ(ParseTrace(FileContents(trace)).rows.size(), 5u);
}

TEST_F(KiraCapture, IdenticalCapturesGiveIdenticalTracesAndFrames) {
  std::string traces[2], frames[2];
  for (int run = 0; run < 2; ++run) {
    const std::string out = MakeTempFolder();
    const ProgramRun result = Capture({"--frames", "40", "--keys", "10:K,20:R", "--png", out + "/png", "--png-frames",
                                       "0,30-31", "--trace", out + "/trace.csv"});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::vector<std::string> written = FolderEntries(out + "/png");
    EXPECT_EQ(written, (std::vector<std::string>{"frame-000000.png", "frame-000030.png", "frame-000031.png"}));
    traces[run] = FileContents(out + "/trace.csv");
    for (const std::string& name : written) frames[run] += FileContents(out + "/png/" + name);
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(frames[0].size(), frames[1].size());
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(KiraCapture, AFailedWriteStopsTheCaptureWithStatusOneAndLeavesNothing) {
  const std::string out = MakeTempFolder();
  ProgramLimits limits;
  limits.fileSizeLimit = 64 * 1024;  // The trace of 3000 frames outgrows this
  const ProgramRun run = Capture({"--frames", "3000", "--trace", out + "/trace.csv"}, limits);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("kira-capture: writing " + out + "/trace.csv failed: File too large"), std::string::npos)
      << run.errors;
  EXPECT_TRUE(FolderEntries(out).empty()) << FolderEntries(out).front();
}

// What ffprobe says about the streams of a video: one line per stream.
static std::string ProbeStreams(const std::string& video) {
  const ProgramRun probe = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                                           "stream=codec_type,codec_name,width,height,nb_read_frames",
                                                           "-of", "compact=p=0:nk=0", video});
  EXPECT_EQ(probe.status, 0) << probe.errors;
  return probe.output;
}

TEST_F(KiraCapture, VideoHasEveryFrameAtFullSizeAndTheSoundTrack) {
  const std::string out = MakeTempFolder();
  const ProgramRun run = Capture({"--frames", "45", "--fps", "30", "--video", out + "/show.mp4"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"show.mp4"});
  const std::string streams = ProbeStreams(out + "/show.mp4");
  EXPECT_NE(streams.find("codec_name=h264|codec_type=video|width=1024|height=768|nb_read_frames=45"), std::string::npos)
      << streams;
  EXPECT_NE(streams.find("codec_name=aac|codec_type=audio"), std::string::npos) << streams;

  // Without sound the track is there, silent; Matroska by the extension.
  const ProgramRun silent = Capture({"--frames", "20", "--no-sound", "--video", out + "/quiet.mkv"});
  ASSERT_EQ(silent.status, 0) << silent.errors;
  const std::string quiet = ProbeStreams(out + "/quiet.mkv");
  EXPECT_NE(quiet.find("codec_type=video|width=1024|height=768|nb_read_frames=20"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("codec_type=audio"), std::string::npos) << quiet;
  const ProgramRun volume = RunProgram("/usr/bin/ffmpeg", {"-hide_banner", "-i", out + "/quiet.mkv", "-map", "0:a",
                                                           "-af", "volumedetect", "-f", "null", "-"});
  EXPECT_NE(volume.errors.find("max_volume: -91.0 dB"), std::string::npos) << volume.errors;
}

// The types of the top-level boxes of an MP4 file, in their order.
static std::vector<std::string> Mp4Boxes(const std::string& path) {
  const std::string bytes = FileContents(path);
  std::vector<std::string> boxes;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    boxes.push_back(bytes.substr(at + 4, 4));
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// A 1080p video as video sites ask for it: High profile, 4:2:0, keyframes every half
// second and no others, B-frames, AAC-LC stereo at 48 kHz, the index before the media.
TEST_F(KiraCapture, A1080pVideoIsReadyForVideoSites) {
  const std::string out = MakeTempFolder(), video = out + "/show.mp4";
  const ProgramRun run = Capture({"--frames", "75", "--size", "1080p", "--video", video});
  ASSERT_EQ(run.status, 0) << run.errors;
  const ProgramRun probe = RunProgram(
      "/usr/bin/ffprobe", {"-v", "error", "-show_entries",
                           "stream=codec_name,profile,width,height,pix_fmt,has_b_frames,r_frame_rate,color_space,"
                           "sample_rate,channels",
                           "-of", "compact=p=0:nk=0", video});
  ASSERT_EQ(probe.status, 0) << probe.errors;
  for (const char* field : {"codec_name=h264|profile=High|width=1920|height=1080|has_b_frames=2|pix_fmt=yuv420p",
                            "color_space=bt709", "r_frame_rate=60/1",
                            "codec_name=aac|profile=LC|sample_rate=48000|channels=2"}) {
    EXPECT_NE(probe.output.find(field), std::string::npos) << field << " in\n" << probe.output;
  }
  const ProgramRun frames = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                            "frame=key_frame,pict_type", "-of", "csv=p=0", video});
  ASSERT_EQ(frames.status, 0) << frames.errors;
  std::vector<int> keyframes;
  int frame = 0, bidirectional = 0;
  // One line a frame, "1,I," for a keyframe; the first frame's side data adds an empty one.
  for (size_t at = 0, end; (end = frames.output.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = frames.output.substr(at, end - at);
    if (line.empty()) continue;
    if (line.rfind("1,", 0) == 0) keyframes.push_back(frame);
    if (line.rfind("0,B", 0) == 0) ++bidirectional;
    ++frame;
  }
  EXPECT_EQ(frame, 75);
  EXPECT_EQ(keyframes, (std::vector<int>{0, 30, 60}));
  EXPECT_GT(bidirectional, 0);
  const std::vector<std::string> boxes = Mp4Boxes(video);
  const auto index = std::find(boxes.begin(), boxes.end(), "moov"), media = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_TRUE(index != boxes.end() && media != boxes.end());
  EXPECT_LT(index, media) << "the index (moov) comes after the media (mdat)";
}

// Runs ImageMagick's program with arguments; its standard error (where compare writes its count).
static std::string Magick(const char* program, const std::vector<std::string>& arguments) {
  const ProgramRun run = RunProgram(std::string("/usr/bin/") + program, arguments);
  EXPECT_TRUE(run.status == 0 || (run.status == 1 && std::string(program) == "compare")) << program << ": " << run.errors;
  return run.errors;
}

// A --size frame is the 1024x768 frame enlarged by nearest neighbour, as ImageMagick's
// -sample takes the pixel under each pixel's centre, between black bars; the trace is the
// same as without --size.
TEST_F(KiraCapture, ASizedFrameIsTheFrameEnlargedByNearestNeighbourBetweenBlackBars) {
  const std::string out = MakeTempFolder();
  const std::vector<std::string> common = {"--frames", "61", "--png-frames", "60"};
  auto capture = [&](const std::string& name, std::vector<std::string> extra) {
    extra.insert(extra.end(), {"--png", out + "/" + name, "--trace", out + "/" + name + ".csv"});
    extra.insert(extra.begin(), common.begin(), common.end());
    const ProgramRun run = Capture(extra);
    EXPECT_EQ(run.status, 0) << name << ": " << run.errors;
    return out + "/" + name + "/frame-000060.png";
  };
  const std::string plain = capture("plain", {});
  const struct {
    const char* name;
    std::vector<std::string> size;
    int left, top, width, height;  // The frame's rectangle
  } cases[] = {
      {"1080p", {"--size", "1080p"}, 240, 0, 1440, 1080},
      {"5to4", {"--size", "1280x1024"}, 0, 32, 1280, 960},
      {"2x", {"--size", "2160p", "--integer-scale"}, 896, 312, 2048, 1536},
  };
  for (const auto& c : cases) {
    const std::string sized = capture(c.name, c.size);
    EXPECT_EQ(FileContents(out + "/" + c.name + ".csv"), FileContents(out + "/plain.csv")) << c.name;
    const std::string geometry = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string centre = out + "/" + c.name + "-centre.png", sampled = out + "/" + c.name + "-sampled.png";
    Magick("convert", {sized, "-crop", geometry + "+" + std::to_string(c.left) + "+" + std::to_string(c.top), "+repage",
                       centre});
    Magick("convert", {plain, "-sample", geometry + "!", sampled});
    EXPECT_EQ(Magick("compare", {"-metric", "AE", centre, sampled, "null:"}), "0") << c.name;
    // Everything outside the rectangle is black: the frame painted black over it leaves no light.
    const std::string bars = out + "/" + c.name + "-bars.png";
    Magick("convert", {sized, "-fill", "black", "-draw",
                       "rectangle " + std::to_string(c.left) + "," + std::to_string(c.top) + " " +
                           std::to_string(c.left + c.width - 1) + "," + std::to_string(c.top + c.height - 1),
                       bars});
    const ProgramRun maximum = RunProgram("/usr/bin/identify", {"-format", "%[max]", bars});
    EXPECT_EQ(maximum.output, "0") << c.name << ": the bars are not black";
  }
}

// Music whose sound AAC cannot take as it is: 9 channels, which have no layout (mixed down to
// stereo), and a rate of 1 Hz, whose every decoded block lasts minutes (cut to the video).
TEST_F(KiraCapture, TheSoundTrackOfOddMusicIsStereoAndNoLongerThanTheVideo) {
  const std::string nine = folder_ + "/nine.ogg", slow = folder_ + "/slow.ogg";
  // Longer than the video: the seams of a looped file may carry a few samples more.
  ASSERT_TRUE(WriteOggVorbis(nine, 44100, 9, SineFrames(44100, 9, 3 * 44100, 258.4, 0.2, {0, 8})));
  ASSERT_TRUE(WriteOggVorbis(slow, 1, 2, SineFrames(1, 2, 600, 0.1, 0.2, {0, 1})));
  const struct {
    std::string music;
    const char* channels;  // Of the sound track
  } cases[] = {{nine, "channels=2"}, {slow, "channels=2"}};
  for (const auto& [music, channels] : cases) {
    const std::string video = MakeTempFolder() + "/show.mp4";
    const ProgramRun run = RunProgram(kCapture, {"--music", music, "--fps", "10", "--frames", "20", "--video", video});
    ASSERT_EQ(run.status, 0) << music << ": " << run.errors;
    const ProgramRun probe = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-show_entries",
                                                             "stream=codec_type,channels,duration", "-of",
                                                             "compact=p=0:nk=0", video});
    ASSERT_EQ(probe.status, 0) << probe.errors;
    EXPECT_NE(probe.output.find("codec_type=video|duration=2.000000\n"), std::string::npos) << probe.output;
    const size_t audio = probe.output.find("codec_type=audio|" + std::string(channels) + "|duration=");
    ASSERT_NE(audio, std::string::npos) << music << ": " << probe.output;
    const double seconds = std::atof(probe.output.c_str() + probe.output.find("duration=", audio) + 9);
    EXPECT_LE(seconds, 2.0) << music << ": " << probe.output;
  }
}

// The disk fills as ffmpeg writes the end of the video (its index), which ffmpeg itself lets
// pass with status 0: the capture fails, keeps nothing, and the older video under -y stays.
// A small tmpfs is filled so that the whole video misses its last page.
TEST_F(KiraCapture, AVideoTheDiskCannotHoldToTheEndIsAFailureAndTheOldOneStays) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  constexpr uint64_t kPage = 4096;  // tmpfs gives space in pages
  for (const char* name : {"v.mp4", "v.mkv"}) {
    // How big the whole video is: the same capture writes the same bytes.
    const std::string room = MakeTempFolder();
    const ProgramRun whole = Capture({"--frames", "30", "--video", room + "/" + name});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    struct stat made;
    ASSERT_EQ(stat((room + "/" + name).c_str(), &made), 0);

    const std::string disk = MakeTempFolder();
    if (mount("kira-test", disk.c_str(), "tmpfs", 0, "size=8m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    struct Unmount {
      std::string path;
      ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string video = disk + "/" + name;
    ASSERT_TRUE(WriteBytes(video, "old video"));
    struct statvfs space;
    ASSERT_EQ(statvfs(disk.c_str(), &space), 0);
    const uint64_t free = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    const uint64_t wanted = static_cast<uint64_t>(made.st_size) / kPage * kPage;
    ASSERT_GT(free, wanted);
    ASSERT_TRUE(WriteBytes(disk + "/filler", std::string(free - wanted, 'f')));

    const ProgramRun full = Capture({"--frames", "30", "--video", video, "-y"});
    EXPECT_EQ(full.status, 1) << name << ": " << full.errors;
    EXPECT_NE(full.errors.find("kira-capture: writing " + video + " failed"), std::string::npos) << full.errors;
    EXPECT_TRUE(FileContents(video) == "old video") << name << " was replaced";
    EXPECT_EQ(FolderEntries(disk), (std::vector<std::string>{"filler", name}));
  }
}

// Starts kira-capture with arguments (the program first) without waiting for it.
static pid_t StartCapture(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(kCapture.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Each signal that ends a capture (a closed terminal's SIGHUP too) removes its files and
// ends ffmpeg, and the capture waits for ffmpeg's end before its own, so that ffmpeg cannot
// recreate a removed output afterwards. The test adopts whatever the capture leaves behind
// (as a subreaper): once the capture has ended, no child of the test is left, not even a
// dead ffmpeg not yet waited for.
TEST_F(KiraCapture, AnInterruptedCaptureLeavesNoFileBehind) {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string out = MakeTempFolder();
    const std::vector<std::string> arguments = {kCapture, "--music", music_, "--frames", "100000", "--trace",
                                                out + "/trace.csv", "--video", out + "/show.mp4"};
    const pid_t pid = StartCapture(arguments);
    // Waits until the capture has begun writing its files and has started ffmpeg, then
    // interrupts it.
    const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    const auto started = [&] { return FolderEntries(out).size() == 2 && !FileContents(children).empty(); };
    for (int i = 0; i < 600 && !started(); ++i) usleep(50000);
    ASSERT_TRUE(started()) << "signal " << signal << ": " << FolderEntries(out).size() << " files";
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "signal " << signal << ": a child of the capture is left";
    EXPECT_EQ(errno, ECHILD) << "signal " << signal;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    EXPECT_TRUE(FolderEntries(out).empty()) << "signal " << signal << " left " << FolderEntries(out).front();
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The frames of each stream of a video, "video=N audio=M"-like, as ffprobe counts them.
static std::string VideoFrames(const std::string& video) {
  const ProgramRun probe = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v",
                                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                                           video});
  return probe.status == 0 ? probe.output : "unreadable: " + probe.errors;
}

// A batch of songs of three formats and lengths: a video of each, as long as its song;
// run again, it skips all three; a broken song among them is told, the others are made,
// and the batch fails.
TEST_F(KiraCapture, ABatchMakesAVideoOfEachSongAndSkipsWhatExists) {
  const std::string songs = MakeTempFolder(), out = MakeTempFolder() + "/videos";
  const std::string wav = songs + "/short.wav", flac = std::string(KIRA_MUSIC_TABLE) + "/sine.flac";
  const ProgramRun made = RunProgram("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                                         "sine=frequency=258:duration=1.25", "-ac", "2", wav});
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::vector<std::string> batch = {"--video-dir", out, "--fps", "20", "-j", "2", music_, flac, wav};
  const ProgramRun first = RunProgram(kCapture, batch);
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"music.mp4", "short.mp4", "sine.mp4"}));
  // 2 s, 3 s and 1.25 s at 20 frames a second.
  EXPECT_EQ(VideoFrames(out + "/music.mp4"), "40\n");
  EXPECT_EQ(VideoFrames(out + "/sine.mp4"), "60\n");
  EXPECT_EQ(VideoFrames(out + "/short.mp4"), "25\n");
  EXPECT_NE(first.errors.find("3 songs in "), std::string::npos) << first.errors;
  EXPECT_NE(first.errors.find("3 videos made in " + out), std::string::npos) << first.errors;

  const std::string before = FileContents(out + "/sine.mp4");
  const ProgramRun second = RunProgram(kCapture, batch);
  EXPECT_EQ(second.status, 0) << second.errors;
  for (const char* video : {"music.mp4", "short.mp4", "sine.mp4"}) {
    EXPECT_NE(second.errors.find(out + "/" + video + " exists already"), std::string::npos) << second.errors;
  }
  EXPECT_NE(second.errors.find("0 videos made in " + out + " (0 B), 3 skipped, 0 failed"), std::string::npos)
      << second.errors;
  EXPECT_TRUE(FileContents(out + "/sine.mp4") == before);

  const std::string broken = songs + "/broken.mp3", other = MakeTempFolder();
  ASSERT_TRUE(WriteBytes(broken, "not music at all"));
  const ProgramRun failing = RunProgram(kCapture, {"--video-dir", other, "--fps", "20", wav, broken, music_});
  EXPECT_EQ(failing.status, 1) << failing.errors;
  EXPECT_NE(failing.errors.find("cannot play the music " + broken), std::string::npos) << failing.errors;
  EXPECT_NE(failing.errors.find("2 videos made in " + other), std::string::npos) << failing.errors;
  EXPECT_EQ(FolderEntries(other), (std::vector<std::string>{"music.mp4", "short.mp4"}));
}

// A batch stopped while it works leaves whole videos only, and its captures are gone;
// started again, it skips what was made and makes the rest.
TEST_F(KiraCapture, AStoppedBatchLeavesOnlyWholeVideosAndResumes) {
  const std::string songs = MakeTempFolder(), out = MakeTempFolder();
  const std::string quick = songs + "/quick.ogg", slow = songs + "/slow.ogg";
  ASSERT_TRUE(WriteOggVorbis(quick, 8000, 1, SineFrames(8000, 1, 2000, 258.4, 0.2, {0})));
  ASSERT_TRUE(WriteOggVorbis(slow, 8000, 1, SineFrames(8000, 1, 8000 * 60, 258.4, 0.2, {0})));
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::vector<std::string> arguments = {kCapture, "--video-dir", out, "--fps", "10", "-j", "1",
                                              quick, slow, quick};
  const pid_t pid = StartCapture(arguments);
  // The first video is made, and the second one's capture has begun to write.
  const auto working = [&] {
    const std::vector<std::string> names = FolderEntries(out);
    return names.size() == 2 && names.back() == "quick.mp4";
  };
  for (int i = 0; i < 600 && !working(); ++i) usleep(20000);
  ASSERT_TRUE(working()) << FolderEntries(out).size() << " files";
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // Every capture and ffmpeg ended with it: the test, their reaper now, has none left.
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"quick.mp4"});
  EXPECT_EQ(VideoFrames(out + "/quick.mp4"), "3\n");

  const ProgramRun resumed = RunProgram(kCapture, {"--video-dir", out, "--fps", "10", "--seconds", "1", quick, slow, quick});
  EXPECT_EQ(resumed.status, 0) << resumed.errors;
  EXPECT_NE(resumed.errors.find("2 videos made in " + out), std::string::npos) << resumed.errors;
  EXPECT_NE(resumed.errors.find("1 skipped"), std::string::npos) << resumed.errors;
  EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"quick-2.mp4", "quick.mp4", "slow.mp4"}));
}

// A Ctrl-C while ffmpeg finishes the video comes before any output is put in place: neither
// the older trace nor the older video is replaced.
TEST_F(KiraCapture, AnInterruptionWhileFfmpegFinishesReplacesNoOutput) {
  const std::string fake = MakeTempFolder(), out = MakeTempFolder();
  ASSERT_EQ(symlink(KIRA_FAKE_ENCODER, (fake + "/ffmpeg").c_str()), 0);
  ASSERT_TRUE(WriteBytes(out + "/t.csv", "old trace"));
  ASSERT_TRUE(WriteBytes(out + "/v.mkv", "old video"));
  const std::string finishing = fake + "/finishing";
  const std::vector<std::string> arguments = {kCapture, "--music", music_, "--frames", "5", "--trace", out + "/t.csv",
                                              "--video", out + "/v.mkv", "-y", "--quiet"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PATH", fake.c_str(), 1);
    setenv("KIRA_FAKE_ENCODER_FINISHING", finishing.c_str(), 1);
    execv(kCapture.c_str(), argv.data());
    _exit(127);
  }
  // The fake makes its file once it has read to the end of the frames, that is once the
  // capture has closed their pipe; it then takes 3 s to finish, and until it has, the
  // capture puts nothing in place.
  for (int i = 0; i < 600 && access(finishing.c_str(), F_OK) != 0; ++i) usleep(50000);
  const bool finishingSeen = access(finishing.c_str(), F_OK) == 0;
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(finishingSeen) << "the fake ffmpeg never came to its finish";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the signal came after the capture's end: " << status;
  EXPECT_EQ(FileContents(out + "/t.csv"), "old trace");
  EXPECT_EQ(FileContents(out + "/v.mkv"), "old video");
  EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"t.csv", "v.mkv"}));
}

// A PNG folder the capture made goes again when the capture is interrupted before it has
// written a frame there.
TEST_F(KiraCapture, AnInterruptedCaptureRemovesThePngFolderItMade) {
  const std::string made = folder_ + "/new-frames";
  const pid_t pid = StartCapture({kCapture, "--music", music_, "--loop", "--frames", "1000000", "--png", made,
                                  "--png-frames", "999999", "--quiet"});
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 600 && access(made.c_str(), F_OK) != 0 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    usleep(50000);
  }
  const bool madeSeen = access(made.c_str(), F_OK) == 0;
  kill(pid, SIGINT);
  if (!ended) {
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(madeSeen) << "the capture made no PNG folder";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_NE(access(made.c_str(), F_OK), 0) << "the interrupted capture left the folder it made";
}

// Starts kira-capture with a trace into out, frames long, without core dumps and with
// SIGHUP and SIGINT ignored when asked; returns once the trace's file exists.
static pid_t StartTraceCapture(const std::string& music, const std::string& out, const char* frames,
                               bool ignoreHangups) {
  const std::vector<std::string> arguments = {kCapture, "--music", music, "--frames", frames, "--trace",
                                              out + "/trace.csv", "--quiet"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (ignoreHangups) {
      signal(SIGHUP, SIG_IGN);
      signal(SIGINT, SIG_IGN);
    }
    execv(kCapture.c_str(), argv.data());
    _exit(127);
  }
  for (int i = 0; i < 100 && FolderEntries(out).empty(); ++i) usleep(50000);
  return pid;
}

// A signal ignored when the capture started (nohup, a script's background job) stays
// ignored: the capture goes on to the end and keeps its outputs.
TEST_F(KiraCapture, SignalsIgnoredAtTheStartStayIgnored) {
  const std::string out = MakeTempFolder();
  const pid_t pid = StartTraceCapture(music_, out, "3000", true);
  kill(pid, SIGHUP);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string trace = FileContents(out + "/trace.csv");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3001);
}

// The signals that end a program by default, for a limit or a user's request, end the
// capture the same way, and it leaves nothing behind.
TEST_F(KiraCapture, EverySignalThatEndsTheCaptureLeavesNoFileBehind) {
  for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ}) {
    const std::string out = MakeTempFolder();
    const pid_t pid = StartTraceCapture(music_, out, "100000", false);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
    EXPECT_TRUE(FolderEntries(out).empty()) << "signal " << signal << " left " << FolderEntries(out).front();
  }
}

// A PNG folder to be made may be named with any number of slashes at its end.
TEST_F(KiraCapture, APngFolderToMakeMayEndInSlashes) {
  const std::string frames = folder_ + "/made";
  const ProgramRun run = Capture({"--frames", "2", "--png", frames + "//", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(FolderEntries(frames).size(), 2u);
}

TEST_F(KiraCapture, MusicThatCannotBePlayedGivesASilentShowInSceneZeroWhenAllowed) {
  const std::string real = FileContents(music_);
  ASSERT_GT(real.size(), 1024u);
  std::string noise(64 * 1024, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);

  const struct {
    const char* name;
    std::string bytes;  // The music file's bytes
    bool folder;        // A folder of that name instead of a file
    bool otherCodec;    // An Ogg file of another codec instead
  } cases[] = {
      {"missing", "", false, false},
      {"a folder", "", true, false},
      {"empty", "", false, false},
      {"random bytes", noise, false, false},
      {"cut after 1 kB", real.substr(0, 1024), false, false},
      {"another codec", "", false, true},
  };
  for (const auto& c : cases) {
    const std::string show = MakeTempFolder();
    const std::string music = show + "/qx-kirara.ogg";
    if (c.folder) {
      ASSERT_EQ(mkdir(music.c_str(), 0755), 0) << c.name;
    } else if (c.otherCodec) {
      ASSERT_TRUE(WriteOggOtherCodec(music)) << c.name;
    } else if (std::string(c.name) != "missing") {
      ASSERT_TRUE(WriteBytes(music, c.bytes)) << c.name;
    }
    const std::string trace = folder_ + "/trace.csv";
    EXPECT_EQ(RunProgram(kCapture, {"--dir", show, "--seconds", "2", "--trace", trace, "-y"}).status, 1) << c.name;
    const ProgramRun run =
        RunProgram(kCapture, {"--dir", show, "--seconds", "2", "--trace", trace, "-y", "--allow-silence"});
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << c.name;
    const TraceTable table = ParseTrace(FileContents(trace));
    ASSERT_EQ(table.rows.size(), 120u) << c.name;
    for (size_t frame = 0; frame < table.rows.size(); ++frame) {
      EXPECT_EQ(table.Number(frame, "scene"), 0) << c.name << ", frame " << frame;
      EXPECT_EQ(table.Number(frame, "bass_level"), 0.0) << c.name << ", frame " << frame;
    }
  }
}

TEST_F(KiraCapture, ParametersFilesOfAnyShapeGiveTheShowsValues) {
  std::string large(1 << 20, 'x');
  large[0] = '\x03';
  large[1] = '\x04';
  const struct {
    const char* name;
    const char* kind;  // "none", "folder" or "file"
    std::string bytes;
    int periodSteps;   // ColourPeriod = periodSteps * pi
    int gain;
  } cases[] = {
      {"missing", "none", "", 200, 200},
      {"a folder", "folder", "", 200, 200},
      {"empty", "file", "", 194, 194},
      {"one byte", "file", "\x05", 10, 194},
      {"1 MB", "file", large, 6, 8},
  };
  for (const auto& c : cases) {
    const std::string show = MakeTempFolder();
    ASSERT_EQ(std::rename(music_.c_str(), (show + "/qx-kirara.ogg").c_str()), 0);
    const std::string params = show + "/kirara.txt";
    if (std::string(c.kind) == "folder") {
      ASSERT_EQ(mkdir(params.c_str(), 0755), 0) << c.name;
    } else if (std::string(c.kind) == "file") {
      ASSERT_TRUE(WriteBytes(params, c.bytes)) << c.name;
    }
    const std::string trace = folder_ + "/trace.csv";
    const ProgramRun run = RunProgram(kCapture, {"--dir", show, "--frames", "3", "--trace", trace, "-y"});
    ASSERT_EQ(std::rename((show + "/qx-kirara.ogg").c_str(), music_.c_str()), 0);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
    const TraceTable table = ParseTrace(FileContents(trace));
    ASSERT_EQ(table.rows.size(), 3u) << c.name;
    EXPECT_EQ(table.Number(0, "pulse_gain"), c.gain) << c.name;
    EXPECT_NEAR(table.Number(0, "colour_period"), c.periodSteps * M_PI, 1e-9) << c.name;
  }
}

TEST_F(KiraCapture, AnExistingOutputIsReplacedOnlyWithOverwrite) {
  const std::string out = MakeTempFolder();
  ASSERT_TRUE(WriteBytes(out + "/t.csv", "old trace"));
  ASSERT_TRUE(WriteBytes(out + "/v.mkv", "old video"));
  ASSERT_EQ(mkdir((out + "/png").c_str(), 0755), 0);
  ASSERT_TRUE(WriteBytes(out + "/png/frame-000007.png", "old frame"));
  const std::vector<std::string> before = FolderEntries(out);
  const struct {
    std::vector<std::string> arguments;
    std::string errorPart;
  } cases[] = {
      {{"--trace", out + "/t.csv"}, "--trace " + out + "/t.csv exists already (-y or --overwrite replaces it)"},
      {{"--video", out + "/v.mkv"}, "--video " + out + "/v.mkv exists already"},
      {{"--png", out + "/png"}, "--png: " + out + "/png holds frames already"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--frames", "8"});
    const ProgramRun run = Capture(arguments);
    EXPECT_EQ(run.status, 2) << c.arguments[0] << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.errorPart), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(out), before);
  }
  EXPECT_EQ(FileContents(out + "/t.csv"), "old trace");
  EXPECT_EQ(FileContents(out + "/png/frame-000007.png"), "old frame");

  const ProgramRun replaced = Capture({"--frames", "8", "--trace", out + "/t.csv", "--png", out + "/png", "-y"});
  ASSERT_EQ(replaced.status, 0) << replaced.errors;
  EXPECT_EQ(ParseTrace(FileContents(out + "/t.csv")).rows.size(), 8u);
  EXPECT_EQ(FileContents(out + "/png/frame-000007.png").substr(1, 3), "PNG");
}

// Reads everything from a FIFO in a child process until the writer closes it; the child's
// pid, its text in file.
static pid_t ReadFifoInto(const std::string& fifo, const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(fifo.c_str(), O_RDONLY);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[4096];
    ssize_t got;
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
      if (write(out, buffer, static_cast<size_t>(got)) != got) _exit(1);
    }
    _exit(0);
  }
  return pid;
}

TEST_F(KiraCapture, OutputsThatAreNotPlainFilesAreWrittenInPlaceOrRefusedBeforeRendering) {
  const std::string out = MakeTempFolder();
  const std::string side = MakeTempFolder();  // What the outputs point at, outside out
  ASSERT_EQ(mkfifo((out + "/fifo.csv").c_str(), 0644), 0);
  ASSERT_TRUE(WriteBytes(side + "/target.csv", "old"));
  ASSERT_EQ(symlink((side + "/target.csv").c_str(), (out + "/link.csv").c_str()), 0);
  ASSERT_TRUE(WriteBytes(side + "/params", "\x05\x10"));
  ASSERT_EQ(link(music_.c_str(), (side + "/hardlink.ogg").c_str()), 0);
  ASSERT_EQ(mkdir((out + "/png").c_str(), 0755), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = side + "/socket";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // Written in place: /dev/null stays a device, the FIFO a FIFO, the link a link.
  {
    const ProgramRun null = Capture({"--frames", "3", "--trace", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.errors;
    struct stat status;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    const pid_t reader = ReadFifoInto(out + "/fifo.csv", side + "/from-fifo.csv");
    const ProgramRun fifo = Capture({"--frames", "3", "--trace", out + "/fifo.csv"});
    EXPECT_EQ(fifo.status, 0) << fifo.errors;
    int readerStatus = 0;
    ASSERT_EQ(waitpid(reader, &readerStatus, 0), reader);
    EXPECT_EQ(ParseTrace(FileContents(side + "/from-fifo.csv")).rows.size(), 3u);
    ASSERT_EQ(lstat((out + "/fifo.csv").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    const ProgramRun stdoutRun = Capture({"--frames", "3", "--trace", "/dev/stdout"});
    EXPECT_EQ(stdoutRun.status, 0) << stdoutRun.errors;
    EXPECT_EQ(ParseTrace(stdoutRun.output).rows.size(), 3u);

    const ProgramRun linked = Capture({"--frames", "3", "--trace", out + "/link.csv", "-y"});
    EXPECT_EQ(linked.status, 0) << linked.errors;
    ASSERT_EQ(lstat((out + "/link.csv").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ParseTrace(FileContents(side + "/target.csv")).rows.size(), 3u);
    EXPECT_EQ(FolderEntries(side), (std::vector<std::string>{"from-fifo.csv", "hardlink.ogg", "params", "socket",
                                                             "target.csv"}));
  }

  // Refused before rendering, naming both files of a clash; nothing changes anywhere.
  const std::string music = FileContents(music_);
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string errorPart;
  } cases[] = {
      {{"--trace", out + "/png"}, 2, "it is a folder"},
      {{"--trace", "/proc/version"}, 2, "a file of the kernel"},
      {{"--trace", socketPath}, 2, "it is a socket"},
      {{"--trace", music_}, 2, "--trace " + music_ + " would replace --music " + music_},
      {{"--trace", side + "/hardlink.ogg", "-y"}, 2, "would replace --music"},
      {{"--params", side + "/params", "--trace", side + "/params", "-y"}, 2, "would replace --params"},
      {{"--trace", out + "/v.mp4", "--video", out + "/v.mp4"}, 2, "--trace " + out + "/v.mp4 and --video " + out +
                                                                    "/v.mp4 are the same file"},
      {{"--png", out + "/png", "--trace", out + "/png/frame-000001.png"}, 2, "is a frame of --png"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--frames", "3"});
    ExpectRefused(Capture(arguments), c.status, c.errorPart, out + "/png", c.arguments[1]);
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"fifo.csv", "link.csv", "png"})) << c.arguments[1];
  }
  EXPECT_EQ(FileContents(music_), music);
  EXPECT_EQ(FileContents(side + "/params"), "\x05\x10");
  close(socket);
}

// The PNG frames never reach an input or another output: a link among the frames is
// replaced, not followed, and an input named like a frame of the folder is a usage error.
TEST_F(KiraCapture, PngFramesNeverReachTheInputsOrTheOtherOutputs) {
  const std::string music = FileContents(music_);
  const std::string frames = folder_ + "/p", trace = folder_ + "/t.csv";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  ASSERT_EQ(symlink(music_.c_str(), (frames + "/frame-000000.png").c_str()), 0);
  ASSERT_EQ(symlink("../t.csv", (frames + "/frame-000001.png").c_str()), 0);
  const ProgramRun run = Capture({"--frames", "3", "--png", frames, "--trace", trace, "-y", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(FileContents(music_), music);
  EXPECT_EQ(FileContents(trace).rfind("frame,", 0), 0u) << "the trace holds something else";
  for (const char* name : {"/frame-000000.png", "/frame-000001.png"}) {
    struct stat status;
    ASSERT_EQ(lstat((frames + name).c_str(), &status), 0) << name;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    EXPECT_EQ(FileContents(frames + name).substr(1, 3), "PNG") << name;
  }

  const std::string inputs = MakeTempFolder() + "/q";
  ASSERT_EQ(mkdir(inputs.c_str(), 0755), 0);
  ASSERT_TRUE(WriteBytes(inputs + "/frame-000000.png", music));
  ASSERT_TRUE(WriteBytes(inputs + "/frame-000001.png", std::string("\x10\x20", 2)));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--music", inputs + "/frame-000000.png"},
        std::vector<std::string>{"--music", music_, "--params", inputs + "/frame-000001.png"}}) {
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--frames", "3", "--png", inputs, "-y"});
    const ProgramRun refused = RunProgram(kCapture, all);
    EXPECT_EQ(refused.status, 2) << refused.errors;
    EXPECT_NE(refused.errors.find("is a frame of --png"), std::string::npos) << refused.errors;
  }
  EXPECT_EQ(FileContents(inputs + "/frame-000000.png"), music);
}

// A FIFO named like a frame is refused before rendering: writing a frame into it would wait
// for a reader for ever (timeout ends the run if it does).
TEST_F(KiraCapture, AFifoNamedLikeAFrameIsRefused) {
  const std::string frames = folder_ + "/p";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((frames + "/frame-000001.png").c_str(), 0644), 0);
  const ProgramRun run =
      RunProgram("/usr/bin/timeout", {"60", kCapture, "--music", music_, "--frames", "3", "--png", frames, "-y"});
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("frame-000001.png in " + frames + " is not a file"), std::string::npos) << run.errors;
}

TEST_F(KiraCapture, AnOutputThatCannotBeReplacedIsFoundBeforeRendering) {
  const std::string out = MakeTempFolder();
  ASSERT_TRUE(WriteBytes(out + "/t.csv", "kept"));
  if (std::system(("chattr +i " + out + "/t.csv 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not possible here";
  }
  const ProgramRun run = Capture({"--frames", "100000", "--trace", out + "/t.csv", "-y"});
  // The file must lose its mark, or the temporary folder cannot be removed.
  EXPECT_EQ(std::system(("chattr -i " + out + "/t.csv").c_str()), 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("--trace " + out + "/t.csv: it is marked immutable"), std::string::npos) << run.errors;
  EXPECT_EQ(FileContents(out + "/t.csv"), "kept");
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"t.csv"});
}

// An append-only folder takes new files but never lets their temporary names go: found
// before rendering, for every output, new or replaced, and nothing is left in it.
TEST_F(KiraCapture, AnAppendOnlyFolderIsFoundBeforeRendering) {
  const std::string out = MakeTempFolder();
  ASSERT_TRUE(WriteBytes(out + "/old.csv", "kept"));
  ASSERT_EQ(mkdir((out + "/png").c_str(), 0755), 0);
  if (std::system(("chattr +a " + out + " " + out + "/png 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +a is not possible here";
  }
  const struct {
    std::vector<std::string> arguments;
    std::string errorPart;
  } cases[] = {
      {{"--trace", out + "/new.csv"}, "--trace " + out + "/new.csv: its folder is marked immutable or append-only"},
      {{"--trace", out + "/old.csv", "-y"}, "--trace " + out + "/old.csv: its folder is marked"},
      {{"--video", out + "/v.mkv"}, "--video " + out + "/v.mkv: its folder is marked"},
      {{"--png", out + "/png"}, "--png " + out + "/png: its folder is marked"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--frames", "100000"});
    const ProgramRun run = Capture(arguments);
    EXPECT_EQ(run.status, 1) << c.arguments[0] << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.errorPart), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"old.csv", "png"}));
    EXPECT_TRUE(FolderEntries(out + "/png").empty());
  }
  EXPECT_EQ(std::system(("chattr -a " + out + " " + out + "/png").c_str()), 0);
  EXPECT_EQ(FileContents(out + "/old.csv"), "kept");
}

// ffmpeg gets its pipe, /dev/null and standard error and nothing else, whatever the other
// outputs are: a FIFO it held open would see no end of file until ffmpeg exits. It starts
// with no signal blocked, so that an interrupt or a closed terminal ends it.
TEST_F(KiraCapture, FfmpegGetsOnlyItsPipeNullAndStandardErrorEvenWhenThatWasClosed) {
  for (const bool fifo : {false, true}) {
    const char* what = fifo ? "trace on a FIFO" : "trace in a file";
    const std::string out = MakeTempFolder();
    const std::string fake = MakeTempFolder();
    ASSERT_EQ(symlink(KIRA_FAKE_ENCODER, (fake + "/ffmpeg").c_str()), 0);
    ProgramLimits limits;
    limits.path = fake;
    const std::string log = fake + "/descriptors";
    const std::string trace = out + "/t.csv";
    pid_t reader = -1;
    if (fifo) {
      ASSERT_EQ(mkfifo(trace.c_str(), 0644), 0);
      reader = ReadFifoInto(trace, fake + "/from-fifo.csv");
    }
    // Standard error closed, as 2>&- does: a file opened later must not become descriptor 2.
    const ProgramRun run = RunProgram(
        "/bin/sh",
        {"-c", "L=$1; shift; exec 2>&-; export KIRA_FAKE_ENCODER_LOG=\"$L\"; exec \"$0\" \"$@\"", kCapture, log,
         "--music", music_, "--frames", "3", "--trace", trace, "--video", out + "/v.mkv"},
        limits);
    ASSERT_EQ(run.status, 0) << what << ": " << run.errors;
    if (fifo) {
      int readerStatus = 0;
      ASSERT_EQ(waitpid(reader, &readerStatus, 0), reader) << what;
    }
    const std::string descriptors = FileContents(log);
    EXPECT_NE(descriptors.find("0 pipe:"), std::string::npos) << what << ": " << descriptors;
    EXPECT_NE(descriptors.find("1 /dev/null"), std::string::npos) << what << ": " << descriptors;
    EXPECT_NE(descriptors.find("2 /dev/null"), std::string::npos) << what << ": " << descriptors;
    // Three descriptors and the line of blocked signals: nothing else.
    EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), '\n'), 4) << what << ": " << descriptors;
    EXPECT_NE(descriptors.find("SigBlk:\t0000000000000000\n"), std::string::npos) << what << ": " << descriptors;
    const std::string written = FileContents(fifo ? fake + "/from-fifo.csv" : trace);
    EXPECT_EQ(written.find("fake encoder"), std::string::npos) << what;
    EXPECT_EQ(ParseTrace(written).rows.size(), 3u) << what;
    EXPECT_EQ(FileContents(out + "/v.mkv"), kFakeMatroska) << what;
  }
}

// An ffmpeg that dies at once (it cannot write its output, say) fails the capture: the
// broken pipe is reported, not a silent death by SIGPIPE, and no file is left.
TEST_F(KiraCapture, AnFfmpegThatExitsAtOnceIsReportedAndLeavesNoFile) {
  const std::string out = MakeTempFolder();
  const std::string fake = MakeTempFolder();
  ASSERT_EQ(symlink(KIRA_FAKE_ENCODER, (fake + "/ffmpeg").c_str()), 0);
  ProgramLimits limits;
  limits.path = fake;
  const ProgramRun run = RunProgram(
      "/bin/sh", {"-c", "KIRA_FAKE_ENCODER_FAIL=1 exec \"$0\" \"$@\"", kCapture, "--music", music_, "--frames", "50",
                  "--trace", out + "/t.csv", "--video", out + "/v.mkv"},
      limits);
  EXPECT_EQ(run.status, 1) << run.errors;
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.errors.size();) {
    const size_t end = run.errors.find('\n', at);
    lines.push_back(run.errors.substr(at, end - at));
    at = end == std::string::npos ? run.errors.size() : end + 1;
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("ffmpeg failed") != std::string::npos; }),
            1)
      << run.errors;
  EXPECT_TRUE(FolderEntries(out).empty()) << FolderEntries(out).front();
}

TEST_F(KiraCapture, RunningOutOfMemoryEndsWithOneLineAndLeavesNoPartialFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit lets through";
#else
  // Runs the capture under a limit of address space; nothing may be left behind whatever happens.
  const auto runUnder = [this](int limitKb) {
    const std::string out = MakeTempFolder();
    const ProgramRun run = RunProgram(
        "/bin/sh", {"-c", "ulimit -v " + std::to_string(limitKb) + "; exec \"$0\" \"$@\"", kCapture, "--music", music_,
                    "--frames", "2", "--trace", out + "/t.csv", "--png", out + "/png", "--png-frames", "1"});
    EXPECT_EQ(FolderEntries(out).size(), run.status == 0 ? 2u : 0u) << limitKb << " kB: " << run.errors;
    return run;
  };
  // The smallest limit the capture completes in, to a few MB, then downward from there until the
  // program cannot even be loaded: each run ends with status 1 and one line, or by a library's
  // abort, or (below all) by the loader; never by a write through an allocation that failed.
  int fits = 400000, failsKb = 20000;
  while (fits - failsKb > 2000) {
    const int middle = (fits + failsKb) / 2;
    (runUnder(middle).status == 0 ? fits : failsKb) = middle;
  }
  int outOfMemory = 0;
  for (int limitKb = fits - 500; limitKb > 20000; limitKb -= 500) {
    const ProgramRun run = runUnder(limitKb);
    const std::string what = std::to_string(limitKb) + " kB: " + run.errors;
    if (run.status == 127) break;  // The loader could not map the program's libraries
    if (run.status == 0) continue;
    EXPECT_TRUE(run.status == 1 || (run.status == -1 && run.signal == SIGABRT)) << what << " (signal " << run.signal << ")";
    if (run.status == 1) {
      ++outOfMemory;
      // Caught at the top, or a write that found no memory: either way one line that says so.
      EXPECT_EQ(run.errors.rfind("kira-capture: ", 0), 0u) << what;
      EXPECT_TRUE(run.errors.find("out of memory") != std::string::npos ||
                  run.errors.find("Cannot allocate memory") != std::string::npos) << what;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << what;
    }
  }
  EXPECT_GT(outOfMemory, 0) << "no limit made the capture run out of memory";
#endif
}

// Runs kira-capture with arguments in a folder reached from top by depth steps, one at a time,
// so that its path may be longer than PATH_MAX; the exit status.
static int RunInDeepFolder(const std::string& top, const std::string& step, int depth,
                           const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(top.c_str()) != 0) _exit(120);
    for (int i = 0; i < depth; ++i) {
      if (mkdir(step.c_str(), 0755) != 0 || chdir(step.c_str()) != 0) _exit(121);
    }
    const int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(kCapture.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kCapture.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(KiraCapture, RelativeOutputsLandWhereTheCaptureStartedEvenInADeepFolder) {
  const std::string top = MakeTempFolder();
  const std::string step(200, 'd');
  constexpr int kDepth = 25;  // 25 * 201 characters: past PATH_MAX (4096)
  ASSERT_EQ(RunInDeepFolder(top, step, kDepth, {"--music", music_, "--frames", "3", "--trace", "t.csv", "--dir", top}),
            0);
  EXPECT_EQ(FolderEntries(top), std::vector<std::string>{step});
  int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < kDepth; ++i) {
    const int inner = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = inner;
  }
  const int trace = openat(folder, "t.csv", O_RDONLY);
  close(folder);
  ASSERT_GE(trace, 0);
  std::string text(1 << 16, '\0');
  const ssize_t got = read(trace, text.data(), text.size());
  close(trace);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_EQ(ParseTrace(text).rows.size(), 3u);
}

// A capture on a terminal 40 columns wide: its arguments, what it wrote there, and how it ended.
struct TerminalRun {
  std::string screen;
  int status = 0;  // As waitpid gives it
};

// Runs kira-capture on a new pseudo-terminal; interruptAfterBar sends Ctrl-C's signal once a bar shows.
static TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, bool interruptAfterBar) {
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 24;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(kCapture.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kCapture.c_str(), argv.data());
    _exit(127);
  }
  TerminalRun run;
  bool interrupted = false;
  char buffer[4096];
  ssize_t got;
  // The terminal reads fail (EIO) once the program has gone and nothing is left to read.
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) {
    run.screen.append(buffer, static_cast<size_t>(got));
    if (interruptAfterBar && !interrupted && run.screen.find(" left") != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
  }
  close(terminal);
  waitpid(pid, &run.status, 0);
  return run;
}

// The lines of a terminal's output as drawn: split at \r and \n, line control removed.
static std::vector<std::string> DrawnLines(std::string screen) {
  for (size_t at; (at = screen.find("\x1b[K")) != std::string::npos;) screen.erase(at, 3);
  std::vector<std::string> lines(1);
  for (const char c : screen) {
    if (c == '\r' || c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

TEST_F(KiraCapture, OnATerminalTheBarFitsItsWidthAndASummaryOrACleanLineEndsIt) {
  const std::string out = MakeTempFolder();
  const TerminalRun done = RunOnTerminal({"--music", music_, "--frames", "120", "--trace", out + "/t.csv"}, false);
  ASSERT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << done.screen;
  const std::vector<std::string> lines = DrawnLines(done.screen);
  bool bar = false;
  for (const std::string& line : lines) {
    if (line.rfind("kira-capture: ", 0) == 0) continue;  // The summary: text, which may wrap
    EXPECT_LT(line.size(), 40u) << line;
    bar = bar || line.find("/2.0 s ") != std::string::npos;  // The simulated time with its total
  }
  EXPECT_TRUE(bar) << done.screen;
  std::string summary;
  for (const std::string& line : lines) summary = line.empty() ? summary : line;
  EXPECT_EQ(summary.rfind("kira-capture: 120 frames, 2.0 s of the show in ", 0), 0u) << done.screen;
  EXPECT_NE(summary.find(out + "/t.csv ("), std::string::npos) << summary;

  // Ctrl-C: the bar's line is cleared, nothing is written after it, and no file is left.
  const TerminalRun stopped =
      RunOnTerminal({"--music", music_, "--frames", "100000", "--trace", out + "/stopped.csv"}, true);
  EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGINT) << stopped.screen;
  const size_t end = stopped.screen.size();
  ASSERT_GE(end, 4u);
  EXPECT_EQ(stopped.screen.substr(end - 4), "\r\x1b[K") << stopped.screen;
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"t.csv"});
}

// Music files that are not what they seem: a file of one sample (looped from memory, not
// by a seek back for every sample), the music followed by 10 GB of zeros (a sparse file;
// not scanned, and the same show as the music alone) and a chained file whose links have
// different rates. Each capture finishes; timeout ends one that would crawl or hang.
TEST_F(KiraCapture, MusicFilesThatAreNotWhatTheySeemPlayAtTheNormalPace) {
  const std::string one = folder_ + "/one.ogg", padded = folder_ + "/padded.ogg", chained = folder_ + "/chained.ogg";
  ASSERT_TRUE(WriteOggVorbis(one, 44100, 1, {0.5f}));
  ASSERT_TRUE(WriteBytes(padded, FileContents(music_)));
  ASSERT_EQ(truncate(padded.c_str(), static_cast<off_t>(int64_t{10} << 30)), 0);
  ASSERT_TRUE(WriteChainedOggVorbis(chained, {8000, 44100},
                                    {SineFrames(8000, 1, 8000, 258.4, 0.2, {0}), SineFrames(44100, 1, 44100, 258.4, 0.2, {0})}));
  const std::string plain = folder_ + "/plain.csv";
  ASSERT_EQ(Capture({"--seconds", "60", "--trace", plain}).status, 0);

  // The one-sample file plays 200 s at 5 fps: few frames, 8.8 million samples, which a
  // seek per sample would take minutes over.
  const struct {
    std::string music;
    const char* seconds;
    const char* fps;
    size_t frames;
  } cases[] = {{one, "200", "5", 1000}, {padded, "60", "60", 3600}, {chained, "60", "60", 3600}};
  for (const auto& [music, seconds, fps, frames] : cases) {
    const std::string trace = music + ".csv";
    const ProgramRun run = RunProgram(
        "/usr/bin/timeout", {"60", kCapture, "--music", music, "--seconds", seconds, "--fps", fps, "--trace", trace});
    ASSERT_EQ(run.status, 0) << music << ": " << run.errors;
    EXPECT_EQ(ParseTrace(FileContents(trace)).rows.size(), frames) << music;
    if (music == padded) {
      EXPECT_EQ(FileContents(trace), FileContents(plain)) << "the zeros after the music change the show";
    }
  }
}
