/*
 * Checks how kira-capture's command line becomes options or a one-line error, and how those
 * options then settle a capture's length, key presses and chosen frames. Most tests hand their
 * arguments to Parse, which adds a trace output where none is asked for and passes them to
 * ParseExactly; tests about missing outputs or help call ParseExactly directly. Tables of cases
 * carry the rules and limits, with Joined naming the failing row. The list, frame count and help
 * text functions are also called on their own, and no state passes from one test to another.
 */
#include "capture/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Parses a command line given without the program name, as it stands.
static CaptureParse ParseExactly(std::vector<const char*> args) {
  // The parser takes its arguments as main does, with the program's name at index 0. The vector is
  // a copy, so the caller's table row stays as it was.
  args.insert(args.begin(), "kira-capture");
  return ParseCaptureOptions(static_cast<int>(args.size()), args.data());
}

// True when args ask for an output.
static bool HasOutput(const std::vector<const char*>& args) {
  // Compares text only, without knowing which arguments are values or follow "--". So {"--",
  // "--trace", "t.csv"} counts as asking for an output and gets no extra trace.
  for (const std::string arg : args) {
    for (const std::string output : {"--trace", "--video", "--png", "--video-dir"}) {
      // Either the whole argument or the name up to "=" must match, so "--trace=" counts but
      // "--png-frames" is not mistaken for "--png".
      if (arg == output || arg.rfind(output + "=", 0) == 0) return true;
    }
  }
  return false;
}

// Parses a command line given without the program name, with a trace when it asks for no output.
static CaptureParse Parse(std::vector<const char*> args) {
  // The trace goes in front because the end of a row can matter: {"--fps"} must stay last to lack
  // its value, and anything added after a "--" would no longer be read as an option.
  if (!HasOutput(args)) args.insert(args.begin(), {"--trace", "t.csv"});
  return ParseExactly(args);
}

static std::string Joined(const std::vector<const char*>& args) {
  std::string text;
  for (const char* arg : args) text += std::string(text.empty() ? "" : " ") + arg;
  return text;
}

TEST(ParseCaptureOptions, DefaultsWithOnlyAnOutput) {
  const CaptureParse parse = Parse({});
  ASSERT_EQ(parse.error, "");
  EXPECT_EQ(parse.options.fps, 60);
  // Zero means no length was asked for, not an empty capture: CapturedFrames gives 15002 for these
  // same defaults.
  EXPECT_EQ(parse.options.frames, 0);
  EXPECT_FALSE(parse.options.loop || parse.options.overlay || parse.options.noSound || parse.options.windowed ||
               parse.options.overwrite || parse.options.allowSilence);
  EXPECT_EQ(parse.options.videoQuality, 20);
  EXPECT_EQ(parse.options.videoPreset, "veryfast");
  EXPECT_TRUE(parse.options.video.empty() && parse.options.png.empty());
}

TEST(ParseCaptureOptions, NoOutputIsAUsageError) {
  // ParseExactly is needed here, as Parse would supply the missing output to the first two rows.
  // In the last row "--trace" follows "--", so it is a plain argument and not an output.
  for (const std::vector<const char*>& args : {std::vector<const char*>{}, {"--frames", "5"}, {"--", "--trace"}}) {
    EXPECT_NE(ParseExactly(args).error, "") << Joined(args);
  }
  EXPECT_NE(ParseExactly({}).error.find("nothing to write"), std::string::npos);
}

