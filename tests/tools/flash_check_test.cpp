// flash_check as a user runs it: its arguments and exit statuses, raw frames in either
// layout, and the PNG frames of kira-capture with and without --gentle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "run_program.h"

static const std::string kFlashCheck = KIRA_FLASH_CHECK;  // The analyser
static const std::string kCapture = KIRA_CAPTURE;         // The capture program

constexpr int kWidth = 64;   // Raw test frames: small, with the area scaled to them
constexpr int kHeight = 48;

// Writes frames raw frames of the whole frame switching between two colours (R, G, B)
// every `every` frames, in rgb24 or, with bgr0, in kira-capture's pipe layout.
static std::string WriteRaw(const std::string& name, int frames, int every, const std::vector<int>& a,
                            const std::vector<int>& b, bool bgr0 = false) {
  const std::string path = MakeTempFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  for (int n = 0; n < frames; ++n) {
    // Integer division keeps one colour for `every` frames, starting with a: with 10, frames 0 to
    // 9 show a and 10 to 19 show b, so at 60 frames a second the colour changes six times, which
    // is three flashes.
    const std::vector<int>& c = (n / every) % 2 == 0 ? a : b;
    for (int p = 0; p < kWidth * kHeight; ++p) {
      if (bgr0) {
        // Colours arrive as R, G, B, so the indices run backwards to put blue first, and a zero
        // byte pads each pixel to four.
        const unsigned char pixel[] = {static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[1]),
                                       static_cast<unsigned char>(c[0]), 0};
        std::fwrite(pixel, 1, sizeof pixel, file);
      } else {
        const unsigned char pixel[] = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                       static_cast<unsigned char>(c[2])};
        std::fwrite(pixel, 1, sizeof pixel, file);
      }
    }
  }
  // Closing flushes the buffered bytes; the checker is a separate program and would otherwise find
  // the file incomplete.
  std::fclose(file);
  return path;
}

static const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

TEST(FlashCheck, BadArgumentsExitTwo) {
  // Each entry is a different misuse. The last size is well formed but too small for the analysis
  // to measure, and that too counts as a bad argument.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--bogus", "x"}, {"--raw", "10"}, {"--raw", "0x10"}, {"--raw", "64x48", "--fps", "0"},
      {"--raw=64x48", "--pix-fmt", "yuv"}, {"a", "b"}, {"--all=1", "a"}, {"--raw", "2x2", "-"},
  };
  for (const auto& arguments : cases) {
    const ProgramRun run = RunProgram(kFlashCheck, arguments);
    std::string line;
    for (const std::string& a : arguments) line += " " + a;
    EXPECT_EQ(run.status, 2) << "flash_check" << line << ": " << run.errors;
    EXPECT_NE(run.errors.find("flash_check: "), std::string::npos) << line;
  }
  const ProgramRun help = RunProgram(kFlashCheck, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: flash_check"), std::string::npos);
}

TEST(FlashCheck, RawFramesJustInsideAndJustOver) {
  const std::vector<int> black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};
  const struct {
    const char* name;
    std::string path;
    std::vector<std::string> options;
    int status;
    const char* says;
  } cases[] = {
      {"three flashes a second", WriteRaw("three.rgb", 120, 10, black, white), {}, 0,
       "within the thresholds: at most 3.0 general and 0.0 red flashes"},
      {"three and a half", WriteRaw("more.rgb", 120, 9, black, white), {}, 1, "over the thresholds: 3.5 general"},
      {"red in bgr0", WriteRaw("red.bgr0", 61, 1, black, red, true), {"--pix-fmt", "bgr0"}, 1,
       "30.0 general and 30.0 red flashes in the second ending at 1.017 s (frame 60)"},
      // A dark red whose light changes too little for a general flash: the red limit alone fails it.
      {"red flashes only", WriteRaw("dark-red.rgb", 61, 1, black, {150, 0, 0}), {}, 1,
       "over the thresholds: 0.0 general and 30.0 red"},
      {"a frame cut short", WriteRaw("cut.rgb", 1, 1, black, white), {"--raw", "64x49"}, 3, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"--raw", kSize};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(c.path);
    const ProgramRun run = RunProgram(kFlashCheck, arguments);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output << run.errors;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << ": " << run.output;
  }
}

// A track that falls silent from 0.5 s to 1.5 s: the show's first flash passage.
static std::string TrackWithABreak() {
  constexpr int kRate = 44100;
  std::vector<float> samples(static_cast<size_t>(2 * kRate), 0.0f);
  for (long n = 0; n < 2L * kRate; ++n) {
    // Skipped samples keep the zero they were created with: 22050 up to, but not including, 66150.
    if (n >= kRate / 2 && n < 3 * kRate / 2) continue;
    for (int bin : {12, 20, 80}) {
      // Each tone makes exactly `bin` cycles in 2048 samples, and three at 0.2 add up to at most
      // 0.6, inside full scale.
      samples[static_cast<size_t>(n)] += 0.2f * static_cast<float>(std::sin(2.0 * M_PI * bin * n / 2048.0));
    }
  }
  const std::string path = MakeTempFolder() + "/break.ogg";
  EXPECT_TRUE(WriteOggVorbis(path, kRate, 1, samples));
  return path;
}

TEST(FlashCheck, CapturedFramesPlainAndGentle) {
  const std::string music = TrackWithABreak();
  for (const bool gentle : {false, true}) {
    const std::string folder = MakeTempFolder() + "/png";
    // At 60 frames a second the silence starts near frame 30 and ends near frame 90, so 100 frames
    // cover it.
    std::vector<std::string> arguments{"--music", music, "--frames", "100", "--png", folder, "--quiet"};
    if (gentle) arguments.push_back("--gentle");
    const ProgramRun capture = RunProgram(kCapture, arguments);
    ASSERT_EQ(capture.status, 0) << capture.errors;
    const ProgramRun check = RunProgram(kFlashCheck, {folder});
    // The plain run has to fail the check, or a gentle pass would prove nothing about the flashes
    // being softened.
    EXPECT_EQ(check.status, gentle ? 0 : 1) << (gentle ? "gentle" : "plain") << ": " << check.output << check.errors;
    if (gentle) continue;
    // A missing frame is a gap in time: refused.
    std::filesystem::remove(folder + "/frame-000050.png");
    // The same folder gave status 1 while complete, so the gap must be reported as unusable input
    // instead of as a verdict on the remaining frames.
    const ProgramRun gap = RunProgram(kFlashCheck, {folder});
    EXPECT_EQ(gap.status, 3);
    EXPECT_NE(gap.errors.find("lacks the frames between 49 and 51"), std::string::npos) << gap.errors;
  }
}
