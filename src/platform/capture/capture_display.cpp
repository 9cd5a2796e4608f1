// The display back end of the capture platform: a console that is never shown. Each
// update hands the frame to CaptureConfig.present and moves the simulated clock on by one
// frame; the key drain of a frame finds the presses listed for it.

#include <cstdio>
#include <vector>

#include "platform/capture/capture_platform.h"
#include "platform/display/display_backend.h"
#include "platform/display_kit.h"

static struct {
  int64_t presented = 0;      // Consoles updated: the simulated clock's frame count
  int64_t pumped = 0;         // Frames presented whose presses are queued
  size_t nextKey = 0;         // First entry of CaptureConfig.keys not yet queued
} Display;

void ResetCaptureDisplay() { Display = {}; }

int64_t CaptureFramesPresented() { return Display.presented; }

namespace {
class HandOff final : public ConsoleOutput {
 public:
  HandOff(int width, int height) : width_(width), height_(height) {}

  void Present(const Pixel* content) override {
    if (content == nullptr) throw DynamicError("capture: a console was updated before a surface was copied on");
    if (CaptureConfig.present) CaptureConfig.present(Display.presented, content, width_, height_);
    ++Display.presented;
  }

  void Pump(std::deque<int>& keys) override {
    // The drain of the frame presented last finds its listed presses, then, after the last frame, Escape.
    if (Display.pumped == Display.presented) return;
    Display.pumped = Display.presented;
    const int64_t frame = Display.presented - 1;
    const std::vector<CaptureKey>& listed = CaptureConfig.keys;
    while (Display.nextKey < listed.size() && listed[Display.nextKey].frame < frame) ++Display.nextKey;
    while (Display.nextKey < listed.size() && listed[Display.nextKey].frame == frame) {
      keys.push_back(listed[Display.nextKey++].code);
    }
    if (frame == CaptureConfig.lastFrame) keys.push_back(kEscapeKey);
  }

 private:
  int width_;
  int height_;
};

std::unique_ptr<ConsoleOutput> OpenHandOff(const ConsoleSettings& settings) {
  return std::make_unique<HandOff>(settings.width, settings.height);
}

void TellLock() {
  if (CaptureConfig.lock) CaptureConfig.lock(Display.presented);
}

// Every message of the capture starts with the program's name.
void ReportToStandardError(const char* message) { std::fprintf(stderr, "kira-capture: %s\n", message); }
}  // namespace

const DisplayBackend& PlatformDisplayBackend() {
  static const DisplayBackend backend{OpenHandOff, TellLock, ReportToStandardError};
  return backend;
}