TEST(ParseCaptureOptions, ReadsEveryOption) {
  // Mixes the two ways to give a value, "--fps=30" and "--frames 90", and ends with a "--" that
  // has nothing after it, which is no error. --loop is accepted only because --frames gives a
  // length.
  const CaptureParse parse =
      Parse({"--dir", "show", "--music", "m.ogg", "--params", "p.txt", "--fps=30", "--frames", "90", "--loop", "--overlay",
             "--no-sound", "--windowed", "--keys", "3:K", "--video", "v.mkv", "--png", "frames", "--png-frames", "1,5-7",
             "--trace", "t.csv", "--quiet", "-y", "--allow-silence", "--crf=0", "--preset", "slow", "--"});
  ASSERT_EQ(parse.error, "");
  const CaptureOptions& o = parse.options;
  EXPECT_EQ(o.dir, "show");
  EXPECT_EQ(o.music, "m.ogg");
  EXPECT_EQ(o.params, "p.txt");
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.frames, 90);
  EXPECT_TRUE(o.loop && o.overlay && o.noSound && o.windowed && o.quiet);
  ASSERT_EQ(o.keys.size(), 1u);
  EXPECT_EQ(o.keys[0].frame, 3);
  // A letter key's code is that of its capital letter in ASCII, so K is 75.
  EXPECT_EQ(o.keys[0].code, 75);
  EXPECT_EQ(o.video, "v.mkv");
  EXPECT_EQ(o.png, "frames");
  // "1,5-7" makes two ranges, not four frames; the second keeps both its ends, 5 and 7.
  ASSERT_EQ(o.pngFrames.size(), 2u);
  EXPECT_EQ(o.pngFrames[1].first, 5);
  EXPECT_EQ(o.pngFrames[1].last, 7);
  EXPECT_EQ(o.trace, "t.csv");
  EXPECT_TRUE(o.overwrite && o.allowSilence);
  // Zero is a real quality, so it must not be taken for "not given" and replaced by the default of
  // 20.
  EXPECT_EQ(o.videoQuality, 0);
  EXPECT_EQ(o.videoPreset, "slow");
  EXPECT_TRUE(Parse({"--overwrite"}).options.overwrite);
}

// Seconds become frames only once the whole line is read, since --fps may come later. Any part of
// a frame counts as one: 0.001 s at 60 fps is 0.06 frames, so 1. The last three rows land exactly
// on the limit of 1000000000, as 999999.999999 s at 1000 fps is 999999999.999 frames before
// rounding.
TEST(ParseCaptureOptions, SecondsRoundUpToWholeFramesAtTheFrameRate) {
  const struct {
    std::vector<const char*> args;
    int64_t frames;
  } cases[] = {
      {{"--seconds", "10"}, 600},
      {{"--seconds", "2.5", "--fps", "30"}, 75},
      {{"--fps", "30", "--seconds", "2.5"}, 75},  // Order does not matter
      {{"--seconds", "0.001"}, 1},
      {{"--seconds", "1.01", "--fps", "50"}, 51},  // 50.5 frames: the half frame counts
      {{"--seconds", ".5"}, 30},
      {{"--seconds", "5."}, 300},
      {{"--seconds", "1000000000", "--fps", "1"}, 1000000000},
      {{"--seconds", "999999.999999", "--fps", "1000"}, 1000000000},
      {{"--seconds", "1000000", "--fps", "1000"}, 1000000000},
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    EXPECT_EQ(parse.error, "") << Joined(c.args);
    EXPECT_EQ(parse.options.frames, c.frames) << Joined(c.args);
  }
}

