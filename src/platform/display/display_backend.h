#pragma once
// What a display back end implements behind the display kit. The kit's objects
// (display_kit.h) are written once (display_kit.cpp) over it: the pixel format, the
// surfaces' pixels, the key queue, every size check and the kit's messages. A back end
// only opens and closes its output, presents a finished frame and pumps its events into
// the shared key queue.
//
// Each platform links one back end as its own (PlatformDisplayBackend).

#include <deque>
#include <memory>

#include "common/frame.h"

// How a console is to be opened: its options and its size.
struct ConsoleSettings {
  const char* title;  // The window's title, never null
  int width;          // The frame's size in pixels, 1 .. kMaxConsoleSide
  int height;
  bool fullscreen;    // "fullscreen output" was the last of it and "windowed output"
  bool hideCursor;    // "hide cursor" was asked for
  bool paced;         // Present keeps the show's steps and the display's refreshes (SetPresentPacing)
  bool integerScale;  // A full screen scales by whole multiples (SetIntegerScale)
  int stepsPerSecond; // The show's steps a second when paced (SetShowRate), 1 or more
};

constexpr int kMaxConsoleSide = 16384;       // Largest width or height a console or surface takes
constexpr int kDefaultStepsPerSecond = 60;   // The show's steps a second unless SetShowRate says otherwise

// One open console's output: a window, a canvas, a hand-off. Closed by destruction.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // Takes the pixels of a surface of the console's size, copied onto the console; they stay
  // as they are until the next Present.
  virtual void Copy(const Pixel* pixels) { (void)pixels; }
  // Shows the content last copied on (null: none yet).
  virtual void Present(const Pixel* content) = 0;
  // Moves the key presses that arrived since the last pump onto keys, oldest first: key
  // codes as display_kit.h gives them; a request to close the window is kEscapeKey.
  virtual void Pump(std::deque<int>& keys) = 0;
  // Waits a little for more events; false when none can arrive while the caller waits.
  virtual bool Wait() { return false; }
};

// The primitives of one display.
struct DisplayBackend {
  // Opens a console's output as settings say; throws DynamicError when it cannot.
  std::unique_ptr<ConsoleOutput> (*open)(const ConsoleSettings& settings);
  // Tells that a surface is locked to be drawn into (for the capture's hand-off); may be null.
  void (*lock)();
  // Shows an error's message to the user.
  void (*report)(const char* message);
};

// The back end of the platform linked in; each platform defines it once.
const DisplayBackend& PlatformDisplayBackend();
