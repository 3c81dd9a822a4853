// Reading the screen back in the screen tests: one pixel's colour index, and how many pixels of a
// rectangle (inclusive corners, either order) have a colour.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/graphics.h"

using namespace tarvik;

inline int Pixel(int x, int y) { return GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

inline int CountColour(int x1, int y1, int x2, int y2, int colour) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += Pixel(x, y) == colour;
  return n;
}
