#include "capture/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Parses a command line given without the program name.
static CaptureParse Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kira-capture");
  return ParseCaptureOptions(static_cast<int>(args.size()), args.data());
}

static std::string Joined(const std::vector<const char*>& args) {
  std::string text;
  for (const char* arg : args) text += std::string(text.empty() ? "" : " ") + arg;
  return text;
}

TEST(ParseCaptureOptions, DefaultsWithoutArguments) {
  const CaptureParse parse = Parse({});
  ASSERT_EQ(parse.error, "");
  EXPECT_EQ(parse.options.fps, 60);
  EXPECT_EQ(parse.options.frames, 0);
  EXPECT_FALSE(parse.options.loop || parse.options.overlay || parse.options.noSound || parse.options.windowed);
  EXPECT_TRUE(parse.options.video.empty() && parse.options.png.empty() && parse.options.trace.empty());
}

TEST(ParseCaptureOptions, ReadsEveryOption) {
  const CaptureParse parse =
      Parse({"--dir", "show", "--music", "m.ogg", "--params", "p.txt", "--fps=30", "--frames", "90", "--loop", "--overlay",
             "--no-sound", "--windowed", "--keys", "3:K", "--video", "v.mkv", "--png", "frames", "--png-frames", "1,5-7",
             "--trace", "t.csv", "--quiet"});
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
  EXPECT_EQ(o.keys[0].code, 75);
  EXPECT_EQ(o.video, "v.mkv");
  EXPECT_EQ(o.png, "frames");
  ASSERT_EQ(o.pngFrames.size(), 2u);
  EXPECT_EQ(o.pngFrames[1].first, 5);
  EXPECT_EQ(o.pngFrames[1].last, 7);
  EXPECT_EQ(o.trace, "t.csv");
}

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
      {{"--seconds", "1000000", "--fps", "1000"}, 1000000000},
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    EXPECT_EQ(parse.error, "") << Joined(c.args);
    EXPECT_EQ(parse.options.frames, c.frames) << Joined(c.args);
  }
}

TEST(ParseCaptureOptions, RejectsBadArgumentsWithOneClearLine) {
  const struct {
    std::vector<const char*> args;
    const char* errorPart;
  } cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"video.mp4"}, "unknown argument"},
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
      {{"--seconds", "2000000", "--fps", "1000"}, "--seconds"},
      {{"--loop"}, "--loop needs --frames or --seconds"},
      {{"--trace", "a", "--trace", "b"}, "--trace is given twice"},
      {{"--trace="}, "not empty"},
      {{"--quiet=yes"}, "--quiet takes no value"},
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
  };
  for (const auto& c : cases) {
    const CaptureParse parse = Parse(c.args);
    EXPECT_NE(parse.error.find(c.errorPart), std::string::npos)
        << Joined(c.args) << "\n  expected an error with: " << c.errorPart << "\n  got: " << parse.error;
    EXPECT_EQ(parse.error.find('\n'), std::string::npos) << Joined(c.args);
  }
}

TEST(ParseCaptureOptions, HelpStopsParsingAndNeedsNothingElse) {
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  const CaptureParse withLoop = Parse({"--loop", "--help"});
  EXPECT_EQ(withLoop.error, "");
  EXPECT_TRUE(withLoop.options.help);
  EXPECT_NE(std::string(CaptureUsage()).find("--png-frames"), std::string::npos);
  const CaptureParse version = Parse({"--loop", "--version"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version);
  EXPECT_NE(Parse({"--version=1"}).error, "");
}

TEST(ParseKeyList, NamesCodesAndTheOrderWithinAFrame) {
  std::vector<CaptureKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyList("9:escape,2:R,2:T,0:k,2:Escape,5:65", keys, error)) << error;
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
  ASSERT_TRUE(ParseFrameList("3,10-12,1000000", ranges, error));
  const struct {
    int64_t frame;
    bool selected;
  } cases[] = {{2, false}, {3, true}, {4, false}, {9, false}, {10, true}, {12, true}, {13, false}, {1000000, true}};
  for (const auto& c : cases) EXPECT_EQ(FrameSelected(ranges, c.frame), c.selected) << "frame " << c.frame;
}
