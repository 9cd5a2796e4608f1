// What the end-to-end tests ask of the X server that xdotool and xprop do not offer:
//   x_probe cursor      "hidden" when every pixel of the cursor image where the pointer
//                       is now is transparent, else "shown WxH"
//   x_probe close ID    asks window ID to close (WM_DELETE_WINDOW), as a title bar's
//                       close button would
//   x_probe cover X Y W H
//                       shows a white window there above every other, says "covered",
//                       and takes it away when its standard input ends, as another
//                       program's window would come and go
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

static int CoverRegion(Display* display, int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // Placed where asked, above the window manager's windows
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  // Drawn once the server shows it.
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != Expose);
  std::printf("covered\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  XUnmapWindow(display, window);
  XDestroyWindow(display, window);
  XSync(display, False);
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
  if (argc == 6 && std::strcmp(argv[1], "cover") == 0) {
    return CoverRegion(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  std::fprintf(stderr, "usage: x_probe cursor | x_probe close WINDOW | x_probe cover X Y WIDTH HEIGHT\n");
  XCloseDisplay(display);
  return 2;
}