// Each row must fail for its own reason, which is why Parse adds a trace: {"--png-frames", "1"}
// would otherwise lack an output too. Limits are tried just past their edge, such as 1001 fps,
// quality 52 or a width of 8193. Seven decimals of a second are refused, where the table above
// accepts six. Frames count from 0, so --frames 5 ends at frame 4 and "100-200" selects nothing.
TEST(ParseCaptureOptions, RejectsBadArgumentsWithOneClearLine) {
  const struct {
    std::vector<const char*> args;
    // A piece the error must contain. Rows with just an option's name check that the error names
    // it and leave the wording free.
    const char* errorPart;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option"},
      {{"video.mp4"}, "unexpected argument \"video.mp4\""},
      {{"--", "--trace", "t.csv"}, "unexpected argument \"--trace\""},
      {{"--fps"}, "--fps needs a value"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "1001"}, "from 1 to 1000"},
      {{"--fps", "60x"}, "--fps"},
      {{"--fps", "-5"}, "--fps"},
      {{"--fps", "99999999999999999999"}, "--fps"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "1000000001"}, "--frames"},
      {{"--frames", "10", "--seconds", "1"}, "cannot be given together"},
      {{"--seconds", "0"}, "--seconds"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--seconds", "1e3"}, "--seconds"},
      {{"--seconds", "."}, "--seconds"},
      {{"--seconds", "1.0000001"}, "--seconds"},
      {{"--seconds", "2000000", "--fps", "1000"}, "more than 1000000000 frames"},
      {{"--seconds", "999999999", "--fps", "1000"}, "\"999999999\" at 1000 fps is more than 1000000000 frames"},
      {{"--seconds", "99999999999999999999999"}, "more than 1000000000 frames"},
      {{"--seconds", "5..0"}, "not a positive number"},
      {{"--crf", "20"}, "--crf needs --video"},
      {{"--preset", "fast"}, "--preset needs --video"},
      {{"--video", "v.mp4", "--crf", "52"}, "from 0 to 51"},
      {{"--video", "v.mp4", "--crf", "-1"}, "--crf"},
      {{"--video", "v.mp4", "--crf", "20.5"}, "--crf"},
      {{"--video", "v.mp4", "--preset", "turbo"}, "\"turbo\" is not one of ultrafast"},
      {{"--png", "d", "--png-frames", "100-200", "--frames", "5"}, "frames 0 to 4, so \"100-200\" writes no frame"},
      {{"--png", "d", "--png-frames", "15002"}, "writes no frame"},  // The show ends after 15002 frames
      {{"--loop"}, "--loop needs --frames or --seconds"},
      {{"--trace", "a", "--trace", "b"}, "--trace is given twice"},
      {{"--trace="}, "not empty"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"-y", "-y"}, "--overwrite is given twice"},
      {{"--png-frames", "1"}, "--png-frames needs --png"},
      {{"--png", "d", "--png-frames", "7-3"}, "ends before it starts"},
      {{"--png", "d", "--png-frames", "1,,2"}, "--png-frames"},
      {{"--png", "d", "--png-frames", "a-b"}, "--png-frames"},
      {{"--keys", "12"}, "is not FRAME:KEY"},
      {{"--keys", "x:K"}, "frame number"},
      {{"--keys", "1:Q"}, "\"Q\" is not Escape, K, R, T or a decimal key code"},
      {{"--keys", "1:"}, "--keys"},
      {{"--keys", "1:K,"}, "--keys"},
      {{"--keys", "1:99999999999"}, "--keys"},
      {{"--size", "1080p"}, "--size needs --video or --png"},
      {{"--png", "d", "--integer-scale"}, "--integer-scale needs --size"},
      {{"--png", "d", "--size", "720p"}, "\"720p\" is not WIDTHxHEIGHT (each 1 to 8192) or one of 1080p, 1440p, 2160p"},
      {{"--png", "d", "--size", "1920x"}, "--size"},
      {{"--png", "d", "--size", "x1080"}, "--size"},
      {{"--png", "d", "--size", "0x1080"}, "--size"},
      {{"--png", "d", "--size", "8193x100"}, "--size"},
      {{"--png", "d", "--size", "19201080"}, "--size"},
      {{"--video", "v.mp4", "--size", "1921x1080"}, "must be even"},
      {{"--video-dir", "out"}, "--video-dir needs music files"},
      {{"--video-dir", "out", "--video", "v.mp4", "a.ogg"}, "--video cannot be given with --video-dir"},
      {{"--video-dir", "out", "--music", "m.ogg", "a.ogg"}, "--music cannot be given with --video-dir"},
      {{"--video-dir", "out", "-j", "0", "a.ogg"}, "-j: \"0\" is not a whole number from 1 to 64"},
      {{"--video-dir", "out", "-j65", "a.ogg"}, "-j"},
      {{"--video-dir", "out", "-j", "a.ogg"}, "-j"},
      {{"-j", "2"}, "-j needs --video-dir"},
      {{"--png", "d", "a.ogg"}, "unexpected argument \"a.ogg\": kira-capture takes music files only with --video-dir"},
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    // An accepted command line fails here as well, because an empty error contains none of the
    // pieces.
    EXPECT_NE(parse.error.find(c.errorPart), std::string::npos)
        << Joined(c.args) << "\n  expected an error with: " << c.errorPart << "\n  got: " << parse.error;
    EXPECT_EQ(parse.error.find('\n'), std::string::npos) << Joined(c.args);
  }
}

