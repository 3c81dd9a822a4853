#include "screen/draw.h"

#include <cstring>

#include "platform/graphics.h"
#include "platform/video_bios.h"
#include "screen/palette.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

inline int16_t W16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Bytes 0xA0..0xFF of ISO 8859-1 to the font's code page.
const uint8_t DISPLAY_TABLE[96] = {
    0x20, 0xAD, 0xBD, 0x9C, 0xD0, 0xBE, 0xB3, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xF0,  // A_
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xF0, 0x2C, 0xD5, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // B_
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,  // C_
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE7, 0xE1,  // D_
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E_
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE8, 0x98,  // F_
};

// The text cut to the copy buffer and converted for display.
void CopyForDisplay(const char* text, char (&copy)[TEXT_COPY_SIZE]) {
  size_t n = 0;
  if (text != nullptr)
    while (n < TEXT_COPY_SIZE - 1 && text[n] != '\0') ++n;
  if (n > 0) std::memcpy(copy, text, n);
  copy[n] = '\0';
  ToDisplayCharset(copy);
}

// The pixel width of what the text operations would draw, measured before conversion.
int16_t WidthBeforeConversion(const char* text) {
  return text == nullptr ? 0 : TextPixelWidthN(text, TEXT_COPY_SIZE - 1);
}

const uint8_t DOT_BITS[7] = {0x3C, 0x66, 0xDB, 0xA5, 0xC3, 0x42, 0x7E};
const uint8_t DOT_MASK[7] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0x7E, 0x7E};
const uint8_t RING_BITS[30] = {0x07, 0xF0, 0x0F, 0xF8, 0x1C, 0x1C, 0x38, 0x0E, 0x70, 0x07,
                               0x60, 0x03, 0x61, 0xC3, 0x61, 0xC3, 0x61, 0xC3, 0x60, 0x03,
                               0x70, 0x07, 0x38, 0x0E, 0x1C, 0x1C, 0x0F, 0xF8, 0x07, 0xF0};
const uint8_t FROM_BITS[7] = {0xFE, 0x82, 0xBA, 0xBA, 0xBA, 0x82, 0xFE};
const uint8_t TO_BITS[7] = {0xFE, 0xF2, 0xF2, 0xFE, 0x9E, 0x9E, 0xFE};

}  // namespace

const Icon ICON_DOT = {1, 7, 2, IconColourPair::Dot, DOT_BITS, DOT_MASK};
const Icon ICON_RING = {2, 15, 1, IconColourPair::Ring, RING_BITS, RING_BITS};
const Icon ICON_FROM = {1, 7, 1, IconColourPair::Place, FROM_BITS, FROM_BITS};
const Icon ICON_TO = {1, 7, 1, IconColourPair::Place, TO_BITS, TO_BITS};

uint8_t* IconColoursOf(IconColourPair pair) {
  IconColours& c = Ui().iconColours;
  switch (pair) {
    case IconColourPair::Dot:
      return c.dot;
    case IconColourPair::Ring:
      return c.ring;
    case IconColourPair::Place:
      return c.place;
  }
  return c.dot;
}

void DrawEdges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colourA, int16_t colourB) {
  SetColor(colourA);
  MoveTo(x1, y1);
  LineTo(x1, y2);
  LineTo(x2, y2);
  SetColor(colourB);
  LineTo(x2, y1);
  LineTo(x1, y1);
}

void DrawBevelBox(ScreenRect rect, int16_t bevel, int16_t fill, int16_t colour) {
  if (fill) {
    SetColor(colour);
    DrawRectangle(GFX_FILL, rect.x1, rect.y1, rect.x2, rect.y2);
  }
  const int16_t a = bevel > 0 ? BEVEL_LIGHT : BEVEL_DARK;
  const int16_t b = bevel > 0 ? BEVEL_DARK : BEVEL_LIGHT;
  for (int32_t n = bevel < 0 ? -int32_t(bevel) : bevel; n >= 1; --n)
    DrawEdges(W16(rect.x1 - n), W16(rect.y1 + n), W16(rect.x2 + n), W16(rect.y2 - n), a, b);
}

uint8_t DisplayCharOf(uint8_t c) { return c >= 0xA0 ? DISPLAY_TABLE[c - 0xA0] : c; }

char* ToDisplayCharset(char* text) {
  if (text == nullptr) return text;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(DisplayCharOf(static_cast<uint8_t>(*p)));
  return text;
}

