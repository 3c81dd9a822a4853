// The drawing primitives that every screen element is built from: bevelled boxes and two-colour
// edges, text in the current font after the display character conversion, clearing and scrolling
// of text-cell rectangles, and small masked icons.
//
// Coordinates are screen pixels with y growing downward. Rectangles come in the layout's order:
// (x1, y1) = (left, lower edge), (x2, y2) = (right, upper edge), so y1 > y2 on the screen.
// Arithmetic is 16-bit with division truncating toward zero.
#pragma once

#include <cstdint>

#include "screen/geometry.h"

namespace tarvik {

// Bevel colours are literal palette numbers, not UI roles.
constexpr int16_t BEVEL_LIGHT = 15;
constexpr int16_t BEVEL_DARK = 8;

// Colour A along the left and upper edges, colour B along the right and lower edges: move to
// (x1, y1), A to (x1, y2) and (x2, y2), B to (x2, y1) and back to (x1, y1).
void DrawEdges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colourA, int16_t colourB);

// Optionally fills rect with colour, then draws |bevel| one-pixel rings outside it, the outermost
// first: raised (light upper left) for bevel > 0, sunken for bevel < 0, none for 0.
void DrawBevelBox(ScreenRect rect, int16_t bevel, int16_t fill, int16_t colour);

// ---- Text ---------------------------------------------------------------------------------------

// Texts are copied into a 256-byte buffer before conversion; a longer text is cut to 255 bytes.
constexpr int TEXT_COPY_SIZE = 256;

// Replaces each byte 0xA0..0xFF (ISO 8859-1 letters of the names) by its position in the display
// font's code page; every other byte stays. Converts in place and returns text.
char* ToDisplayCharset(char* text);
// The conversion of one byte.
uint8_t DisplayCharOf(uint8_t c);

// Text in the current colour and font with its upper left corner at (x, y + 1). Returns the
// graphics library's result (the width drawn).
int16_t DrawText(int16_t x, int16_t y, const char* text);
// As DrawText, ending at x: starts at x minus the text's width (measured before conversion).
int16_t DrawTextRight(int16_t x, int16_t y, const char* text);
// Centred between rect.x1 and rect.x2, at the rectangle's upper edge rect.y2.
int16_t DrawTextCentred(ScreenRect rect, const char* text);
// A light copy one pixel down and right (UI_LIGHT), then, unless monochrome, the dark face
// (UI_DARK) at (x, y).
void DrawEngravedText(int16_t x, int16_t y, const char* text);
void DrawEngravedTextRight(int16_t x, int16_t y, const char* text);

// ---- Text cells ---------------------------------------------------------------------------------

// Clears (lines 0) or scrolls a rectangle of text cells by whole lines, up for lines > 0 and down
// for lines < 0, filling what is uncovered with colour. The rectangle is in cells in the layout's
// order with its lower row (y1) and right column (x2) exclusive: rows y2..y1-1, columns x1..x2-1.
void ClearCells(int16_t lines, ScreenRect cellRect, int16_t colour);
// The fill byte of ClearCells: colour repeated into every pixel of a byte at bitsPerPixel.
uint8_t CellFillAttribute(int16_t colour, int16_t bitsPerPixel);

// The largest cell rectangle inside the pixel rectangle P, in the exclusive cell convention:
// (ceil(x1 / cw), y1 / ch, x2 / cw, ceil(y2 / ch)).
ScreenRect PixelToCellRect(ScreenRect P, int16_t cellWidth, int16_t cellHeight);

// ---- Icons --------------------------------------------------------------------------------------

// A small two-colour bitmap with a mask: 8 x widthBytes pixels across, height rows, each row
// widthBytes bytes, most significant bit leftmost. Only pixels whose mask bit is 1 are drawn, in
// colours[1] where the colour bit is 1 and colours[0] where it is 0.
enum class IconColourPair : uint8_t { Dot, Ring, Place };

struct Icon {
  int16_t widthBytes;
  int16_t height;
  int16_t colourCount;     // 2 for a two-colour icon, 1 otherwise (not used by the drawing)
  IconColourPair colours;  // which pair of Ui().iconColours
  const uint8_t* colourBits;
  const uint8_t* maskBits;
};

extern const Icon ICON_DOT;   // 8 x 7 circular dot: ring 12, inside 14
extern const Icon ICON_RING;  // 16 x 15 ring with a centre point (the route panel recolours it)
extern const Icon ICON_FROM;  // 8 x 7 square outline with a filled centre
extern const Icon ICON_TO;    // 8 x 7 chequered flag; shares its colour pair with ICON_FROM

// The two colours of a pair in the current state (Ui().iconColours).
uint8_t* IconColoursOf(IconColourPair pair);

// Draws icon with its upper left pixel at point.
void DrawIcon(ScreenPoint point, const Icon& icon);
// ICON_DOT centred on (x, y): its upper left corner at (x - 4, y - 3).
void DrawDotAt(int16_t x, int16_t y);

}  // namespace tarvik