// Without --size the output is 1024 by 768. Names and the "x" between the numbers are read in
// either case, and "1x8192" tries both ends of the allowed range at once.
TEST(ParseCaptureOptions, SizesByNameOrWidthAndHeight) {
  const struct {
    std::vector<const char*> args;
    int width, height;
    bool integer;
  } cases[] = {
      {{"--png", "d"}, 1024, 768, false},
      {{"--video", "v.mp4", "--size", "1080p"}, 1920, 1080, false},
      {{"--video", "v.mp4", "--size=1440P"}, 2560, 1440, false},
      {{"--video", "v.mp4", "--size", "2160p", "--integer-scale"}, 3840, 2160, true},
      {{"--png", "d", "--size", "1x8192"}, 1, 8192, false},  // Odd sizes are for PNG frames only
      {{"--png", "d", "--size", "1280X1024"}, 1280, 1024, false},
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    ASSERT_EQ(parse.error, "") << Joined(c.args);
    EXPECT_EQ(parse.options.outputWidth, c.width) << Joined(c.args);
    EXPECT_EQ(parse.options.outputHeight, c.height) << Joined(c.args);
    EXPECT_EQ(parse.options.integerScale, c.integer) << Joined(c.args);
  }
}

TEST(ParseCaptureOptions, HelpStopsParsingAndNeedsNothingElse) {
  EXPECT_TRUE(ParseExactly({"--help"}).options.help);
  EXPECT_TRUE(ParseExactly({"-h"}).options.help);
  // --loop without a length is an error by itself, as the table of bad arguments shows, so an
  // empty error here proves that help skips the checks between options.
  const CaptureParse withLoop = ParseExactly({"--loop", "--help"});
  EXPECT_EQ(withLoop.error, "");
  EXPECT_TRUE(withLoop.options.help);
  EXPECT_NE(std::string(CaptureUsage()).find("--png-frames"), std::string::npos);
  const CaptureParse version = ParseExactly({"--loop", "--version"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version);
  // Asking for the version does not excuse a malformed flag: it takes no value, as with --quiet.
  EXPECT_NE(ParseExactly({"--version=1"}).error, "");
}

TEST(CaptureUsage, FitsEightyColumnsInPlainWords) {
  const std::string usage = CaptureUsage();
  size_t start = 0, line = 1;
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    // The text must end with a line break. This has to stop the test, not just note a failure:
    // with npos as the end, end + 1 wraps to 0 and the loop would start over forever.
    ASSERT_NE(end, std::string::npos);
    // The length leaves out the line break, so 79 characters keep the last of eighty columns free.
    EXPECT_LE(end - start, 79u) << "line " << line << ": " << usage.substr(start, end - start);
    start = end + 1;
    ++line;
  }
  for (const char* words : {"drain", "--overwrite", "--allow-silence", "--crf", "--preset", "Exit status"}) {
    // One comparison serves both cases: "drain" must be absent, where both sides are true, and the
    // other words must be present, where both are false.
    EXPECT_EQ(usage.find(words) == std::string::npos, std::string(words) == "drain") << words;
  }
}

