#include "platform/sdl/window_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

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
