// The graphics library's process-wide record and its pixel writer. The rasterisers (lines,
// polygons, glyphs, images) work out which pixels a shape covers; only the writer below decides,
// with the clip rectangle and the line-style mask, which of them change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/font_file.h"
#include "platform/graphics.h"

namespace tarvik {

struct RegisteredFont {
  RasterFont font;
  char fileName[81];
};

struct GfxState {
  bool graphics = false;        // a graphics mode is set (drawing allowed)
  VideoConfig config{};         // of the current mode
  std::vector<uint8_t> screen;  // colour indices of the last graphics mode, row by row
  int32_t width = 0, height = 0;
  uint8_t colour = 15;
  uint8_t colourMask = 15;
  uint16_t style = 0xFFFF;
  uint32_t stylePos = 0;  // pixels of styled lines since the style was set
  int16_t curX = 0, curY = 0;
  int32_t clipL = 0, clipT = 0, clipR = -1, clipB = -1;  // inclusive
  std::vector<RegisteredFont> fonts;
  int current = -1;  // index into fonts, -1 none
};

GfxState& Gfx();

// Rasterises the line (x0, y0)-(x1, y1) (32-bit ends) and writes its pixels in the current colour.
// With styled set the line-style mask applies and its position advances by the line's pixel count;
// otherwise every pixel inside the clip rectangle is written. Returns true when any pixel was
// inside the clip rectangle.
bool RasterLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool styled);

// Writes the span y, x0..x1 (inclusive, x0 <= x1) in the current colour, clipped.
void WriteSpan(int32_t y, int32_t x0, int32_t x1);

}  // namespace tarvik
