// The display kit, written once over the back end of the platform (display_backend.h):
// the pixel format, the surfaces' pixels, the key queue and every check of the kit's calls.

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display_backend.h"
#include "platform/display_kit.h"
#include "platform/frame_lock_hook.h"

// What the program chose for the next console.
static struct {
  bool paced = true;
  bool integerScale = false;
  int stepsPerSecond = kDefaultStepsPerSecond;
} Presentation;

void SetPresentPacing(bool paced) { Presentation.paced = paced; }

void SetIntegerScale(bool integer) { Presentation.integerScale = integer; }

// The floor of 1 keeps the promise ConsoleSettings makes about this field: 0 or -5 is stored as 1,
// while 50 stays 50.
void SetShowRate(int stepsPerSecond) { Presentation.stepsPerSecond = std::max(stepsPerSecond, 1); }

static std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Both bounds are inclusive and apply to each side alone: 1 and 16384 pass, 0 and 16385 do not.
// Consoles and surfaces share this test.
static bool SizeInRange(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxConsoleSide && height <= kMaxConsoleSide;
}

void DynamicError::Report() const { PlatformDisplayBackend().report(message_.c_str()); }

// Empty because the constructor accepts a single layout, so there is nothing to remember. Open and
// FrameSurface can therefore ignore their format argument: an existing PixelFormat has already
// passed the check.
struct PixelFormat::Impl {};

PixelFormat::PixelFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask) {
  // Frames are shown, handed on and written as they are laid out in memory.
  if (bits != kPixelBits || redMask != kPixelRedMask || greenMask != kPixelGreenMask || blueMask != kPixelBlueMask ||
      alphaMask != 0) {
    throw DynamicError("display: cannot make the pixel format: only 32-bit 0x00RRGGBB pixels are supported");
  }
  impl = new Impl;
}

PixelFormat::~PixelFormat() { delete impl; }

struct KeyPress::Impl {
  int code;
};

KeyPress::~KeyPress() { delete impl; }

// A default-made or moved-from press holds no Impl and reads as code 0.
int KeyPress::Code() const { return impl != nullptr ? impl->code : 0; }

// The two option flags survive Close and shape every later Open. The other members describe one
// open console, and Close resets them.
struct DisplayConsole::Impl {
  bool fullscreen = false;
  bool hideCursor = false;
  std::unique_ptr<ConsoleOutput> output;  // Null while the console is closed
  int width = 0;
  int height = 0;
  std::deque<int> keys;            // Codes of the presses not read yet, oldest first
  const Pixel* content = nullptr;  // The surface last copied on; it outlives every update
};

// A null output is the one sign of a closed console. The text in what completes the message, as in
// "display: cannot read a key: the console is not open".
static void RequireOpen(const DisplayConsole::Impl& console, const char* what) {
  if (console.output == nullptr) throw DynamicError(std::string("display: cannot ") + what + ": the console is not open");
}

DisplayConsole::DisplayConsole() : impl(new Impl) {}

DisplayConsole::~DisplayConsole() { delete impl; }

bool DisplayConsole::Option(const char* text) {
  const std::string option = text != nullptr ? text : "";
  if (option == "fullscreen output") {
    impl->fullscreen = true;
  } else if (option == "windowed output") {
    impl->fullscreen = false;
  } else if (option == "hide cursor") {
    impl->hideCursor = true;
  } else {
    return false;
  }
  return true;
}

void DisplayConsole::Open(const char* title, int width, int height, const PixelFormat&, int) {
  // Closing comes before the size check, so a refused size or a failing back end leaves the
  // console closed, not showing its former output.
  Close();
  if (!SizeInRange(width, height)) {
    throw DynamicError("display: cannot open a " + SizeText(width, height) + " console: the size is out of range");
  }
  const ConsoleSettings settings{title != nullptr ? title : "", width,     height,
                                 impl->fullscreen,               impl->hideCursor, Presentation.paced,
                                 Presentation.integerScale,      Presentation.stepsPerSecond};
  // If this throws, output stays null and the size stays 0 x 0, as Close left them.
  impl->output = PlatformDisplayBackend().open(settings);
  impl->width = width;
  impl->height = height;
}

