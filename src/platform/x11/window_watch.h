#pragma once
// Notices a console window that another program destroyed (a window manager's kill, a
// tool such as xdotool): SDL reports no event for it, so the show would run on unseen;
// a lost connection to the display, which would end the program without a word; and a
// full screen on an X server without a window manager, which nothing else would make.
// Kept apart from the display kit because the window system's headers define names
// (KeyPress among them) that the kit's own classes use.

struct SDL_SysWMmsg;
struct SDL_Window;

// Asks SDL to pass on the window system's own events; call once video has started.
void WatchWindowSystemEvents();
// True when message says that window's native window is gone (X11 only; false elsewhere).
bool DestroysWindow(const SDL_SysWMmsg* message, SDL_Window* window);
// Makes a lost connection to the X server (the server gone, or the program's connection
// killed, e.g. by xdotool windowkill) end the program with one line on standard error and
// status 3, in place of Xlib's silent exit 1. Xlib keeps one handler for every connection,
// and GDK and SDL each set their own when they open theirs: call after each has (X11 only).
void ExitOnLostDisplay();
// Where no window manager runs on the X server (a kiosk, a bare xinit), moves window over
// the whole screen of its display, which a window manager does for a full screen
// elsewhere; true when it did (X11 only; false elsewhere).
bool CoverScreenWithoutWindowManager(SDL_Window* window);
