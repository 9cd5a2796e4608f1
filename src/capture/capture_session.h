#pragma once
// One run of kira-capture: checks the inputs and outputs and prepares the outputs before
// anything is rendered, hands every presented frame to them, and finishes or removes
// them at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "common/frame_scaler.h"
#include "capture/capture_options.h"
#include "capture/progress_bar.h"
#include "capture/trace_writer.h"
#include "capture/video_encoder.h"

constexpr int kCaptureDone = 0;    // Exit status: the capture is complete
constexpr int kCaptureFailed = 1;  // Exit status: a failure while working (music, writing, ffmpeg)
constexpr int kCaptureUsage = 2;   // Exit status: bad arguments, found before any work

struct CaptureSession {
  CaptureOptions options;     // As given; paths stay relative to the folder the capture started in
  std::string musicPath;      // The music the show plays: --music, or qx-kirara.ogg in --dir
  std::string paramsPath;     // The parameters file the show reads: --params, or kirara.txt in --dir
  TraceWriter trace;
  VideoEncoder video;
  std::string videoProgram;   // ffmpeg's full path
  bool videoStarted = false;
  bool pngFolderMade = false; // The PNG folder did not exist before this run
  int64_t pngWritten = 0;     // PNG frames written
  int64_t pngBytes = 0;       // Their size
  ProgressBar progress;
  int64_t framesDone = 0;
  FrameValues locked{};       // The show's values at the last lock
  FrameScaler scaler;         // --size: the frame onto the output's size, made at the first frame
  std::vector<Pixel> scaled;  // --size: the output picture, its bars black
  std::string failure;        // Set when an output failed while the show ran
};

// True when the show can play the music at path; a one-line error that says how to mend it otherwise.
bool MusicPlayable(const std::string& path, std::string& error);
// The frames of the music at path at fps (as --seconds music takes them); false with a one-line error
// when it cannot be played.
bool LearnMusicFrames(const std::string& path, int fps, int64_t& frames, std::string& error);
// Checks the arguments against the file system and prepares every output; kCaptureDone when
// the capture can go ahead, else the exit status with a one-line error (nothing is left behind).
int PrepareCapture(CaptureSession& session, std::string& error);
// Sets up CaptureConfig so that the capture platform runs this session.
void ConfigureCapturePlatform(CaptureSession& session, bool progressShown);
// Hands one presented frame to the outputs; throws DynamicError when one fails.
void PresentCapturedFrame(CaptureSession& session, const FrameValues& values, const Pixel* pixels, int width, int height);
// Finishes the outputs after the show returned showStatus and prints the summary; the process exit status.
int FinishCapture(CaptureSession& session, int showStatus);
// Removes every unfinished output and a PNG folder this run made and left empty.
void AbandonCapture(CaptureSession& session);
// A size in bytes as people read it: 512 B, 3.4 kB, 12.0 MB, 1.2 GB.
std::string ReadableSize(int64_t bytes);
// The one line that ends a shown capture: frames, simulated and real seconds, outputs and sizes.
std::string CaptureSummary(const CaptureSession& session, double realSeconds);
