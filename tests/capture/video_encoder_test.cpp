#include "capture/video_encoder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "tests/capture/fake_video.h"

// True when needle appears in arguments as consecutive entries.
static bool HasSequence(const std::vector<std::string>& arguments, const std::vector<std::string>& needle) {
  // The entries have to be adjacent, because an ffmpeg option takes the entry after it as its
  // value.
  return std::search(arguments.begin(), arguments.end(), needle.begin(), needle.end()) != arguments.end();
}

TEST(VideoEncoderArguments, RawBgr0FramesOnStandardInputAndTheLoopedMusic) {
  VideoSettings settings;
  settings.outputPath = "/out/.show.partial-1.mp4";
  settings.container = "mp4";
  settings.fps = 30;
  settings.musicPath = "/music/qx-kirara.ogg";
  const std::vector<std::string> args = VideoEncoderArguments(settings);
  EXPECT_EQ(args.front(), "ffmpeg");
  EXPECT_EQ(args.back(), "file:/out/.show.partial-1.mp4");  // Never read as a protocol or an option
  // Each group is searched for separately, so the order of the groups is left open. The music
  // repeats without end (-stream_loop -1), which is why -shortest is needed to stop the output
  // with the video.
  for (const std::vector<std::string>& part : std::vector<std::vector<std::string>>{
           {"-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", "1024x768", "-framerate", "30", "-i", "pipe:0"},
           {"-stream_loop", "-1", "-i", "file:/music/qx-kirara.ogg"},
           {"-map", "0:v:0", "-map", "1:a:0"},
           {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20"},
           {"-movflags", "+faststart"},
           {"-shortest"},
           {"-f", "mp4"}}) {
    EXPECT_TRUE(HasSequence(args, part)) << "missing " << part.front() << " ...";
  }
}

// What video sites ask for: High profile 4:2:0 in BT.709, a closed GOP of half a second
// (rounded up) with two B-frames and no extra keyframes, a constant rate, AAC-LC stereo at 48 kHz.
TEST(VideoEncoderArguments, UploadReadyByDefault) {
  for (const auto& [fps, group] : {std::pair<int, const char*>{60, "30"}, {25, "13"}, {1, "1"}}) {
    VideoSettings settings;
    settings.outputPath = "/out/show.mp4";
    settings.container = "mp4";
    settings.fps = fps;
    settings.width = 1920;
    settings.height = 1080;
    const std::vector<std::string> args = VideoEncoderArguments(settings);
    for (const std::vector<std::string>& part : std::vector<std::vector<std::string>>{
             {"-video_size", "1920x1080"},
             {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"},
             {"-profile:v", "high", "-pix_fmt", "yuv420p"},
             {"-g", group, "-keyint_min", group, "-sc_threshold", "0", "-flags", "+cgop", "-bf", "2"},
             {"-fps_mode", "cfr", "-r", std::to_string(fps)},
             {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"},
             {"-c:a", "aac", "-profile:a", "aac_low", "-b:a", "384k", "-ar", "48000", "-ac", "2"},
             {"-movflags", "+faststart"}}) {
      EXPECT_TRUE(HasSequence(args, part)) << fps << " fps: missing " << part.front() << " " << part[1];
    }
  }
}

TEST(VideoEncoderArguments, SilentTrackWithoutMusicAndMatroskaByExtension) {
  VideoSettings settings;
  settings.outputPath = "/out/show.mkv";
  settings.container = VideoContainerFor(settings.outputPath);
  const std::vector<std::string> args = VideoEncoderArguments(settings);
  EXPECT_TRUE(HasSequence(args, {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000"}));
  EXPECT_TRUE(HasSequence(args, {"-f", "matroska"}));
  EXPECT_FALSE(HasSequence(args, {"-stream_loop"}));
}

TEST(VideoEncoderArguments, QualityPresetAndAStreamOnStandardOutput) {
  VideoSettings settings;
  // The number 5 does not appear in the arguments: ffmpeg is told to write to pipe:1, its own
  // standard output.
  settings.outputDescriptor = 5;
  settings.container = "mp4";
  // Zero is a real quality and has to reach -crf; it must not be taken for an unset value.
  settings.quality = 0;
  settings.preset = "slow";
  const std::vector<std::string> args = VideoEncoderArguments(settings);
  EXPECT_TRUE(HasSequence(args, {"-preset", "slow", "-crf", "0"}));
  // A stream cannot be gone back over to write the index first.
  EXPECT_TRUE(HasSequence(args, {"-movflags", "+frag_keyframe+empty_moov", "-f", "mp4", "pipe:1"}));
}

// More than 8 channels are mixed down; the sound is cut at the planned length, rounded up so
// that the last frame stays.
TEST(VideoEncoderArguments, ManyChannelsAreMixedDownAndTheSoundEndsWithTheFrames) {
  const std::string nine = "c0+c1+c2+c3+c4+c5+c6+c7+c8";
  const struct {
    int channels;
    int64_t frames;
    int fps;
    std::string filter;  // After -af; empty: none
    std::string length;  // After -t; empty: none
  } cases[] = {{8, 0, 60, "", ""},
               {9, 121, 60, "pan=stereo|c0<" + nine + "|c1<" + nine, "2.016667"},
               {2, 3, 7, "", "0.428572"}};
  for (const auto& c : cases) {
    VideoSettings settings;
    settings.outputPath = "/out/show.mp4";
    settings.container = "mp4";
    settings.musicPath = "/music/many.ogg";
    settings.musicChannels = c.channels;
    settings.frames = c.frames;
    settings.fps = c.fps;
    const std::vector<std::string> args = VideoEncoderArguments(settings);
    EXPECT_EQ(HasSequence(args, {"-af"}), !c.filter.empty()) << c.channels;
    EXPECT_EQ(HasSequence(args, {"-t"}), !c.length.empty()) << c.frames;
    if (!c.filter.empty()) {
      EXPECT_TRUE(HasSequence(args, {"-af", c.filter})) << c.channels;
    }
    if (!c.length.empty()) {
      EXPECT_TRUE(HasSequence(args, {"-t", c.length})) << c.frames;
    }
  }
}

TEST(VideoContainerFor, Mp4AndMkvOnly) {
  const struct {
    const char* path;
    const char* container;
  } cases[] = {{"a.mp4", "mp4"}, {"/x/A.MP4", "mp4"}, {"b.mkv", "matroska"}, {"c.avi", ""}, {"mp4", ""}, {"d.mp4/e", ""}};
  // The case of the extension does not matter, but there has to be one: "mp4" has no dot, and in
  // "d.mp4/e" the dot belongs to the folder.
  for (const auto& c : cases) EXPECT_EQ(VideoContainerFor(c.path), c.container) << c.path;
}

TEST(FindProgram, SearchesThePath) {
  EXPECT_FALSE(FindProgram("sh").empty());
  EXPECT_TRUE(FindProgram("no-such-program-for-kira").empty());
  // A name with a slash is a path already and comes back unchanged.
  EXPECT_EQ(FindProgram("/bin/sh"), "/bin/sh");
}

// Starts program in place of ffmpeg on a fresh pending video.
static VideoEncoder StartInstead(const std::string& program, std::string& finalPath) {
  VideoEncoder encoder;
  finalPath = MakeTempFolder() + "/show.mp4";
  std::string error;
  EXPECT_TRUE(PrepareFile(finalPath, encoder.file, error)) << error;
  VideoSettings settings;
  // The encoder gets the temporary name, while its errors are expected to speak of the final one.
  settings.outputPath = encoder.file.tempPath;
  settings.container = "mp4";
  EXPECT_TRUE(StartVideoEncoder(encoder, program, settings, error)) << error;
  // The child may still be running or may have exited already; the caller has to end the encoder
  // to collect it.
  return encoder;
}

// The encoder fails whether it has already exited when the frame is written (the write fails)
// or only later (the end finds its exit status); either way the end reports it. For the
// first, the test waits until the encoder has exited, leaving it to be reaped.
TEST(VideoEncoder, AnEncoderThatFailsLeavesNoVideo) {
  // Without this, writing to a pipe whose reader has gone would kill the test process; now the
  // write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);
  for (const bool exitedFirst : {false, true}) {
    const char* what = exitedFirst ? "exited before the write" : "at once";
    std::string finalPath, error;
    VideoEncoder failing = StartInstead("/bin/false", finalPath);
    const std::string temporary = failing.file.tempPath;
    if (exitedFirst) {
      siginfo_t exited{};
      // WNOWAIT reports the exit but leaves the child to be waited for, so FinishVideoEncoder can
      // still obtain its exit status.
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(failing.pid), &exited, WEXITED | WNOWAIT), 0) << what;
      ASSERT_EQ(exited.si_code, CLD_EXITED) << what;
    }
    const Pixel pixel = 0;
    const bool written = WriteVideoFrame(failing, &pixel, 1, 1, error);
    // In the other round the single pixel may reach the pipe before the child exits, so either
    // result of the write is allowed.
    if (exitedFirst) {
      EXPECT_FALSE(written) << what;
    }
    // Cleared so that the message found below must come from the end and not from the failed
    // write.
    error.clear();
    EXPECT_FALSE(FinishVideoEncoder(failing, error)) << what;
    EXPECT_NE(error.find("writing " + finalPath + " failed: ffmpeg failed with exit status 1"), std::string::npos)
        << what << ": " << error;
    // Once finished, the encoder takes no more frames.
    EXPECT_FALSE(WriteVideoFrame(failing, &pixel, 1, 1, error)) << what;
    EXPECT_NE(access(finalPath.c_str(), F_OK), 0);
    EXPECT_NE(access(temporary.c_str(), F_OK), 0);
  }
}

// ffmpeg ends with status 0 after a full disk stopped it writing the index: what it leaves is
// told from a whole file by the container's own sizes.
TEST(UnfinishedVideo, OnlyAWholeContainerPasses) {
  const std::string mp4 = kFakeMp4, mkv = kFakeMatroska;
  // Overwrites the four size bytes of a box with zeros, which in MP4 means that it runs to the end
  // of the file. The length is passed explicitly because a C string would end at the first zero.
  const std::string openMdat = mp4.substr(0, 24) + std::string("\0\0\0\0", 4) + mp4.substr(28);
  // Replaces the one-byte size at offset 20 with the eight-byte form that Matroska reserves for an
  // unknown size.
  const std::string unknownSegment = mkv.substr(0, 20) + "\x01\xff\xff\xff\xff\xff\xff\xff" + mkv.substr(21);
  struct Case {
    std::string bytes, container, problem;  // problem empty: whole
  } cases[] = {
      {mp4, "mp4", ""},
      {mkv, "matroska", ""},
      {mp4.substr(0, mp4.size() - 1), "mp4", "do not add up"},
      {mp4 + "x", "mp4", "header"},
      {mp4.substr(0, 16) + mp4.substr(24), "mp4", "no index"},
      {openMdat, "mp4", "left open"},
      {"video\n", "mp4", "header"},
      {"", "mp4", "empty"},
      {mkv.substr(0, mkv.size() - 1), "matroska", "shorter"},
      {mkv + "x", "matroska", "does not end"},
      {unknownSegment, "matroska", "never written"},
      {mp4, "matroska", "does not start"},
  };
  const std::string folder = MakeTempFolder();
  for (const Case& c : cases) {
    const std::string path = folder + "/v";
    // The same path serves all cases; "wb" empties it first, so a short case keeps no bytes of a
    // longer one before it.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
    // Closing flushes the bytes, which must be in the file before it is examined.
    std::fclose(file);
    const std::string problem = UnfinishedVideo(path, c.container);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.container << " of " << c.bytes.size() << " bytes";
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.container << " of " << c.bytes.size() << ": " << problem;
    }
  }
}

// The same end as a whole: an ffmpeg that exits 0 without a whole file leaves nothing.
TEST(VideoEncoder, AnEncoderThatSucceedsWithoutAWholeFileLeavesNoVideo) {
  std::string finalPath, error;
  // The program exits with status 0 and writes nothing, so the temporary file made by PrepareFile
  // is still empty at the end.
  VideoEncoder empty = StartInstead("/bin/true", finalPath);
  const std::string temporary = empty.file.tempPath;
  EXPECT_FALSE(FinishVideoEncoder(empty, error));
  EXPECT_NE(error.find("writing " + finalPath + " failed: ffmpeg did not finish it (it is empty)"), std::string::npos)
      << error;
  EXPECT_NE(access(finalPath.c_str(), F_OK), 0);
  EXPECT_NE(access(temporary.c_str(), F_OK), 0);
}

TEST(VideoEncoder, AnEncoderThatStopsReadingFailsTheNextFrame) {
  signal(SIGPIPE, SIG_IGN);
  std::string finalPath, error;
  VideoEncoder stopped = StartInstead("/bin/true", finalPath);
  // At four bytes a pixel, a 1024x768 frame is 3,145,728 bytes, far more than a pipe holds by
  // default, so it cannot be written in full once nobody reads.
  const std::vector<Pixel> frame(kFramePixels, 0);
  bool written = true;
  for (int i = 0; i < 4 && written; ++i) written = WriteVideoFrame(stopped, frame.data(), kFrameWidth, kFrameHeight, error);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("writing " + finalPath + " failed"), std::string::npos) << error;
  EXPECT_NE(access(finalPath.c_str(), F_OK), 0);
  // The failed write has already ended the encoder, so no child is left to wait for and
  // FinishVideoEncoder is not called.
  EXPECT_EQ(stopped.pid, -1);
}
