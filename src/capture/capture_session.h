#pragma once
// One run of kira-capture: checks and prepares the outputs before anything is rendered,
// hands every presented frame to them, and finishes or removes them at the end.

#include <cstdint>
#include <string>

#include "capture/capture_options.h"
#include "capture/progress_bar.h"
#include "capture/trace_writer.h"
#include "capture/video_encoder.h"

constexpr int kCaptureFailed = 2;  // Exit status for bad arguments and failed outputs

struct CaptureSession {
  CaptureOptions options;     // Paths made absolute against the folder the capture started in
  TraceWriter trace;
  VideoEncoder video;
  std::string videoProgram;   // ffmpeg's full path
  bool videoStarted = false;
  ProgressBar progress;
  int64_t framesDone = 0;
  FrameValues locked{};       // The show's values at the last lock
  std::string failure;        // Set when an output failed while the show ran
};

// Frames a show without --frames or --seconds makes at fps: up to the first frame past 250 s.
int64_t FramesUntilShowEnd(int fps);
// Checks the arguments against the file system, changes to --dir and prepares every
// output; false with a one-line error when the capture cannot go ahead (nothing is left behind).
bool PrepareCapture(CaptureSession& session, std::string& error);
// Sets up CaptureConfig so that the capture platform runs this session.
void ConfigureCapturePlatform(CaptureSession& session, bool progressShown);
// Hands one presented frame to the outputs; throws DynamicError when one fails.
void PresentCapturedFrame(CaptureSession& session, const FrameValues& values, const Pixel* pixels, int width, int height);
// Finishes the outputs after the show returned showStatus; the process exit status.
int FinishCapture(CaptureSession& session, int showStatus);
// Removes every unfinished output (for an interrupted run).
void AbandonCapture(CaptureSession& session);
