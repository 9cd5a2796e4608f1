// The demo track, analysed by the show on the capture platform at 60 fps: it must take
// the show through all eight scenes at the right moments, grow the figure at a pace a
// viewer can follow, and light the eye in the background with the beat, without
// clipping. The generator must make the same bytes every time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio/music_file.h"
#include "run_program.h"
#include "trace_table.h"

static const std::string kCapture = KIRA_CAPTURE;              // The capture program
static const std::string kGenerator = KIRA_MAKE_DEMO_TRACK;    // The track's generator
static const std::string kDemoTrack = KIRA_DEMO_TRACK;         // The track the build made

struct SceneChange {
  int from, to;
  double seconds;  // Elapsed time of the first frame in the new scene
};

class DemoTrack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string trace = MakeTempFolder() + "/demo.csv";
    const ProgramRun run = RunProgram(kCapture, {"--music", kDemoTrack, "--fps", "60", "--trace", trace, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.errors;
    Table = new TraceTable(ParseTrace(FileContents(trace)));
    for (size_t row = 1; row < Table->rows.size(); ++row) {
      const int from = static_cast<int>(Table->Number(row - 1, "scene"));
      const int to = static_cast<int>(Table->Number(row, "scene"));
      if (from != to) Changes.push_back({from, to, Table->Number(row, "elapsed_ms") / 1000.0});
    }
  }
  static void TearDownTestSuite() { delete Table; }

  static double When(int to) {
    for (const SceneChange& change : Changes) {
      if (change.to == to) return change.seconds;
    }
    return -1.0;
  }

  static TraceTable* Table;
  static std::vector<SceneChange> Changes;
};

TraceTable* DemoTrack::Table = nullptr;
std::vector<SceneChange> DemoTrack::Changes;

TEST_F(DemoTrack, RunsTheWholeShowThroughEveryScene) {
  ASSERT_EQ(Table->rows.size(), 15002u);  // To the first frame past 250 s
  std::string sequence;
  for (const SceneChange& change : Changes) sequence += std::to_string(change.from) + ">" + std::to_string(change.to) + " ";
  EXPECT_EQ(sequence, "0>1 1>2 2>3 3>4 4>5 5>6 6>7 ");
}

TEST_F(DemoTrack, ScenesChangeAtTheMomentsOfTheMusic) {
  const struct {
    int scene;
    double earliest, latest;
    const char* why;
  } cases[] = {
      {1, 0.9, 1.3, "the bass starts after about a second"},
      {2, 4.5, 6.0, "the pads bring in bin 20 two bars later"},
      {3, 20.5, 22.0, "the crash, clap and arpeggio: the higher parts"},
      {4, 59.5, 61.0, "the first break"},
      {5, 62.5, 64.0, "the bass returns"},
      {6, 121.5, 123.0, "the second break"},
      {7, 124.5, 126.0, "the last section, long before 250 s"},
  };
  for (const auto& c : cases) {
    const double seconds = When(c.scene);
    EXPECT_GE(seconds, c.earliest) << "scene " << c.scene << ": " << c.why;
    EXPECT_LE(seconds, c.latest) << "scene " << c.scene << ": " << c.why;
  }
  EXPECT_GE(When(5) - When(4), 1.5) << "the first break's flashes";
  EXPECT_LE(When(5) - When(4), 4.0) << "the first break's flashes";
  EXPECT_GE(When(7) - When(6), 1.5) << "the second break's flashes";
  EXPECT_LE(When(7) - When(6), 4.0) << "the second break's flashes";
}

TEST_F(DemoTrack, FigureLosesPointsAtAPaceAViewerCanFollow) {
  std::vector<double> snaps;
  for (size_t row = 1; row < Table->rows.size(); ++row) {
    if (Table->Number(row, "vertex_count") != Table->Number(row - 1, "vertex_count")) {
      snaps.push_back(Table->Number(row, "elapsed_ms") / 1000.0);
    }
  }
  // Some dozens of snaps over the show, none within a second of the one before.
  EXPECT_GE(snaps.size(), 40u);
  EXPECT_LE(snaps.size(), 150u);
  for (size_t i = 1; i < snaps.size(); ++i) EXPECT_GE(snaps[i] - snaps[i - 1], 1.0) << "snap at " << snaps[i] << " s";
  // The third figure's depth 2 shows up: the count wrapped while scene 3 ran.
  bool deep = false;
  for (size_t row = 0; row < Table->rows.size(); ++row) deep = deep || (Table->Number(row, "figure_depth") == 2);
  EXPECT_TRUE(deep);
}

// The background is the eye scaled by the bass level: white at 0, full contrast at 1.
TEST_F(DemoTrack, BassLevelLightsTheEyeWithTheBeat) {
  constexpr double kFirstDownbeat = 1.0;  // Seconds: where the track's bars begin
  constexpr double kBeat = 0.5;           // Seconds per beat at 120 beats per minute
  double sum = 0.0, highest = 0.0;
  size_t frames = 0, bright = 0;
  std::map<int, std::vector<double>> beats;  // The levels of the eye's frames, beat by beat
  for (size_t row = 0; row < Table->rows.size(); ++row) {
    if (Table->Number(row, "flash_flag") != 0) continue;
    const double level = Table->Number(row, "bass_level");
    const double seconds = Table->Number(row, "elapsed_ms") / 1000.0;
    sum += level;
    highest = std::max(highest, level);
    bright += level >= 0.4 ? 1 : 0;
    ++frames;
    if (seconds >= kFirstDownbeat) beats[static_cast<int>((seconds - kFirstDownbeat) / kBeat)].push_back(level);
  }
  ASSERT_GT(frames, 14000u);
  EXPECT_GE(sum / frames, 0.2) << "the eye's mean contrast";
  EXPECT_GE(static_cast<double>(bright) / frames, 0.1) << "frames where the eye shows at 40 % contrast or more";
  // Above 1 the darkest parts of the eye would wrap round from black to yellow.
  EXPECT_LT(highest, 1.0);

  // In and out with the beat, not a steady tone: within most beats the level swings by a
  // quarter of the eye's full contrast.
  size_t whole = 0, swinging = 0;
  for (const auto& [beat, levels] : beats) {
    if (levels.size() < 29) continue;  // A beat cut short by a flash
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    ++whole;
    swinging += *high - *low >= 0.25 ? 1 : 0;
  }
  ASSERT_GT(whole, 400u);
  EXPECT_GE(static_cast<double>(swinging) / whole, 0.75) << swinging << " of " << whole << " beats";
}

TEST(DemoTrackGenerator, NeverReachesFullScale) {
  int error = 0;
  const std::unique_ptr<MusicFile> music = MusicFile::Open(kDemoTrack.c_str(), error);
  ASSERT_TRUE(music) << "error " << error;
  std::vector<float> samples(4096 * music->Channels());
  float peak = 0.0f;
  while (const long frames = music->Read(samples.data(), 4096)) {
    for (long i = 0; i < frames * music->Channels(); ++i) peak = std::max(peak, std::abs(samples[i]));
  }
  EXPECT_GT(peak, 0.5f) << "a track at a sensible level";
  EXPECT_LT(peak, 0.99f) << "no sample clipped";
}

TEST(DemoTrackGenerator, MakesTheSameBytesEveryTime) {
  const std::string again = MakeTempFolder() + "/again.ogg";
  const ProgramRun run = RunProgram(kGenerator, {again});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string built = FileContents(kDemoTrack);
  EXPECT_GT(built.size(), 1000000u);
  EXPECT_TRUE(FileContents(again) == built);
}
