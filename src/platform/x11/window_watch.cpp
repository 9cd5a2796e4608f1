#include "platform/x11/window_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <cstdio>
#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11)
constexpr int kLostDisplayStatus = 3;  // kira's exit status for a failure of the display
constexpr const char* kLostDisplayLine =  // What the program says as it ends
    "kira: the connection to the display was lost (the X server ended or closed it); the show ends\n";

// Xlib's handler of a lost connection, which must not return. Nothing more is drawn or
// heard, and clean-up code would only call the lost connection again, so the program
// ends at once.
static int EndOnLostDisplay(Display*) {
  std::fputs(kLostDisplayLine, stderr);
  std::fflush(stderr);
  std::_Exit(kLostDisplayStatus);
}
#endif

void ExitOnLostDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
  XSetIOErrorHandler(EndOnLostDisplay);
#endif
}

void WatchWindowSystemEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool DestroysWindow(const SDL_SysWMmsg* message, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message == nullptr || window == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
  if (message->msg.x11.event.type != DestroyNotify) return false;
  // The window's current native window: the accelerated renderer replaces the first one
  // with its own, and the end of that first one is no loss.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  return message->msg.x11.event.xdestroywindow.window == info.info.x11.window;
#else
  (void)message;
  (void)window;
  return false;
#endif
}

bool CoverScreenWithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A window manager that follows the desktop conventions names its check window here.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &value);
    if (value != nullptr) XFree(value);
    if (got == Success && type == XA_WINDOW && count == 1) return false;
  }
  SDL_Rect bounds;
  const int index = SDL_GetWindowDisplayIndex(window);
  if (SDL_GetDisplayBounds(index >= 0 ? index : 0, &bounds) != 0) return false;
  XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  XRaiseWindow(display, info.info.x11.window);
  XSync(display, False);
  return true;
#else
  (void)window;
  return false;
#endif
}
