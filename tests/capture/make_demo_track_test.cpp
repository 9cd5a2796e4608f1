// The demo track, analysed by the show on the capture platform at 60 fps: it must take
// the show through all eight scenes at the right moments, and grow the figure at a pace
// a viewer can follow. The generator must make the same bytes every time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ogg_fixture.h"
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

TEST(DemoTrackGenerator, MakesTheSameBytesEveryTime) {
  const std::string again = MakeTempFolder() + "/again.ogg";
  const ProgramRun run = RunProgram(kGenerator, {again});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string built = FileContents(kDemoTrack);
  EXPECT_GT(built.size(), 1000000u);
  EXPECT_TRUE(FileContents(again) == built);
}
