// The display back end in the browser: the frame is drawn on the page's canvas, which the
// page scales to fit at 4:3 (pixelated, so the interlaced rows stay sharp), the show's
// steps let go at the browser's animation frames at the show's own rate, the newest frame
// shown at each, and key presses taken from the page in arrival order.

#include <emscripten.h>

#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/display/display_backend.h"
#include "platform/display_kit.h"
#include "platform/web/animation_pacing.h"
#include "platform/web/web_page.h"

constexpr uint8_t kOpaque = 255;           // Alpha of every pixel shown
constexpr double kNanosecondsPerMs = 1e6;  // The page's clock counts milliseconds

// The page's monotonic clock in nanoseconds.
static int64_t NowNs() { return static_cast<int64_t>(emscripten_get_now() * kNanosecondsPerMs); }

// The frame last shown, as the show drew it (0x00RRGGBB), for the page's tests to hold
// against the canvas.
static const Pixel* shownFrame = nullptr;
extern "C" EMSCRIPTEN_KEEPALIVE const Pixel* kira_shown_frame() { return shownFrame; }

namespace {
class Canvas final : public ConsoleOutput {
 public:
  explicit Canvas(const ConsoleSettings& settings)
      : width_(settings.width),
        height_(settings.height),
        rgba_(static_cast<size_t>(settings.width) * settings.height * 4, kOpaque),
        pacer_(MakeAnimationPacer(settings.stepsPerSecond)) {
    // The page hides the cursor over the canvas in its full screen, and shows it in a window.
    kira_console_open(width_, height_, settings.fullscreen ? 1 : 0);
  }
  ~Canvas() override { kira_console_close(); }

  void Present(const Pixel* content) override {
    // A screen slower than the show: the next step is due before the browser shows
    // anything, so this frame is not drawn on the canvas and the show steps on at once.
    if (!DrawAtAnimationFrame(pacer_, NowNs())) return;
    if (content != nullptr) {
      // 0x00RRGGBB to the canvas's R, G, B, A bytes; alpha stays opaque from the start.
      const size_t pixels = static_cast<size_t>(width_) * height_;
      uint8_t* out = rgba_.data();
      for (size_t n = 0; n < pixels; ++n, out += 4) {
        const Pixel pixel = content[n];
        out[0] = static_cast<uint8_t>(pixel >> 16);
        out[1] = static_cast<uint8_t>(pixel >> 8);
        out[2] = static_cast<uint8_t>(pixel);
      }
    }
    if (content != nullptr) shownFrame = content;
    kira_console_present(rgba_.data(), width_, height_);
    // The frame loop stays a loop: it continues on the animation frame where the next
    // step is due, and the page handles its events (keys among them) meanwhile.
    do {
      kira_console_next_frame();
    } while (!StepAtAnimationFrame(pacer_, NowNs()));
  }

  void Pump(std::deque<int>& keys) override {
    while (kira_console_keys_waiting() > 0) keys.push_back(kira_console_read_key());
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;  // The content as the canvas takes it
  AnimationPacer pacer_;       // The show's steps against the animation frames
};

std::unique_ptr<ConsoleOutput> OpenCanvas(const ConsoleSettings& settings) { return std::make_unique<Canvas>(settings); }

void ReportOnThePage(const char* message) {
  const std::string text = std::string("kira: ") + message;
  kira_page_error(text.c_str());
}
}  // namespace

const DisplayBackend& PlatformDisplayBackend() {
  static const DisplayBackend backend{OpenCanvas, nullptr, ReportOnThePage};
  return backend;
}
