// kira-capture as a user runs it: arguments, outputs, keys, the dialog options, the
// end of the show, determinism and failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "run_program.h"
#include "trace_table.h"

static const std::string kCapture = KIRA_CAPTURE;  // The program under test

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

TEST_F(KiraCapture, BadArgumentsAndUnusableOutputsStopBeforeRenderingWithOneLine) {
  const std::string out = MakeTempFolder();
  const struct {
    std::vector<std::string> arguments;
    std::string path;  // PATH for the run; empty: the usual
    const char* errorPart;
  } cases[] = {
      {{"--fps", "0"}, "", "--fps"},
      {{"--frames"}, "", "--frames needs a value"},
      {{"--video", out + "/show.avi"}, "", "must end in .mp4 or .mkv"},
      {{"--video", out + "/show.mp4"}, "/nonexistent", "ffmpeg"},
      {{"--music", out + "/missing.ogg", "--trace", out + "/t.csv"}, "", "--music: cannot read"},
      {{"--params", out + "/missing.txt"}, "", "--params: cannot read"},
      {{"--trace", out + "/no/such/folder/t.csv"}, "", "cannot write"},
      {{"--trace", out}, "", "it is a folder"},
      {{"--png", out + "/no/such/folder"}, "", "cannot create the PNG folder"},
      {{"--dir", out + "/missing", "--trace", out + "/t.csv"}, "", "--dir: cannot change to"},
  };
  for (const auto& c : cases) {
    ProgramLimits limits;
    limits.path = c.path;
    const ProgramRun run = RunProgram(kCapture, c.arguments, limits);
    const std::string what = c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.errors.rfind("kira-capture: ", 0), 0u) << what << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.errorPart), std::string::npos) << what << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << what << ": " << run.errors;
    EXPECT_TRUE(FolderEntries(out).empty()) << what << " left " << FolderEntries(out).front();
  }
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
  for (const char* option : {"--dir", "--music", "--params", "--fps", "--frames", "--seconds", "--loop", "--overlay",
                             "--no-sound", "--windowed", "--keys", "--video", "--png", "--png-frames", "--trace", "--quiet"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
  }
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
      RunProgram(kCapture, {"--dir", show, "--params", folder_ + "/params", "--frames", "1", "--trace", trace});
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
  ASSERT_EQ(Capture({"--fps", "1", "--loop", "--frames", "255", "--trace", trace}).status, 0);
  const TraceTable looped = ParseTrace(FileContents(trace));
  ASSERT_EQ(looped.rows.size(), 255u);
  EXPECT_EQ(looped.Number(252, "frame"), 252);
  EXPECT_EQ(looped.Number(252, "elapsed_ms"), 0);
  EXPECT_EQ(looped.Number(254, "elapsed_ms"), 2000);

  // Escape among the keys ends the show by its Escape exit.
  ASSERT_EQ(Capture({"--frames", "100", "--keys", "4:Escape", "--trace", trace}).status, 0);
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

TEST_F(KiraCapture, AFailedWriteStopsTheCaptureWithStatusTwoAndLeavesNothing) {
  const std::string out = MakeTempFolder();
  ProgramLimits limits;
  limits.fileSizeLimit = 64 * 1024;  // The trace of 3000 frames outgrows this
  const ProgramRun run = Capture({"--frames", "3000", "--trace", out + "/trace.csv"}, limits);
  EXPECT_EQ(run.status, 2);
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

TEST_F(KiraCapture, AnInterruptedCaptureLeavesNoFileBehind) {
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string out = MakeTempFolder();
    const std::vector<std::string> arguments = {kCapture, "--music", music_, "--frames", "100000", "--trace",
                                                out + "/trace.csv", "--video", out + "/show.mp4"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execv(kCapture.c_str(), argv.data());
      _exit(127);
    }
    // Waits until the capture has begun writing its files, then interrupts it.
    for (int i = 0; i < 100 && FolderEntries(out).size() < 2; ++i) usleep(50000);
    usleep(300000);
    ASSERT_EQ(FolderEntries(out).size(), 2u);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
    usleep(200000);  // ffmpeg, killed too, has let go of its file
    EXPECT_TRUE(FolderEntries(out).empty()) << "signal " << signal << " left " << FolderEntries(out).front();
  }
}

// Writes bytes to a file; false when it cannot.
static bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TEST_F(KiraCapture, MusicThatCannotBePlayedGivesASilentShowInSceneZero) {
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
    const ProgramRun run = RunProgram(kCapture, {"--dir", show, "--seconds", "2", "--trace", trace});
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
    const ProgramRun run = RunProgram(kCapture, {"--dir", show, "--frames", "3", "--trace", trace});
    ASSERT_EQ(std::rename((show + "/qx-kirara.ogg").c_str(), music_.c_str()), 0);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
    const TraceTable table = ParseTrace(FileContents(trace));
    ASSERT_EQ(table.rows.size(), 3u) << c.name;
    EXPECT_EQ(table.Number(0, "pulse_gain"), c.gain) << c.name;
    EXPECT_NEAR(table.Number(0, "colour_period"), c.periodSteps * M_PI, 1e-9) << c.name;
  }
}
