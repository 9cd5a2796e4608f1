#pragma once
// The progress bar on standard error: simulated time done of its total, speed and time
// left, fitted to the terminal's width.

#include <chrono>
#include <cstdint>
#include <string>

struct ProgressBar {
  bool shown = false;     // Drawn at all (standard error is a terminal and not --quiet)
  int64_t total = 0;      // Frames the capture is expected to make
  int64_t done = 0;       // Frames made so far
  int fps = 60;           // Frames per simulated second
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastDrawn;
};

// The bar's text for done of total frames after realSeconds of work, at most width - 1
// characters (the last column is left free so that no terminal wraps), without line control.
std::string FormatProgress(int64_t done, int64_t total, int fps, double realSeconds, int width);
// Columns the bar may fill: the terminal's width, or 80 when it does not tell.
int ProgressColumns();
// Draws text in place of the bar's line (as the batch draws its own).
void ShowProgressLine(const std::string& text);
// Starts timing; the bar is drawn only when shown.
void StartProgress(ProgressBar& bar, bool shown, int64_t total, int fps);
// Redraws the bar after done frames, at most a few times per second.
void AdvanceProgress(ProgressBar& bar, int64_t done);
// Clears the bar's line for what follows; the real seconds since the first frame.
double EndProgress(ProgressBar& bar);
// Clears the bar's line if it is on screen; safe inside a signal handler.
void ClearProgressLine();
