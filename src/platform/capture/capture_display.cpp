// The display kit of the capture platform: a console that is never shown. Each update
// hands the frame to CaptureConfig.present and moves the simulated clock on by one
// frame; the key drain of a frame finds the presses listed for it.

#include <cstdio>
#include <deque>
#include <vector>

#include "common/frame.h"
#include "platform/capture/capture_platform.h"
#include "platform/display_kit.h"

static struct {
  int64_t presented = 0;      // Consoles updated: the simulated clock's frame count
  size_t nextKey = 0;         // First entry of CaptureConfig.keys not yet queued
} Display;

void ResetCaptureDisplay() { Display = {}; }

int64_t CaptureFramesPresented() { return Display.presented; }

void DynamicError::Report() const { std::fprintf(stderr, "%s\n", message_.c_str()); }

struct PixelFormat::Impl {
  int bits;
  uint32_t red, green, blue, alpha;
};

PixelFormat::PixelFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
    : impl(new Impl{bits, redMask, greenMask, blueMask, alphaMask}) {}

PixelFormat::~PixelFormat() { delete impl; }

struct KeyPress::Impl {
  int code;
};

KeyPress::~KeyPress() { delete impl; }

int KeyPress::Code() const { return impl != nullptr ? impl->code : 0; }

struct DisplayConsole::Impl {
  bool open = false;
  int width = 0;
  int height = 0;
  const Pixel* content = nullptr;  // The surface last copied on; it outlives every update
  std::deque<int> keys;            // Presses waiting in this frame's drain
};

DisplayConsole::DisplayConsole() : impl(new Impl) {}

DisplayConsole::~DisplayConsole() { delete impl; }

bool DisplayConsole::Option(const char* text) {
  const std::string option = text != nullptr ? text : "";
  return option == "fullscreen output" || option == "windowed output" || option == "hide cursor";
}

void DisplayConsole::Open(const char*, int width, int height, const PixelFormat& format, int) {
  const PixelFormat::Impl& layout = *format.impl;
  if (layout.bits != 32 || layout.red != kPixelRedMask || layout.green != kPixelGreenMask ||
      layout.blue != kPixelBlueMask) {
    throw DynamicError("capture: only 32-bit 0x00RRGGBB frames can be captured");
  }
  if (width < 1 || height < 1) throw DynamicError("capture: a console needs a size of at least 1x1");
  impl->open = true;
  impl->width = width;
  impl->height = height;
}

int DisplayConsole::Width() const { return impl->width; }

int DisplayConsole::Height() const { return impl->height; }

bool DisplayConsole::KeyWaiting() { return !impl->keys.empty(); }

KeyPress DisplayConsole::ReadKey() {
  if (impl->keys.empty()) throw DynamicError("capture: a key was read while none was waiting");
  const int code = impl->keys.front();
  impl->keys.pop_front();
  return KeyPress(new KeyPress::Impl{code});
}

void DisplayConsole::Update() {
  if (!impl->open) throw DynamicError("capture: a console was updated before it was opened");
  if (impl->content == nullptr) throw DynamicError("capture: a console was updated before a surface was copied on");
  const int64_t frame = Display.presented;
  if (CaptureConfig.present) CaptureConfig.present(frame, impl->content, impl->width, impl->height);
  ++Display.presented;

  // This frame's drain finds its listed presses, then, after the last frame, Escape.
  const std::vector<CaptureKey>& keys = CaptureConfig.keys;
  while (Display.nextKey < keys.size() && keys[Display.nextKey].frame < frame) ++Display.nextKey;
  while (Display.nextKey < keys.size() && keys[Display.nextKey].frame == frame) {
    impl->keys.push_back(keys[Display.nextKey++].code);
  }
  if (frame == CaptureConfig.lastFrame) impl->keys.push_back(kEscapeKey);
}

void DisplayConsole::Close() { impl->open = false; }

struct FrameSurface::Impl {
  int width;
  int height;
  std::vector<Pixel> pixels;
  bool locked = false;
};

FrameSurface::FrameSurface(int width, int height, const PixelFormat& format) {
  if (width < 1 || height < 1) throw DynamicError("capture: a surface needs a size of at least 1x1");
  if (format.impl->bits != 32) throw DynamicError("capture: only 32-bit surfaces can be captured");
  impl = new Impl{width, height, std::vector<Pixel>(static_cast<size_t>(width) * height, 0)};
}

FrameSurface::~FrameSurface() { delete impl; }

void* FrameSurface::Lock() {
  if (CaptureConfig.lock) CaptureConfig.lock(Display.presented);
  impl->locked = true;
  return impl->pixels.data();
}

void FrameSurface::Unlock() { impl->locked = false; }

void FrameSurface::CopyTo(DisplayConsole& console) {
  if (console.impl->width != impl->width || console.impl->height != impl->height) {
    throw DynamicError("capture: a surface was copied onto a console of another size");
  }
  // The console shows the surface itself: nothing touches it between the copy and the update.
  console.impl->content = impl->pixels.data();
}
