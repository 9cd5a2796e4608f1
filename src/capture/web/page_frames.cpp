#include "capture/web/page_frames.h"

#include <cstdint>

#include "platform/capture/capture_platform.h"

// The page's side (page_frames.js): encodes one frame of width x height pixels, 0x00RRGGBB,
// and returns once its encoder has room for the next.
extern "C" void kira_page_frame(const Pixel* pixels, int width, int height, double frame);
// The page's side: the capture has ended with status.
extern "C" void kira_page_done(int status);

void HandFramesToPage() {
  const FramePresenter outputs = CaptureConfig.present;
  CaptureConfig.present = [outputs](int64_t frame, const Pixel* pixels, int width, int height) {
    if (outputs) outputs(frame, pixels, width, height);
    kira_page_frame(pixels, width, height, static_cast<double>(frame));
  };
}

void TellPageTheEnd(int status) { kira_page_done(status); }
