#pragma once
// Notices a console window that another program destroyed (a window manager's kill, a
// tool such as xdotool): SDL reports no event for it, so the show would run on unseen.
// Kept apart from the display kit because the window system's headers define names
// (KeyPress among them) that the kit's own classes use.

struct SDL_SysWMmsg;
struct SDL_Window;

// Asks SDL to pass on the window system's own events; call once video has started.
void WatchWindowSystemEvents();
// True when message says that window's native window is gone (X11 only; false elsewhere).
bool DestroysWindow(const SDL_SysWMmsg* message, SDL_Window* window);