int DisplayConsole::Width() const {
  RequireOpen(*impl, "tell the width");
  return impl->width;
}

int DisplayConsole::Height() const {
  RequireOpen(*impl, "tell the height");
  return impl->height;
}

bool DisplayConsole::KeyWaiting() {
  // Pump adds to the presses still unread, so asking repeatedly loses none. A closed console has
  // an empty queue and simply answers false.
  if (impl->output != nullptr) impl->output->Pump(impl->keys);
  return !impl->keys.empty();
}

KeyPress DisplayConsole::ReadKey() {
  if (impl->output != nullptr) impl->output->Pump(impl->keys);
  // Like reading a keyboard, this waits for a press when none is there yet, where one can come.
  while (impl->keys.empty()) {
    RequireOpen(*impl, "read a key");
    // A true Wait does not promise a key, so the loop pumps and tests again. A false one must end
    // it, or the loop would spin forever.
    if (!impl->output->Wait()) throw DynamicError("display: cannot read a key: none is waiting");
    impl->output->Pump(impl->keys);
  }
  const int code = impl->keys.front();
  impl->keys.pop_front();
  return KeyPress(new KeyPress::Impl{code});
}

void DisplayConsole::Update() {
  RequireOpen(*impl, "present the frame");
  impl->output->Present(impl->content);
}

void DisplayConsole::Close() {
  impl->output.reset();
  // Unread presses are dropped here, so a reopened console cannot receive keys meant for the
  // previous one.
  impl->keys.clear();
  impl->content = nullptr;
  impl->width = 0;
  impl->height = 0;
}

struct FrameSurface::Impl {
  std::vector<Pixel> pixels;
  int width = 0;
  int height = 0;
};

FrameSurface::FrameSurface(int width, int height, const PixelFormat&) {
  const std::string size = SizeText(width, height);
  if (!SizeInRange(width, height)) throw DynamicError("display: cannot make a " + size + " surface: the size is out of range");
  impl = new Impl;
  try {
    impl->pixels.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    // A constructor that throws never gets its destructor run, so impl has to be freed by hand.
    delete impl;
    throw DynamicError("display: cannot make a " + size + " surface: out of memory");
  }
  impl->width = width;
  impl->height = height;
}

FrameSurface::~FrameSurface() { delete impl; }

// The program's look at each frame (kira --trace), and the frames locked so far.
static FrameLockHook LockHook;
static int64_t FramesLocked = 0;

void SetFrameLockHook(FrameLockHook hook) { LockHook = std::move(hook); }

void* FrameSurface::Lock() {
  if (const auto lock = PlatformDisplayBackend().lock) lock();
  // The hook gets the count before it is raised: 0 at the first lock, 1 at the second. The count
  // covers all surfaces and runs without a hook too, so one installed after three locks starts at
  // 3.
  if (LockHook) LockHook(FramesLocked);
  ++FramesLocked;
  return impl->pixels.data();
}

// Nothing to release: the pixels are ordinary memory that is not resized after construction.
void FrameSurface::Unlock() {}

void FrameSurface::CopyTo(DisplayConsole& console) {
  DisplayConsole::Impl& target = *console.impl;
  RequireOpen(target, "copy the frame");
  // Sizes must match exactly, since Copy receives a bare pointer and no dimensions. A mismatch
  // throws before anything changes, so the earlier content stays current.
  if (target.width != impl->width || target.height != impl->height) {
    throw DynamicError("display: cannot copy a " + SizeText(impl->width, impl->height) + " surface onto a " +
                       SizeText(target.width, target.height) + " console");
  }
  target.output->Copy(impl->pixels.data());
  // Only the address is kept, so Update hands the back end this surface's own pixels.
  target.content = impl->pixels.data();
}
