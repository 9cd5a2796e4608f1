#pragma once
// What the show needs of a frame-buffer display kit: a console (window or full
// screen), a pixel format, an off-screen surface, key presses and the kit's error.
// Objects are released by destruction. Every operation may throw DynamicError.

#include <cstdint>
#include <string>
#include <utility>

class PixelFormat;

constexpr int kEscapeKey = 27;  // Escape's key code; a request to close the window reads as Escape too

// How a console shows frames, as the program's options say; each takes effect at the next Open.
// Whether Update paces the show (its steps at their rate, the newest frame at each refresh of
// the display; the default) or shows every frame at once.
void SetPresentPacing(bool paced);
// Whether a full screen scales the frame by the largest whole multiple that fits (off by default).
void SetIntegerScale(bool integer);
// The show's steps a second (60 by default), which a paced console keeps whatever the display's refresh rate.
void SetShowRate(int stepsPerSecond);

// The kit's error: carries a message saying what failed and why.
class DynamicError {
 public:
  explicit DynamicError(std::string message) : message_(std::move(message)) {}
  // Shows the error to the user (desktop: the message and a line break on standard error).
  void Report() const;
  // The message text.
  const char* Message() const { return message_.c_str(); }

 private:
  std::string message_;
};

// Direct colour layout of pixels.
class PixelFormat {
 public:
  // A direct-colour format of bits per pixel with the given channel masks.
  PixelFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);
  ~PixelFormat();
  PixelFormat(const PixelFormat&) = delete;
  PixelFormat& operator=(const PixelFormat&) = delete;

  struct Impl;
  Impl* impl = nullptr;
};

// One key press taken from the console.
class KeyPress {
 public:
  struct Impl;

  KeyPress() = default;
  explicit KeyPress(Impl* implementation) : impl(implementation) {}
  // Releases the key press.
  ~KeyPress();
  KeyPress(KeyPress&& other) noexcept : impl(std::exchange(other.impl, nullptr)) {}
  KeyPress& operator=(KeyPress&& other) noexcept {
    KeyPress old(std::move(other));
    std::swap(impl, old.impl);
    return *this;
  }
  KeyPress(const KeyPress&) = delete;
  KeyPress& operator=(const KeyPress&) = delete;

  // The key's code: kEscapeKey for Escape, upper-case ASCII for letters ('K' is 75).
  int Code() const;

  Impl* impl = nullptr;
};

// A window or the full screen that shows frames and collects key presses.
class DisplayConsole {
 public:
  // A closed console.
  DisplayConsole();
  // Releases the console, closed or not.
  ~DisplayConsole();
  DisplayConsole(const DisplayConsole&) = delete;
  DisplayConsole& operator=(const DisplayConsole&) = delete;

  // Takes an option for the next open: "fullscreen output", "windowed output", "hide cursor"; unknown text changes nothing.
  bool Option(const char* text);
  // Opens the display with a title, size, format and page count.
  void Open(const char* title, int width, int height, const PixelFormat& format, int pages);
  // Width of the open display in pixels.
  int Width() const;
  // Height of the open display in pixels.
  int Height() const;
  // True when a key press waits; returns at once and keeps the window responsive.
  bool KeyWaiting();
  // The oldest waiting key press.
  KeyPress ReadKey();
  // Presents the content last copied onto the console.
  void Update();
  // Gives up the display.
  void Close();

  struct Impl;
  Impl* impl = nullptr;
};

// Off-screen pixels that keep their contents from frame to frame.
class FrameSurface {
 public:
  // A surface of width x height pixels in format, zero when created.
  FrameSurface(int width, int height, const PixelFormat& format);
  ~FrameSurface();
  FrameSurface(const FrameSurface&) = delete;
  FrameSurface& operator=(const FrameSurface&) = delete;

  // Address of pixel (0, 0) until Unlock; rows lie exactly width pixels apart.
  void* Lock();
  // Ends the access that Lock began.
  void Unlock();
  // Makes the whole surface the console's content.
  void CopyTo(DisplayConsole& console);

  struct Impl;
  Impl* impl = nullptr;
};
