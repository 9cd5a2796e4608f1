#pragma once
// The program's icon, painted when a window needs it.

#include <cstdint>

constexpr int kProgramIconSize = 64;  // Pixels per side of the icon

// Paints the icon, the show's seven-point star in pale red on a transparent ground, into
// kProgramIconSize rows of kProgramIconSize 0xAARRGGBB pixels.
void PaintProgramIcon(uint32_t* pixels);
