/*
 * Checks the text of trace rows and the life of a trace file: OpenTrace, any number of
 * WriteTraceRow calls, then FinishTrace to put it under its final name or AbandonTrace to drop it.
 * SampleValues supplies one frame with awkward numbers that both the format tests and the file
 * tests use.
 */
#include "capture/trace_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "ogg_fixture.h"

// Starts from zeroed fields and gives them values that test the formatting, such as a very small
// float, a zero and a colour with leading zeros.
static FrameValues SampleValues() {
  FrameValues v{};
  v.frame = 15001;
  v.elapsedMs = 250016;
  v.colourPeriod = 200 * 3.141592653589793;
  v.pulseGain = 200;
  v.bins[0] = 0.0269807931f;
  v.bins[1] = 0.001f;
  v.bins[2] = 0.0f;
  v.bins[3] = 1e-9f;
  v.bins[4] = 2.5f;
  v.bassLevel = v.bins[0] + v.bins[0];
  v.scene = 7;
  v.lineColour = 0x00abcd;
  v.pulseAccumulator = 349.99f;
  v.figureRadius = 349;
  v.vertexCount = 3;
  v.figureDepth = 2;
  v.flashFlag = true;
  v.flashPicture = 8;
  v.clearRan = false;
  v.overlay = true;
  return v;
}

TEST(FormatTraceRow, EveryFieldInItsFormat) {
  // Floats are written with up to nine significant digits and doubles with seventeen, enough to
  // read the same value back. So 0.001f appears as 0.00100000005, and 349.99f as 349.98999 without
  // its trailing zero.
  EXPECT_EQ(FormatTraceRow(SampleValues()),
            "15001,250016,628.31853071795865,200,0.0269807931,0.00100000005,0,9.99999972e-10,2.5,0.0539615862,7,00abcd,"
            "349.98999,349,3,2,1,8,0,1\n");
}

TEST(FormatTraceRow, OneFieldPerHeaderColumn) {
  const std::string row = FormatTraceRow(SampleValues());
  const std::string header = TraceHeader();
  EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(header.begin(), header.end(), ','));
  // Readers of traces go by these names; the bins come from the sequencer's constants.
  EXPECT_EQ(header,
            "frame,elapsed_ms,colour_period,pulse_gain,bin12,bin20,bin80,bin180,bin393,bass_level,scene,line_colour,"
            "pulse_accumulator,figure_radius,vertex_count,figure_depth,flash_flag,flash_picture,clear_ran,overlay");
}

static std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TraceWriter, HeaderAndRowsAppearUnderTheFinalNameWhenFinished) {
  const std::string path = MakeTempFolder() + "/trace.csv";
  TraceWriter trace;
  std::string error;
  ASSERT_TRUE(OpenTrace(trace, path, error)) << error;
  FrameValues values = SampleValues();
  ASSERT_TRUE(WriteTraceRow(trace, values, error)) << error;
  values.frame = 15002;
  ASSERT_TRUE(WriteTraceRow(trace, values, error)) << error;
  // Both rows have been accepted, yet the final name must not exist before FinishTrace.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  ASSERT_TRUE(FinishTrace(trace, error)) << error;
  // Set back to the first frame number to rebuild the expected rows in the order they were
  // written.
  values.frame = 15001;
  const std::string first = FormatTraceRow(values);
  values.frame = 15002;
  EXPECT_EQ(Contents(path), TraceHeader() + "\n" + first + FormatTraceRow(values));
}

TEST(TraceWriter, AFailedWriteIsReportedAndLeavesNoFile) {
  const std::string path = MakeTempFolder() + "/trace.csv";
  TraceWriter trace;
  std::string error;
  ASSERT_TRUE(OpenTrace(trace, path, error)) << error;
  const std::string temporary = trace.file.tempPath;
  // A full disk: every write to /dev/full fails with ENOSPC.
  std::fclose(trace.stream);
  // The trace now owns this stream in place of the one closed above, so ending the trace closes
  // it.
  trace.stream = std::fopen("/dev/full", "w");
  ASSERT_NE(trace.stream, nullptr);
  bool written = true;
  // stdio collects rows in a buffer, so the first calls can succeed and the error appears only
  // when the buffer is flushed. Many rows of over 100 bytes each force that to happen.
  for (int i = 0; i < 20000 && written; ++i) written = WriteTraceRow(trace, SampleValues(), error);
  // If no row has reported the error, finishing must; otherwise the trace is given up. The message
  // and the missing files are the same either way.
  if (written) {
    EXPECT_FALSE(FinishTrace(trace, error));
  } else {
    AbandonTrace(trace);
  }
  EXPECT_NE(error.find("writing " + path + " failed: No space left on device"), std::string::npos) << error;
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_NE(access(temporary.c_str(), F_OK), 0);
}
