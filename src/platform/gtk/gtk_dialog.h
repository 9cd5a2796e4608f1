#pragma once
// Desktop dialog details that tests reach: how template dialog units become pixels.

// Pixels of the dialog font that stand for 4 horizontal and 8 vertical dialog units.
struct DialogBaseUnits {
  int x;  // Average character width of the font, in pixels
  int y;  // Line height of the font, in pixels
};

// A rectangle in pixels.
struct PixelRect {
  int x, y, width, height;
};

// Base units of a font from the width of the 52 letters A-Z a-z and its line height, in pixels.
DialogBaseUnits BaseUnitsOf(int alphabetWidth, int lineHeight);
// Converts a template rectangle in dialog units to pixels, rounding to the nearest pixel.
PixelRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits base);
