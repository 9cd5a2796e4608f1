#pragma once
// The program's icon, painted when a window needs it or when the build writes it as PNG.

#include <cstdint>

constexpr int kProgramIconSize = 64;      // Pixels per side of the windows' icon
constexpr int kMinProgramIconSize = 16;   // Smallest side PaintProgramIconAt paints
constexpr int kMaxProgramIconSize = 256;  // Largest side PaintProgramIconAt paints

// Paints the icon, the show's seven-point star in pale red on a transparent ground, into
// kProgramIconSize rows of kProgramIconSize 0xAARRGGBB pixels.
void PaintProgramIcon(uint32_t* pixels);
// The same star scaled to size rows of size pixels (kMinProgramIconSize..kMaxProgramIconSize), for the installed icons.
void PaintProgramIconAt(uint32_t* pixels, int size);
