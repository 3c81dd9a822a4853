// Pixel checks of the headless screen for the map and drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/graphics.h"

using namespace tarvik;

// A 640 x 480 x 16 screen cleared to colour `background`, with a fresh graphics record.
inline void FreshScreen(int16_t background = 0) {
  ResetGraphics();
  ASSERT_GT(SetVideoMode(VIDEO_VGA_16), 0);
  SetColor(background);
  DrawRectangle(GFX_FILL, 0, 0, 639, 479);
}

// Compares a block of pixels with a picture: one string per row from (x0, y0); each character is
// looked up in `colours` ('.' means "not checked"). Reports every differing pixel.
inline void ExpectPicture(int16_t x0, int16_t y0, const std::vector<std::string>& rows,
                          const std::map<char, int>& colours) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < rows[r].size(); ++k) {
      char ch = rows[r][k];
      if (ch == '.') continue;
      int16_t x = static_cast<int16_t>(x0 + k), y = static_cast<int16_t>(y0 + r);
      EXPECT_EQ(GetPixel(x, y), colours.at(ch)) << "pixel (" << x << ", " << y << ") '" << ch << "'";
    }
}

// Number of pixels of a colour in a rectangle (corners inclusive).
inline int CountColour(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int colour) {
  int n = 0;
  for (int16_t y = y1; y <= y2; ++y)
    for (int16_t x = x1; x <= x2; ++x) n += GetPixel(x, y) == colour;
  return n;
}
