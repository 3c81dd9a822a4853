// The video BIOS's text-cell scroll: a window of text cells moves up or down by whole cell rows and
// the rows it uncovers are filled with one colour. In a graphics mode a cell is cellWidth x
// cellHeight pixels (the mode's pixels divided by its text columns and rows), so the scroll moves
// pixels; the clip rectangle of the graphics library does not apply (this is the BIOS, not the
// library). In text mode nothing is drawn.
#pragma once

#include <cstdint>

namespace tarvik {

// Scrolls the cell window with the upper left cell (topRow, leftColumn) and the lower right cell
// (bottomRow, rightColumn), both inclusive, by lines cell rows: up (row r + lines moves to row r,
// the bottom rows are filled) or down (row r moves to row r + lines, the top rows are filled).
// lines 0, or lines at least the window's height, fills the whole window. The window is cut to the
// screen's cells; a window with top > bottom or left > right is left alone.
// fillAttribute is the fill colour repeated into every pixel of a byte (for 16 colours
// 17 x colour, for 2 colours 0xFF or 0); the colour is its lowest bitsPerPixel bits.
void ScrollCellsUp(uint8_t lines, uint8_t fillAttribute, uint8_t topRow, uint8_t leftColumn, uint8_t bottomRow,
                   uint8_t rightColumn);
void ScrollCellsDown(uint8_t lines, uint8_t fillAttribute, uint8_t topRow, uint8_t leftColumn, uint8_t bottomRow,
                     uint8_t rightColumn);

}  // namespace tarvik
