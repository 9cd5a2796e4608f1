// The display back end on SDL2: a window or a desktop-sized full screen that shows the
// 1024x768 frame scaled and letterboxed, frames in our own memory uploaded to a
// streaming texture (or, where OpenGL draws in software, scaled by us into the window's
// own pixels), the show's steps let go at its own rate and the newest frame shown at each
// refresh of the display, and key presses collected in arrival order.

#include "platform/sdl/sdl_display.h"

#include <SDL.h>

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/frame.h"
#include "common/frame_scaler.h"
#include "platform/display/display_backend.h"
#include "platform/display_kit.h"
#include "platform/sdl/present_pacing.h"
#include "platform/x11/window_watch.h"
#include "resources/program_icon.h"

constexpr int kNoCharacterBase = 256;      // Codes of keys without a character start here
constexpr long kMaxRefreshHz = 1000;       // Highest refresh rate KIRA_REFRESH_RATE takes
// Names in the driver string of OpenGL drivers that draw on the processor: Mesa's
// llvmpipe, softpipe and swrast ("Software Rasterizer"), and Windows' own "GDI Generic".
constexpr const char* kSoftwareGlNames[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"};
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER: glGetString's name for the driver string
constexpr int kProbeDraws = 3;            // Timed scaled draws that tell whether the renderer is slow
// A scaled draw slower than this, a quarter of a 60 Hz refresh, means the renderer works
// on the processor (or a GPU too weak to help); our own scaler then costs less.
constexpr int64_t kSlowDrawNs = 4000000;

// Everything SDL holds for one open console.
struct SdlConsole {
  bool fullscreen = false;
  bool hideCursor = false;
  bool integerScale = false;
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // A full screen scaled by us into the window's surface, which SDL then shows, in place
  // of the renderer; the scaler fits the surface last drawn into, whose bars are black.
  bool cpuScaled = false;
  FrameScaler scaler;
  SDL_Surface* scaledSurface = nullptr;
  bool wholeUpdate = true;  // The next present shows the bars too, not only the frame
  int width = 0;
  int height = 0;
  bool paced = true;      // Present paces the show's steps and the display's refreshes
  FramePacer pacer;       // The show's steps and the display's refreshes
  long long presents = 0;        // Frames presented since the open, for KIRA_PRESENT_STATS
  long long steps = 0;           // Frames finished since the open, presented or not
  int64_t firstPresentNs = 0;    // Clock reading of the first present
  int64_t lastPresentNs = 0;     // Clock reading of the last present
  int64_t lastStepNs = 0;        // Clock reading when the last frame was finished
};

static std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

static DynamicError SdlFailure(const std::string& what) { return DynamicError("display: " + what + ": " + SDL_GetError()); }

static int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

static void SleepUntil(int64_t clockNs) {
  const int64_t waitNs = clockNs - NowNs();
  if (waitNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
}

// Only kira draws through SDL, and every message of kira starts with its name.
static void ReportOnStandardError(const char* message) { std::fprintf(stderr, "kira: %s\n", message); }

int KeyCodeOf(int32_t sdlKey, int32_t sdlScancode) {
  if (sdlKey >= 'a' && sdlKey <= 'z') return sdlKey - 'a' + 'A';
  if (sdlKey > 0 && sdlKey < 128) return sdlKey;  // Escape is 27 in both
  // A layout with no Latin letter on a letter key (Cyrillic, Greek): the key's position
  // decides, so K, R and T work where they are on a US keyboard.
  if (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z) return 'A' + (sdlScancode - SDL_SCANCODE_A);
  return kNoCharacterBase + sdlScancode;
}

// With KIRA_PRESENT_STATS set, says how many frames were shown, over how long, and
// whether they were paced, then how many the show finished (presented or not) over the
// same span: a measuring aid (bench/live_rate.sh, the end-to-end tests) that changes
// nothing on the screen.
static void ReportPresentStats(const SdlConsole& console) {
  if (console.presents == 0 || std::getenv("KIRA_PRESENT_STATS") == nullptr) return;
  std::fprintf(stderr, "display: %lld frames presented in %.3f s, %s\n", console.presents,
               static_cast<double>(console.lastPresentNs - console.firstPresentNs) / 1e9,
               console.paced ? "paced" : "unpaced");
  std::fprintf(stderr, "display: %lld steps in %.3f s\n", console.steps,
               static_cast<double>(console.lastStepNs - console.firstPresentNs) / 1e9);
}

#if defined(__linux__) && defined(__SANITIZE_ADDRESS__)
#define KIRA_KEEP_LIBRARIES_LOADED 1
#elif defined(__linux__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIRA_KEEP_LIBRARIES_LOADED 1
#endif
#endif

#ifdef KIRA_KEEP_LIBRARIES_LOADED
static int KeepLoaded(dl_phdr_info* library, size_t, void*) {
  if (library->dlpi_name != nullptr && library->dlpi_name[0] != '\0') {
    dlopen(library->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}
#endif

// Sanitized builds only: every library loaded so far stays in memory until exit. A GL
// driver keeps data for the life of the process, reachable only from its own globals;
// once SDL unloaded it, LeakSanitizer would report that data as leaked, from a module it
// can no longer name, which no suppression can single out without hiding leaks of ours.
static void KeepLibrariesLoaded() {
#ifdef KIRA_KEEP_LIBRARIES_LOADED
  dl_iterate_phdr(KeepLoaded, nullptr);
#endif
}

// Frees what SDL holds for the console; the console is closed afterwards.
static void ReleaseDisplay(SdlConsole& console) {
  ReportPresentStats(console);
  console.presents = 0;
  console.steps = 0;
  if (console.texture != nullptr) SDL_DestroyTexture(console.texture);
  if (console.renderer != nullptr) SDL_DestroyRenderer(console.renderer);
  if (console.window != nullptr) SDL_DestroyWindow(console.window);
  console.texture = nullptr;
  console.renderer = nullptr;
  console.window = nullptr;
  console.cpuScaled = false;
  console.scaledSurface = nullptr;
  if (console.videoStarted) {
    SDL_ShowCursor(SDL_ENABLE);
    KeepLibrariesLoaded();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  console.videoStarted = false;
}

// SDL's drivers for a desktop session, as the environment offers them; empty without
// one. SDL's other drivers (off-screen, a bare console) would run the show unseen.
static std::string DesktopVideoDrivers() {
#ifdef _WIN32
  return "windows";
#else
  std::string drivers;
  if (std::getenv("DISPLAY") != nullptr) drivers = "x11";
  if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
#endif
}

// Refreshes per second of the display the window is on; 0 when SDL does not know. A
// display that reports a wrong rate is put right with KIRA_REFRESH_RATE=HZ.
static int RefreshRateOf(SDL_Window* window) {
  if (const char* given = std::getenv("KIRA_REFRESH_RATE"); given != nullptr && given[0] != '\0') {
    char* end = nullptr;
    const long hz = std::strtol(given, &end, 10);
    if (*end == '\0' && hz > 0 && hz <= kMaxRefreshHz) return static_cast<int>(hz);
  }
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display >= 0 ? display : 0, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Moves every waiting SDL event into the key queue; a close request becomes Escape, and
// a window destroyed from outside ends the show through the kit's error.
static void PumpEvents(SdlConsole& console, std::deque<int>& keys) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN) {
      keys.push_back(KeyCodeOf(event.key.keysym.sym, event.key.keysym.scancode));
    } else if (event.type == SDL_QUIT) {
      keys.push_back(kEscapeKey);  // A close request reads as Escape
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
      console.pacer.refreshNs = TickPeriodNs(RefreshRateOf(console.window));
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      console.scaledSurface = nullptr;  // A new mode: the bars are cleared again
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      console.wholeUpdate = true;  // Whatever covered the bars has gone
    } else if (event.type == SDL_SYSWMEVENT && DestroysWindow(event.syswm.msg, console.window)) {
      throw DynamicError("display: the window was closed from outside the show");
    }
  }
}

// Gives the window the program's icon; a window manager that ignores icons loses nothing.
static void SetProgramIcon(SDL_Window* window) {
  static uint32_t pixels[kProgramIconSize * kProgramIconSize];
  PaintProgramIcon(pixels);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kProgramIconSize, kProgramIconSize, 32,
                                                         kProgramIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// Whether the renderer SDL tries first for a full screen (the one SDL_HINT_RENDER_DRIVER
// names, else its first) draws with OpenGL, and so needs an OpenGL window.
static bool RendererNeedsOpenGl() {
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  std::string driver = named != nullptr ? named : "";
  SDL_RendererInfo info;
  if (driver.empty() && SDL_GetRenderDriverInfo(0, &info) == 0) driver = info.name;
  return driver.rfind("opengl", 0) == 0;
}

// The driver string of the OpenGL context the renderer draws with; "" for a renderer
// without one.
static std::string GlDriverName(const SDL_RendererInfo& info) {
  if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) return "";
  using GetString = const unsigned char* (*)(unsigned name);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Nanoseconds the renderer takes for one finished draw of a width x height frame scaled
// to the whole screen (reading a pixel back waits for it): the fastest of a few after a
// first that lets the driver set itself up. Nothing is shown; 0 when it cannot tell.
static int64_t ScaledDrawNs(SDL_Renderer* renderer, int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) return 0;
  const SDL_Rect corner{0, 0, 1, 1};
  uint32_t pixel = 0;
  int64_t fastestNs = 0;
  for (int draw = 0; draw <= kProbeDraws; ++draw) {
    const int64_t startNs = NowNs();
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    if (SDL_RenderReadPixels(renderer, &corner, SDL_PIXELFORMAT_RGB888, &pixel, sizeof pixel) != 0) break;
    const int64_t drawNs = NowNs() - startNs;
    if (draw == 1 || (draw > 1 && drawNs < fastestNs)) fastestNs = drawNs;
  }
  SDL_DestroyTexture(texture);
  return fastestNs;
}

bool ScaledDrawTooSlow(int64_t drawNs) { return drawNs > kSlowDrawNs; }

// Why a full screen is better scaled by us than by the renderer: it draws on the
// processor, or draws a scaled frame slowly; "" when the renderer is the better choice.
// KIRA_SCALE_ON_RENDERER keeps the renderer whatever it is, so that the tests of that path
// run it where OpenGL draws in software.
static std::string ReasonToScaleOnProcessor(SDL_Renderer* renderer, int width, int height) {
  if (std::getenv("KIRA_SCALE_ON_RENDERER") != nullptr) return "";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return "";
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return "SDL's renderer draws in software";
  const std::string driver = GlDriverName(info);
  for (const char* name : kSoftwareGlNames) {
    if (driver.find(name) != std::string::npos) return "OpenGL draws in software (" + driver + ")";
  }
  const int64_t drawNs = ScaledDrawNs(renderer, width, height);
  if (ScaledDrawTooSlow(drawNs)) {
    return std::string(info.name) + " takes " + std::to_string(drawNs / 1000) + " us for a scaled frame";
  }
  return "";
}

// Whether a surface holds pixels laid out as the frame's, 32-bit 0x00RRGGBB or the same
// with alpha above that the screen ignores.
static bool HoldsFramePixels(const SDL_Surface* surface) {
  return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// The window's surface with the scaler fitted to it. A new surface (a new mode) is
// blackened whole, once, and its next present shows all of it.
static SDL_Surface* ScaledSurface(SdlConsole& console) {
  SDL_Surface* surface = SDL_GetWindowSurface(console.window);
  if (surface == nullptr) throw SdlFailure("cannot draw into the full screen");
  if (surface == console.scaledSurface && surface->w == console.scaler.targetWidth &&
      surface->h == console.scaler.targetHeight) {
    return surface;
  }
  if (!HoldsFramePixels(surface)) throw DynamicError("display: cannot draw into the full screen: its pixel format changed");
  console.scaler = MakeFrameScaler(console.width, console.height, surface->w, surface->h, console.integerScale);
  if (SDL_LockSurface(surface) != 0) throw SdlFailure("cannot draw into the full screen");
  ClearScreen(console.scaler, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
  SDL_UnlockSurface(surface);
  console.scaledSurface = surface;
  console.wholeUpdate = true;
  return surface;
}

// Shows the window's surface: the frame's rectangle, or all of it after a new mode or
// when something uncovered the bars. A surface that a resize just made stale shows
// nothing; the next frame draws into the new one.
static void PresentScaledSurface(SdlConsole& console) {
  const FrameScaler& scaler = console.scaler;
  const SDL_Rect frame{scaler.left, scaler.top, scaler.width, scaler.height};
  const int failed = console.wholeUpdate ? SDL_UpdateWindowSurface(console.window)
                                         : SDL_UpdateWindowSurfaceRects(console.window, &frame, 1);
  if (failed == 0) console.wholeUpdate = false;
}

// Turns an open full screen from the renderer to our own scaling into the window's
// surface, when SDL gives one in the frame's pixel layout; false, with no renderer,
// otherwise.
static bool StartScalingOnProcessor(SdlConsole& console) {
  SDL_DestroyRenderer(console.renderer);
  console.renderer = nullptr;
  // SDL's own framebuffer (shared memory on X11), not a renderer's texture again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(console.window);
  if (surface == nullptr || !HoldsFramePixels(surface)) return false;
  console.cpuScaled = true;
  ScaledSurface(console);
  PresentScaledSurface(console);
  return true;
}

// Opens the window or the full screen; whatever it made is released when it fails.
static void OpenConsole(SdlConsole& console, const ConsoleSettings& settings) {
  const int width = settings.width;
  const int height = settings.height;
  const std::string size = SizeText(width, height);
  console.fullscreen = settings.fullscreen;
  console.hideCursor = settings.hideCursor;
  console.integerScale = settings.integerScale;
  // A driver the user names in SDL_VIDEODRIVER is taken as it is.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const std::string drivers = DesktopVideoDrivers();
    if (drivers.empty()) throw DynamicError("display: cannot open a " + size + " window: no display available");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // Interrupt and terminate signals end the program as usual; SDL would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlFailure("cannot open a " + size + " window");
  console.videoStarted = true;
  WatchWindowSystemEvents();
  ExitOnLostDisplay();

  // A full screen keeps the desktop's video mode; the frame is scaled to fit it by
  // nearest neighbour, which keeps the figures on odd rows apart from the background.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A full screen is made at once for the renderer it will have: SDL would otherwise
  // destroy the window and make it again for an OpenGL renderer, and a window of the
  // frame's size would show first. Without OpenGL at all, a plain one. It is shown once it
  // covers the screen.
  const Uint32 flags = console.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN : 0;
  if (console.fullscreen && RendererNeedsOpenGl()) {
    console.window = SDL_CreateWindow(settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      flags | SDL_WINDOW_OPENGL);
  }
  if (console.window == nullptr) {
    console.window =
        SDL_CreateWindow(settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  }
  if (console.window == nullptr) throw SdlFailure("cannot open a " + size + " window");
  SetProgramIcon(console.window);
  if (console.fullscreen) {
    CoverScreenWithoutWindowManager(console.window);
    SDL_ShowWindow(console.window);
  }
  console.paced = settings.paced;
  console.pacer = MakeFramePacer(RefreshRateOf(console.window), settings.stepsPerSecond);
  console.width = width;
  console.height = height;
  // A window shows the frame one to one, a plain copy that needs no graphics driver
  // (loading a GL driver costs tens of megabytes); a full screen scales the frame, which
  // an accelerated renderer does best, with vertical sync when paced. Where the renderer
  // draws on the processor, our own scaler into the window's surface costs a fraction of
  // it. Update waits for the refresh ticks as well, which costs nothing where vertical
  // sync already waited.
  if (!console.fullscreen) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    console.renderer = SDL_CreateRenderer(console.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (console.renderer == nullptr) {
    console.renderer = SDL_CreateRenderer(console.window, -1, console.paced ? SDL_RENDERER_PRESENTVSYNC : 0);
    const std::string reason =
        console.renderer != nullptr ? ReasonToScaleOnProcessor(console.renderer, width, height) : "";
    if (!reason.empty() && StartScalingOnProcessor(console)) {
      // Said with KIRA_PRESENT_STATS, for the measurements and the tests of this path.
      if (std::getenv("KIRA_PRESENT_STATS") != nullptr) {
        std::fprintf(stderr, "kira: display: the full screen is scaled on the processor: %s\n", reason.c_str());
      }
      if (console.hideCursor) SDL_ShowCursor(SDL_DISABLE);
      return;
    }
  }
  if (console.renderer == nullptr) console.renderer = SDL_CreateRenderer(console.window, -1, SDL_RENDERER_SOFTWARE);
  if (console.renderer == nullptr) throw SdlFailure("cannot draw into the " + size + " window");
  // Letterboxes the frame at its own aspect ratio on any screen, or at a whole multiple.
  SDL_RenderSetLogicalSize(console.renderer, width, height);
  SDL_RenderSetIntegerScale(console.renderer, console.integerScale ? SDL_TRUE : SDL_FALSE);
  console.texture = SDL_CreateTexture(console.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (console.texture == nullptr) throw SdlFailure("cannot make a " + size + " texture");
  if (console.hideCursor) SDL_ShowCursor(SDL_DISABLE);
  SDL_SetRenderDrawColor(console.renderer, 0, 0, 0, 255);
  SDL_RenderClear(console.renderer);
  SDL_RenderPresent(console.renderer);
}

namespace {
// An open console: the window or the full screen and what SDL draws it with.
class SdlOutput final : public ConsoleOutput {
 public:
  ~SdlOutput() override { ReleaseDisplay(console_); }

  void Open(const ConsoleSettings& settings) { OpenConsole(console_, settings); }

  void Copy(const Pixel* pixels) override {
    if (console_.cpuScaled) {
      SDL_Surface* screen = ScaledSurface(console_);
      if (SDL_LockSurface(screen) != 0) throw SdlFailure("cannot copy the frame");
      ScaleFrame(console_.scaler, pixels, console_.width, static_cast<uint32_t*>(screen->pixels), screen->pitch / 4);
      SDL_UnlockSurface(screen);
      return;
    }
    if (SDL_UpdateTexture(console_.texture, nullptr, pixels, console_.width * 4) != 0) {
      throw SdlFailure("cannot copy the frame");
    }
  }

  void Present(const Pixel*) override {
    console_.steps++;
    console_.lastStepNs = NowNs();
    if (!console_.paced) {
      DrawContent();
      Show();
      return;
    }
    // The show's next step waits for its time; a frame is shown on the display's next free
    // refresh, unless the next frame will be finished for it (a display slower than the show).
    const PaceDecision decision = PaceFrame(console_.pacer, console_.lastStepNs);
    if (decision.present) {
      DrawContent();
      SleepUntil(decision.presentNs);
      Show();
      FramePresented(console_.pacer, decision, console_.lastPresentNs);
    }
    SleepUntil(decision.stepNs);
  }

  void Pump(std::deque<int>& keys) override { PumpEvents(console_, keys); }

  bool Wait() override {
    SDL_WaitEventTimeout(nullptr, 100);
    return true;
  }

 private:
  // Puts the content last copied on into the renderer's next picture, before any wait for
  // the refresh, so that only the present itself is left for the refresh.
  void DrawContent() {
    if (console_.cpuScaled) return;
    SDL_RenderClear(console_.renderer);
    SDL_RenderCopy(console_.renderer, console_.texture, nullptr, nullptr);
  }

  // Shows the next picture (or the window's scaled surface) and counts it. With
  // KIRA_AV_TRACE set, says when on the monotonic clock, beside the audio library's trace
  // of the spectrum each step read: a measuring aid (bench/av_sync.sh).
  void Show() {
    if (console_.cpuScaled) {
      PresentScaledSurface(console_);
    } else {
      SDL_RenderPresent(console_.renderer);
    }
    console_.lastPresentNs = NowNs();
    if (console_.presents++ == 0) console_.firstPresentNs = console_.lastPresentNs;
    static const bool traced = std::getenv("KIRA_AV_TRACE") != nullptr;
    if (traced) std::fprintf(stderr, "present: %lld\n", static_cast<long long>(console_.lastPresentNs));
  }

  SdlConsole console_;
};

std::unique_ptr<ConsoleOutput> OpenSdlOutput(const ConsoleSettings& settings) {
  auto output = std::make_unique<SdlOutput>();
  output->Open(settings);
  return output;
}
}  // namespace

const DisplayBackend& PlatformDisplayBackend() {
  static const DisplayBackend backend{OpenSdlOutput, nullptr, ReportOnStandardError};
  return backend;
}