TEST(ParseKeyList, NamesCodesAndTheOrderWithinAFrame) {
  std::vector<CaptureKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyList("9:escape,2:R,2:T,0:k,2:Escape,5:65", keys, error)) << error;
  // Sorted by frame, while keys of one frame keep the order they were written in: frame 2 gives R,
  // T, Escape as 82, 84, 27, where sorting by code would put 27 first. Names are read in either
  // case, and "5:65" gives its code directly.
  const std::vector<std::pair<int64_t, int>> expected = {{0, 75}, {2, 82}, {2, 84}, {2, 27}, {5, 65}, {9, 27}};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].frame, expected[i].first) << "entry " << i;
    EXPECT_EQ(keys[i].code, expected[i].second) << "entry " << i;
  }
}

TEST(FrameSelected, AllListsAndRanges) {
  std::vector<FrameRange> ranges;
  std::string error;
  ASSERT_TRUE(ParseFrameList("all", ranges, error));
  EXPECT_TRUE(FrameSelected(ranges, 0));
  EXPECT_TRUE(FrameSelected(ranges, 123456));
  // Reuses the vector that held "all", so parsing must replace the old ranges; if it added to
  // them, frame 2 would still be selected below.
  ASSERT_TRUE(ParseFrameList("3,10-12,1000000", ranges, error));
  const struct {
    int64_t frame;
    // Both ends of a range belong to it: 10 and 12 are selected, 9 and 13 are not.
    bool selected;
  } cases[] = {{2, false}, {3, true}, {4, false}, {9, false}, {10, true}, {12, true}, {13, false}, {1000000, true}};
  for (const auto& c : cases) EXPECT_EQ(FrameSelected(ranges, c.frame), c.selected) << "frame " << c.frame;
}

// The result is the smaller of the length asked for and the show's own, unless --loop lifts the
// second limit. At 60 fps the last frame is 15001, hence 15002 frames. The count at another rate
// is not that number scaled: 15002 / 60 rounds up to 251, yet 1 fps gives 252.
TEST(CapturedFrames, TheShowsEndCutsACaptureUnlessItLoops) {
  const struct {
    std::vector<const char*> args;
    int64_t frames;
  } cases[] = {
      {{}, 15002},
      {{"--fps", "1"}, 252},
      {{"--frames", "10"}, 10},
      {{"--frames", "20000"}, 15002},
      {{"--frames", "20000", "--loop"}, 20000},
      {{"--seconds", "300", "--fps", "1"}, 252},
      {{"--png", "d", "--png-frames", "15001", "--frames", "100000"}, 15002},
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    ASSERT_EQ(parse.error, "") << Joined(c.args);
    EXPECT_EQ(CapturedFrames(parse.options), c.frames) << Joined(c.args);
  }
}

TEST(ParseCaptureOptions, GentleIsAFlag) {
  EXPECT_FALSE(Parse({}).options.gentle);
  // The flag must not take the argument after it as a value, so --overlay has to be set as well.
  const CaptureParse parse = Parse({"--gentle", "--overlay"});
  ASSERT_EQ(parse.error, "");
  EXPECT_TRUE(parse.options.gentle && parse.options.overlay);
  EXPECT_NE(Parse({"--gentle=yes"}).error, "");
}

