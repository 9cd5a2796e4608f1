#include "capture/progress_bar.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "capture/terminal.h"

constexpr int kMinBarWidth = 10;       // Narrower than this, the bar is left out and the numbers stay
constexpr int kDefaultColumns = 80;    // Width when the terminal does not tell
constexpr std::chrono::milliseconds kRedrawPeriod{100};  // Shortest time between two redraws
constexpr double kShortestTimed = 0.05;  // Real seconds before the speed and the time left are shown
constexpr char kClearLine[] = "\r\x1b[K";  // Back to the start of the line, which is cleared

// Set while a drawn bar is on the current line, for ClearProgressLine.
static volatile sig_atomic_t BarOnScreen = 0;

// Minutes and seconds, m:ss.
static std::string Clock(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string FormatProgress(int64_t done, int64_t total, int fps, double realSeconds, int width) {
  const int64_t shownTotal = std::max<int64_t>(total, done);
  const double simulated = static_cast<double>(done) / fps;
  // Too short a time says nothing yet about the speed.
  const double speed = realSeconds >= kShortestTimed ? simulated / realSeconds : 0.0;
  std::string pace = "-.-x  -:--";
  if (speed > 0.0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1fx  %s", speed,
                  Clock(static_cast<double>(shownTotal - done) / fps / speed).c_str());
    pace = text;
  }
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%.1f/%.1f s  %s left", simulated, static_cast<double>(shownTotal) / fps,
                pace.c_str());
  std::string text = numbers;
  const int room = width - 1 - static_cast<int>(text.size()) - 3;  // "[", "] "
  if (room >= kMinBarWidth) {
    const double fraction = shownTotal > 0 ? static_cast<double>(done) / static_cast<double>(shownTotal) : 0.0;
    const int filled = static_cast<int>(fraction * room);
    text = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(room - filled), '-') +
           "] " + text;
  }
  if (static_cast<int>(text.size()) > width - 1) text.resize(static_cast<size_t>(std::max(width - 1, 0)));
  return text;
}

static double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ProgressColumns() { return TerminalColumns(kDefaultColumns); }

void ShowProgressLine(const std::string& text) {
  // Set first: an interruption in the middle of the text still clears it.
  BarOnScreen = 1;
  std::fprintf(stderr, "%s%s", kClearLine, text.c_str());
  std::fflush(stderr);
}

static void Draw(ProgressBar& bar) {
  ShowProgressLine(FormatProgress(bar.done, bar.total, bar.fps, SecondsSince(bar.start), ProgressColumns()));
}

void StartProgress(ProgressBar& bar, bool shown, int64_t total, int fps) {
  bar.shown = shown;
  bar.total = total;
  bar.done = 0;
  bar.fps = fps;
  bar.start = std::chrono::steady_clock::now();
  bar.lastDrawn = bar.start - kRedrawPeriod;
}

void AdvanceProgress(ProgressBar& bar, int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  // The speed counts from the first frame: start-up prepares the pictures before it.
  if (done <= 1) bar.start = now;
  bar.done = done;
  if (!bar.shown || now - bar.lastDrawn < kRedrawPeriod) return;
  bar.lastDrawn = now;
  Draw(bar);
}

double EndProgress(ProgressBar& bar) {
  if (bar.shown) ClearProgressLine();
  bar.shown = false;
  return SecondsSince(bar.start);
}

void ClearProgressLine() {
  if (!BarOnScreen) return;
  BarOnScreen = 0;
  // Not stdio: this runs inside signal handlers too.
  WriteStandardError(kClearLine, sizeof kClearLine - 1);
}
