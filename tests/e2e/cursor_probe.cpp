// Tells whether the pointer's cursor is visible where the pointer is now: "hidden" when
// every pixel of the cursor image is transparent, else "shown WxH". Exit 1 without a
// display or without the XFixes extension.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cursor_probe: cannot open the display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "cursor_probe: the X server has no XFixes extension\n");
    XCloseDisplay(display);
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "cursor_probe: cannot read the cursor image\n");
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
