// The display back end in the browser: the frame is drawn on the page's canvas, which the
// page scales to fit at 4:3 (pixelated, so the interlaced rows stay sharp), each frame
// shown on the browser's next animation frame, and key presses taken from the page in
// arrival order.

#include <string>
#include <vector>

#include "platform/display/display_backend.h"
#include "platform/display_kit.h"
#include "platform/web/web_page.h"

constexpr uint8_t kOpaque = 255; // Alpha of every pixel shown

namespace {
class Canvas final : public ConsoleOutput {
 public:
  explicit Canvas(const ConsoleSettings& settings)
      : width_(settings.width),
        height_(settings.height),
        rgba_(static_cast<size_t>(settings.width) * settings.height * 4, kOpaque) {
    // The page hides the cursor over the canvas in its full screen, and shows it in a window.
    kira_console_open(width_, height_, settings.fullscreen ? 1 : 0);
  }
  ~Canvas() override { kira_console_close(); }

  void Present(const Pixel* content) override {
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
    kira_console_present(rgba_.data(), width_, height_);
    // The frame loop stays a loop: it continues on the next animation frame, and the page
    // handles its events (keys among them) meanwhile.
    kira_console_next_frame();
  }

  void Pump(std::deque<int>& keys) override {
    while (kira_console_keys_waiting() > 0) keys.push_back(kira_console_read_key());
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;  // The content as the canvas takes it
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
