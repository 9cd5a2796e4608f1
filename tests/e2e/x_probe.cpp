// What the end-to-end tests ask of the X server that xdotool and xprop do not offer:
//   x_probe cursor      "hidden" when every pixel of the cursor image where the pointer
//                       is now is transparent, else "shown WxH"
//   x_probe close ID    asks window ID to close (WM_DELETE_WINDOW), as a title bar's
//                       close button would
// Exit 1 without a display or without what the question needs.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static int SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

static int ReportCursor(Display* display) {
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "x_probe: the X server has no XFixes extension\n");
    XCloseDisplay(display);
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "x_probe: cannot read the cursor image\n");
    XCloseDisplay(display);
    return 1;
  }
  // Each pixel is ARGB in an unsigned long; a hidden cursor is all alpha 0.
  bool visible = false;
  for (int n = 0; n < image->width * image->height; ++n) {
    if ((image->pixels[n] >> 24 & 0xFF) != 0) visible = true;
  }
  if (visible) {
    std::printf("shown %dx%d\n", image->width, image->height);
  } else {
    std::printf("hidden\n");
  }
  XFree(image);
  XCloseDisplay(display);
  return 0;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "cursor") == 0) return ReportCursor(display);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    return SendCloseRequest(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  }
  std::fprintf(stderr, "usage: x_probe cursor | x_probe close WINDOW\n");
  XCloseDisplay(display);
  return 2;
}