// --seconds music leaves the length to the music, so --loop takes it too; the music's
// stretches give their frames at their own rates, rounded up once.
TEST(ParseCaptureOptions, SecondsOfMusicWaitForTheMusicsLength) {
  const CaptureParse parse = Parse({"--seconds", "music", "--loop"});
  EXPECT_EQ(parse.error, "");
  EXPECT_TRUE(parse.options.untilMusicEnds);
  // The length is still unknown when parsing ends, so frames stays 0 and untilMusicEnds tells this
  // apart from a plain default.
  EXPECT_EQ(parse.options.frames, 0);
  EXPECT_FALSE(Parse({"--seconds", "10"}).options.untilMusicEnds);
  // The word is matched exactly, unlike size and key names, which are read in either case.
  EXPECT_NE(Parse({"--seconds", "Music"}).error, "");

  const struct {
    // Each link is a sample count and its sample rate. 44101 samples at 44100 and 60 fps make just
    // over 60 frames, so 61. In the last row 16666667 seconds at 60 fps would be 1000000020
    // frames, slightly too many, so the limit is returned; its int64_t keeps the product from
    // overflowing an int.
    std::vector<MusicLink> links;
    int fps;
    int64_t frames;
  } cases[] = {
      {{{44100, 44100}}, 60, 60},
      {{{44101, 44100}}, 60, 61},                // A sample past a frame's start needs that frame
      {{{8000, 8000}, {44100, 44100}}, 60, 120},  // Links of two rates: one second each
      {{{20 * 48000, 48000}}, 30, 600},
      {{{1, 44100}}, 1, 1},
      // A length no file holds makes the longest capture, not an overflow.
      {{{INT64_MAX, 44100}}, 60, kMaxCaptureFrames},
      {{{INT64_MAX / 2, 1000}, {INT64_MAX / 2, 1000}}, 1000, kMaxCaptureFrames},
      {{{int64_t{44100} * 16666667, 44100}}, 60, kMaxCaptureFrames},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MusicLengthFrames(c.links, c.fps), c.frames) << c.links.size() << " links at " << c.fps << " fps";
  }
}

// The help names the outputs written directly as this system has them.
TEST(CaptureUsage, NamesThisSystemsStreams) {
  const std::string usage = CaptureUsage();
#ifdef _WIN32
  // The absence checks matter as much as the last one: a help text listing every system's names
  // would still contain NUL.
  EXPECT_EQ(usage.find("/dev/"), std::string::npos);
  EXPECT_EQ(usage.find("FIFO"), std::string::npos);
  EXPECT_NE(usage.find("NUL"), std::string::npos);
#else
  EXPECT_NE(usage.find("/dev/null"), std::string::npos);
#endif
}

// --listen: a recording's length in frames at the listening rate, as long a capture as the
// recording unless told otherwise, and its input and file only with it.
TEST(ParseCaptureOptions, ListenRecordsForItsSecondsAndIsTheMusic) {
  const CaptureParse parse = Parse({"--listen", "2.5", "--input", "mic", "--keep-recording", "heard.wav"});
  EXPECT_EQ(parse.error, "");
  // Counted in audio samples per channel, not pictures: 2.5 s at 44100 a second is 110250,
  // whatever --fps says.
  EXPECT_EQ(parse.options.listenFrames, 110250);
  EXPECT_EQ(parse.options.input, "mic");
  EXPECT_EQ(parse.options.keepRecording, "heard.wav");
  EXPECT_TRUE(parse.options.untilMusicEnds);
  // An explicit --seconds wins over the recording's length: 2 s at the default 60 fps is 120
  // frames, though 10 s are recorded.
  const CaptureParse cut = Parse({"--listen", "10", "--seconds", "2"});
  EXPECT_FALSE(cut.options.untilMusicEnds);
  EXPECT_EQ(cut.options.frames, 120);

  const struct {
    std::vector<const char*> args;
    const char* error;
  } refused[] = {
      {{"--listen", "0"}, "--listen: \"0\" is not a positive number of seconds such as 30 or 2.5"},
      {{"--listen", "five"}, "--listen: \"five\" is not a positive number of seconds such as 30 or 2.5"},
      {{"--listen", "5", "--music", "a.ogg"}, "--music cannot be given with --listen, whose recording is the music"},
      {{"--input", "mic"}, "--input needs --listen"},
      {{"--keep-recording", "heard.wav"}, "--keep-recording needs --listen"},
  };
  // Compares the whole message, unlike the larger table of bad arguments, so any change of wording
  // must be made here too.
  for (const auto& c : refused) EXPECT_EQ(Parse(c.args).error, c.error) << Joined(c.args);
}
