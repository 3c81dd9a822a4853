// The text-cell scroll of the video BIOS, on the graphics screen buffer.
#include "platform/video_bios.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx_state.h"

namespace tarvik {

namespace {

void ScrollCells(bool up, uint8_t lines, uint8_t attribute, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  GfxState& g = Gfx();
  if (!g.graphics) return;
  const VideoConfig& c = g.config;
  if (c.textRows <= 0 || c.textColumns <= 0) return;
  bottom = std::min<int32_t>(bottom, c.textRows - 1);
  right = std::min<int32_t>(right, c.textColumns - 1);
  if (top > bottom || left > right) return;
  const int32_t cw = c.xPixels / c.textColumns, ch = c.yPixels / c.textRows;
  const uint8_t colour = static_cast<uint8_t>(attribute & ((1u << c.bitsPerPixel) - 1));
  const int32_t rows = bottom - top + 1;
  const int32_t n = (lines == 0 || lines >= rows) ? rows : lines;
  const int32_t x0 = left * cw;
  const size_t spanBytes = static_cast<size_t>((right - left + 1) * cw);
  const int32_t keep = (rows - n) * ch;  // pixel rows that move
  const int32_t yTop = top * ch, yEnd = (bottom + 1) * ch;
  uint8_t* base = g.screen.data();
  auto row = [&](int32_t y) { return base + static_cast<size_t>(y) * g.width + x0; };
  if (up) {
    for (int32_t y = yTop; y < yTop + keep; ++y) std::memmove(row(y), row(y + n * ch), spanBytes);
    for (int32_t y = yTop + keep; y < yEnd; ++y) std::memset(row(y), colour, spanBytes);
  } else {
    for (int32_t y = yEnd - 1; y >= yEnd - keep; --y) std::memmove(row(y), row(y - n * ch), spanBytes);
    for (int32_t y = yTop; y < yEnd - keep; ++y) std::memset(row(y), colour, spanBytes);
  }
}

}  // namespace

void ScrollCellsUp(uint8_t lines, uint8_t fillAttribute, uint8_t topRow, uint8_t leftColumn, uint8_t bottomRow,
                   uint8_t rightColumn) {
  ScrollCells(true, lines, fillAttribute, topRow, leftColumn, bottomRow, rightColumn);
}

void ScrollCellsDown(uint8_t lines, uint8_t fillAttribute, uint8_t topRow, uint8_t leftColumn, uint8_t bottomRow,
                     uint8_t rightColumn) {
  ScrollCells(false, lines, fillAttribute, topRow, leftColumn, bottomRow, rightColumn);
}

}  // namespace tarvik