int16_t DrawText(int16_t x, int16_t y, const char* text) {
  MoveTo(x, W16(y + 1));
  char copy[TEXT_COPY_SIZE];
  CopyForDisplay(text, copy);
  return OutText(copy);
}

int16_t DrawTextRight(int16_t x, int16_t y, const char* text) {
  return DrawText(W16(x - WidthBeforeConversion(text)), y, text);
}

int16_t DrawTextCentred(ScreenRect rect, const char* text) {
  int16_t w = WidthBeforeConversion(text);
  return DrawText(W16(rect.x1 + W16(rect.x2 - w - rect.x1) / 2), rect.y2, text);
}

void DrawEngravedText(int16_t x, int16_t y, const char* text) {
  SetColor(static_cast<int16_t>(UiColour(UI_LIGHT)));
  DrawText(W16(x + 1), W16(y + 1), text);
  if (Ui().monochrome) return;
  SetColor(static_cast<int16_t>(UiColour(UI_DARK)));
  DrawText(x, y, text);
}

void DrawEngravedTextRight(int16_t x, int16_t y, const char* text) {
  SetColor(static_cast<int16_t>(UiColour(UI_LIGHT)));
  DrawTextRight(W16(x + 1), W16(y + 1), text);
  if (Ui().monochrome) return;
  SetColor(static_cast<int16_t>(UiColour(UI_DARK)));
  DrawTextRight(x, y, text);
}

uint8_t CellFillAttribute(int16_t colour, int16_t bitsPerPixel) {
  // Text mode (no pixels) and odd widths take the colour as it is.
  if (bitsPerPixel <= 0 || bitsPerPixel > 8) return static_cast<uint8_t>(colour);
  uint8_t a = 0;
  for (int i = 0; i < 8 / bitsPerPixel; ++i) a = static_cast<uint8_t>((a << bitsPerPixel) + colour);
  return a;
}

void ClearCells(int16_t lines, ScreenRect R, int16_t colour) {
  // Rows y2..y1-1 and columns x1..x2-1; an empty rectangle is left alone, and cells beyond the
  // BIOS's byte-wide row and column numbers are cut off rather than wrapped.
  auto cell = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  if (R.y1 <= R.y2 || R.x2 <= R.x1 || R.y1 <= 0 || R.x2 <= 0) return;
  uint8_t top = cell(R.y2), left = cell(R.x1), bottom = cell(int32_t(R.y1) - 1), right = cell(int32_t(R.x2) - 1);
  // A count beyond the register's 8 bits would wrap into a small scroll; any count of 255 or more
  // moves every row of a screen out of the window, so it is held at 255.
  int32_t count = lines < 0 ? -int32_t(lines) : lines;
  uint8_t n = static_cast<uint8_t>(count > 255 ? 255 : count);
  uint8_t attribute = CellFillAttribute(colour, GetVideoConfig().bitsPerPixel);
  if (lines >= 0)
    ScrollCellsUp(n, attribute, top, left, bottom, right);
  else
    ScrollCellsDown(n, attribute, top, left, bottom, right);
}

ScreenRect PixelToCellRect(ScreenRect P, int16_t cw, int16_t ch) {
  if (cw <= 0 || ch <= 0) return ScreenRect{0, 0, 0, 0};
  auto ceilDiv = [](int16_t a, int16_t b) { return W16(W16(a + b - 1) / b); };
  return ScreenRect{ceilDiv(P.x1, cw), W16(P.y1 / ch), W16(P.x2 / cw), ceilDiv(P.y2, ch)};
}

void DrawIcon(ScreenPoint point, const Icon& icon) {
  const uint8_t* colours = IconColoursOf(icon.colours);
  const uint8_t* c = icon.colourBits;
  const uint8_t* m = icon.maskBits;
  for (int16_t r = 0; r < icon.height; ++r) {
    for (int16_t j = 0; j < icon.widthBytes; ++j) {
      uint8_t colourByte = *c++;
      uint8_t maskByte = *m++;
      for (int k = 0; k < 8; ++k) {
        unsigned bit = 0x80u >> k;
        // Nothing left to draw in this byte once no mask bit remains at or below this one.
        if ((maskByte & ((bit << 1) - 1)) == 0) break;
        if (!(maskByte & bit)) continue;
        SetColor(colours[(colourByte & bit) ? 1 : 0]);
        SetPixel(W16(point.x + 8 * j + k), W16(point.y + r));
      }
    }
  }
}

void DrawDotAt(int16_t x, int16_t y) { DrawIcon(ScreenPoint{W16(x - 4), W16(y - 3)}, ICON_DOT); }

}  // namespace tarvik
