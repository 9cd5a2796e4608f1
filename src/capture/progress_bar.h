#pragma once
// The progress bar on standard error: frames done, simulated time, speed and time left.

#include <chrono>
#include <cstdint>
#include <string>

struct ProgressBar {
  bool shown = false;     // Drawn at all (standard error is a terminal and not --quiet)
  int64_t total = 0;      // Frames the capture is expected to make
  int fps = 60;           // Frames per simulated second
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastDrawn;
};

// The bar's text for done of total frames after realSeconds of work, without line control.
std::string FormatProgress(int64_t done, int64_t total, int fps, double realSeconds);
// Starts timing; the bar is drawn only when shown.
void StartProgress(ProgressBar& bar, bool shown, int64_t total, int fps);
// Redraws the bar after done frames, at most a few times per second.
void AdvanceProgress(ProgressBar& bar, int64_t done);
// Draws the last state and ends the line.
void EndProgress(ProgressBar& bar, int64_t done);
