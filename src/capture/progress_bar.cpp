#include "capture/progress_bar.h"

#include <algorithm>
#include <cstdio>

constexpr int kBarWidth = 24;                          // Characters of the bar itself
constexpr std::chrono::milliseconds kRedrawPeriod{100};  // Shortest time between two redraws

std::string FormatProgress(int64_t done, int64_t total, int fps, double realSeconds) {
  const int64_t shownTotal = std::max<int64_t>(total, done);
  const double fraction = shownTotal > 0 ? static_cast<double>(done) / static_cast<double>(shownTotal) : 0.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');

  const double speed = realSeconds > 0.0 ? static_cast<double>(done) / realSeconds : 0.0;
  char left[32] = "--:--";
  if (speed > 0.0) {
    const int64_t seconds = static_cast<int64_t>(static_cast<double>(shownTotal - done) / speed + 0.5);
    std::snprintf(left, sizeof left, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %lld/%lld frames  %.1f s  %.0f fps  %s left", bar.c_str(),
                static_cast<long long>(done), static_cast<long long>(shownTotal),
                static_cast<double>(done) / fps, speed, left);
  return text;
}

static void Draw(ProgressBar& bar, int64_t done) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bar.start).count();
  // \r returns to the start of the line and \x1b[K clears what a longer text left.
  std::fprintf(stderr, "\r%s\x1b[K", FormatProgress(done, bar.total, bar.fps, seconds).c_str());
  std::fflush(stderr);
}

void StartProgress(ProgressBar& bar, bool shown, int64_t total, int fps) {
  bar.shown = shown;
  bar.total = total;
  bar.fps = fps;
  bar.start = std::chrono::steady_clock::now();
  bar.lastDrawn = bar.start - kRedrawPeriod;
}

void AdvanceProgress(ProgressBar& bar, int64_t done) {
  if (!bar.shown) return;
  const auto now = std::chrono::steady_clock::now();
  // The speed counts from the first frame: start-up prepares the pictures before it.
  if (done <= 1) bar.start = now;
  if (now - bar.lastDrawn < kRedrawPeriod) return;
  bar.lastDrawn = now;
  Draw(bar, done);
}

void EndProgress(ProgressBar& bar, int64_t done) {
  if (!bar.shown) return;
  Draw(bar, done);
  std::fputc('\n', stderr);
  bar.shown = false;
}
