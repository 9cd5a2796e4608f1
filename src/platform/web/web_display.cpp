// The display kit in the browser: the frame is drawn on the page's canvas, which the
// page scales to fit at 4:3 (pixelated, so the interlaced rows stay sharp), each frame
// shown on the browser's next animation frame, and key presses taken from the page in
// arrival order.

#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/frame.h"
#include "platform/display_kit.h"
#include "platform/web/web_page.h"

constexpr int kMaxSide = 16384;  // Largest width or height a surface or console takes (the canvas's limit)
constexpr uint8_t kOpaque = 255; // Alpha of every pixel shown

void DynamicError::Report() const {
  const std::string text = "kira: " + message_;
  kira_page_error(text.c_str());
}

struct PixelFormat::Impl {
  int bits;
};

PixelFormat::PixelFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t) {
  // The page's canvas takes the frame's layout only.
  if (bits != kPixelBits || redMask != kPixelRedMask || greenMask != kPixelGreenMask || blueMask != kPixelBlueMask) {
    throw DynamicError("display: only 32-bit 0x00RRGGBB pixels can be shown");
  }
  impl = new Impl{bits};
}

PixelFormat::~PixelFormat() { delete impl; }

struct KeyPress::Impl {
  int code;
};

KeyPress::~KeyPress() { delete impl; }

int KeyPress::Code() const { return impl != nullptr ? impl->code : 0; }

struct DisplayConsole::Impl {
  bool fullscreen = false;
  bool open = false;
  int width = 0;
  int height = 0;
  const Pixel* content = nullptr;  // The surface last copied on; it outlives every update
  std::vector<uint8_t> rgba;       // The content as the canvas takes it
};

DisplayConsole::DisplayConsole() : impl(new Impl) {}

DisplayConsole::~DisplayConsole() {
  if (impl->open) Close();
  delete impl;
}

bool DisplayConsole::Option(const char* text) {
  const std::string option = text != nullptr ? text : "";
  if (option == "fullscreen output") impl->fullscreen = true;
  if (option == "windowed output") impl->fullscreen = false;
  // The page hides the cursor over the canvas in its full screen, and shows it in a window.
  return option == "fullscreen output" || option == "windowed output" || option == "hide cursor";
}

void DisplayConsole::Open(const char*, int width, int height, const PixelFormat&, int) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw DynamicError("display: cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
                       " canvas: the size is out of range");
  }
  impl->width = width;
  impl->height = height;
  impl->rgba.assign(static_cast<size_t>(width) * height * 4, kOpaque);
  impl->content = nullptr;
  kira_console_open(width, height, impl->fullscreen ? 1 : 0);
  impl->open = true;
}

int DisplayConsole::Width() const { return impl->width; }

int DisplayConsole::Height() const { return impl->height; }

bool DisplayConsole::KeyWaiting() { return kira_console_keys_waiting() > 0; }

KeyPress DisplayConsole::ReadKey() {
  if (kira_console_keys_waiting() == 0) throw DynamicError("display: a key was read while none was waiting");
  return KeyPress(new KeyPress::Impl{kira_console_read_key()});
}

void DisplayConsole::Update() {
  if (!impl->open) throw DynamicError("display: a console was updated before it was opened");
  if (impl->content != nullptr) {
    // 0x00RRGGBB to the canvas's R, G, B, A bytes; alpha stays opaque from Open.
    const size_t pixels = static_cast<size_t>(impl->width) * impl->height;
    uint8_t* out = impl->rgba.data();
    for (size_t n = 0; n < pixels; ++n, out += 4) {
      const Pixel pixel = impl->content[n];
      out[0] = static_cast<uint8_t>(pixel >> 16);
      out[1] = static_cast<uint8_t>(pixel >> 8);
      out[2] = static_cast<uint8_t>(pixel);
    }
  }
  kira_console_present(impl->rgba.data(), impl->width, impl->height);
  // The frame loop stays a loop: it continues on the next animation frame, and the page
  // handles its events (keys among them) meanwhile.
  kira_console_next_frame();
}

void DisplayConsole::Close() {
  if (!impl->open) return;
  impl->open = false;
  kira_console_close();
}

struct FrameSurface::Impl {
  int width;
  int height;
  std::vector<Pixel> pixels;
};

FrameSurface::FrameSurface(int width, int height, const PixelFormat&) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw DynamicError("display: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                       " surface: the size is out of range");
  }
  impl = new Impl{width, height, std::vector<Pixel>(static_cast<size_t>(width) * height, 0)};
}

FrameSurface::~FrameSurface() { delete impl; }

void* FrameSurface::Lock() { return impl->pixels.data(); }

void FrameSurface::Unlock() {}

void FrameSurface::CopyTo(DisplayConsole& console) {
  if (console.impl->width != impl->width || console.impl->height != impl->height) {
    throw DynamicError("display: a surface was copied onto a console of another size");
  }
  // The console converts the surface itself at its update: nothing touches it in between.
  console.impl->content = impl->pixels.data();
}
