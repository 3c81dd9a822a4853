// The graphics library: one screen of colour indices that the whole program draws into, with the
// operations a PC graphics program of its time expected (modes, colour, line style, lines,
// rectangles, polygons, a clip rectangle, screen images and raster fonts).
//
// Coordinates are screen pixels, x to the right and y downward, (0, 0) the upper left pixel. Every
// corner given to an operation is inclusive, and a rectangle's two corners may come in either order
// (the program writes its rectangles as left, lower edge, right, upper edge). Nothing is ever drawn
// outside the clip rectangle, which is always inside the screen. Operations on coordinates beyond
// the screen are safe: what lies outside is simply not drawn.
//
// The state (mode, colour, line style, current position, clip rectangle, registered fonts, the
// current font) is one process-wide record; ResetGraphics returns it to its initial state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

// ---- Video modes ------------------------------------------------------------------------------

constexpr int16_t VIDEO_TEXT = 3;      // 80 x 25 colour text: what the program starts and ends in
constexpr int16_t VIDEO_BEST = -3;     // the highest-resolution graphics mode: as VIDEO_VGA_16
constexpr int16_t VIDEO_LOW_16 = 13;   // 320 x 200, 16 colours, 40 x 25 cells
constexpr int16_t VIDEO_CGA_16 = 14;   // 640 x 200, 16 colours, 80 x 25 cells
constexpr int16_t VIDEO_EGA_16 = 16;   // 640 x 350, 16 colours, 80 x 25 cells
constexpr int16_t VIDEO_VGA_2 = 17;    // 640 x 480, 2 colours, 80 x 30 cells
constexpr int16_t VIDEO_VGA_16 = 18;   // 640 x 480, 16 colours, 80 x 30 cells
constexpr int16_t VIDEO_XGA_16 = 260;  // 1024 x 768, 16 colours, 128 x 48 cells

// The configuration of the current mode. In text mode the pixel counts and bitsPerPixel are 0.
struct VideoConfig {
  int16_t xPixels;       // pixels across
  int16_t yPixels;       // pixels down
  int16_t textColumns;   // text cells across
  int16_t textRows;      // text cells down
  int16_t colours;       // 16, or 2 in the two-colour mode
  int16_t bitsPerPixel;  // 4, or 1 in the two-colour mode; 0 in text mode
  int16_t videoPages;    // always 1
  int16_t mode;          // the mode number (VIDEO_BEST is reported as VIDEO_VGA_16)
};

// Sets a mode with its own number of text rows. Returns that number of rows, or 0 when the mode is
// not offered (the previous mode and picture then stay). Setting any mode clears the screen to
// colour 0 and resets colour (the highest colour of the mode), line style (0xFFFF), current
// position (0, 0) and clip rectangle (the whole screen). Registered fonts and the current font stay.
// Text mode keeps the last graphics picture in the screen buffer (a screenshot taken afterwards
// shows the program's last screen) but accepts no drawing.
int16_t SetVideoMode(int16_t mode);

// As SetVideoMode with a number of text rows. Text mode takes 25, 43 or 50 rows; a graphics mode
// takes any number of rows that divides its pixel height into cells of at least 8 pixels. Returns
// the rows, or 0 when the mode or the rows are not offered (nothing changes then).
int16_t SetVideoModeRows(int16_t mode, int16_t rows);

VideoConfig GetVideoConfig();

// ---- Colour, line style, position ---------------------------------------------------------------

// Sets the current colour (reduced to the mode's colours: colour & (colours - 1)) and returns the
// previous one. Initially the mode's highest colour.
int16_t SetColor(int16_t colour);
int16_t GetColor();

// The 16-bit line-style mask: bit 15 belongs to the first pixel of a line, bit 14 to the next, and
// so on, repeating every 16 pixels; a pixel is drawn only where its bit is 1 (0xFFFF solid, 0xAAAA
// every other pixel, 0 nothing). The position in the mask carries on from one line to the next
// (LineTo after LineTo continues the pattern, and so does a rectangle outline) and restarts at
// bit 15 only when SetLineStyle is called. Pixels that fall outside the clip rectangle use up their
// bit as well, so clipping never shifts the pattern. The style applies to LineTo, outlined
// rectangles and outlined polygons; fills, pixels, text and images ignore it.
void SetLineStyle(uint16_t mask);
uint16_t GetLineStyle();

struct GfxPoint {
  int16_t x;
  int16_t y;
};

// Moves the current position without drawing; returns the previous position.
GfxPoint MoveTo(int16_t x, int16_t y);
GfxPoint GetCurrentPosition();

// Draws a line from the current position to (x, y), both end pixels included, in the current
// colour and line style, and makes (x, y) the current position. A line to the current position
// draws one pixel. The pixels are those of the Bresenham line stepped along the longer axis from
// the start, the shorter coordinate at step i being start + round(i * d / D) with halves rounded
// away from the start. Returns 1 when any pixel was inside the clip rectangle, 0 otherwise.
int16_t LineTo(int16_t x, int16_t y);

// Sets one pixel to the current colour (clipped). Returns the pixel's previous colour, or -1 when
// it is outside the clip rectangle (or in text mode).
int16_t SetPixel(int16_t x, int16_t y);
// The colour of a pixel, or -1 outside the screen (or in text mode). The clip rectangle does not
// apply.
int16_t GetPixel(int16_t x, int16_t y);

// ---- Shapes -------------------------------------------------------------------------------------

constexpr int16_t GFX_OUTLINE = 0;
constexpr int16_t GFX_FILL = 1;

// A rectangle with the corners (x1, y1) and (x2, y2), both inclusive, in either order. GFX_FILL
// fills every pixel of it (solid, whatever the line style); GFX_OUTLINE draws its four edges with
// the line style (upper edge left to right, right edge downward, lower edge right to left, left edge
// upward; each corner pixel is drawn once). The current position does not change. Returns 1 when
// anything was inside the clip rectangle, 0 otherwise.
int16_t DrawRectangle(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// A closed polygon through count points (the last joined to the first). GFX_OUTLINE draws the
// edges as LineTo would, with the line style. GFX_FILL takes the points as pixel centres and
// paints, row by row, the pixels from each left edge crossing up to (not including) the next right
// one by the even-odd rule (where the polygon overlaps itself, the overlap is outside; a row that
// touches a vertex counts the edges leaving downward from it), and then the edges themselves drawn
// solid, so the filled rectangle (0,0) (4,0) (4,4) (0,4) covers 5 x 5 pixels and even a flat or
// one-point polygon leaves its outline. The current position does not change. Returns 0 when
// count < 1 or points is null, otherwise 1.
int16_t DrawPolygon(int16_t fill, const GfxPoint* points, int16_t count);

// ---- Clipping -----------------------------------------------------------------------------------

// Sets the clip rectangle: corners inclusive, in either order, cut to the screen. A rectangle that
// lies wholly outside the screen leaves nothing drawable until the next SetClipRect or mode change.
void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The clip rectangle as left, top, right, bottom (inclusive). When nothing is drawable, right <
// left or bottom < top.
void GetClipRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);

// ---- Screen images ------------------------------------------------------------------------------

// The bytes needed to hold the image of the rectangle (x1, y1)-(x2, y2) (inclusive, either order):
// a 4-byte header (width and height) and one byte per pixel. -1 when the rectangle is too large to
// describe (more than 65535 pixels along a side is never needed by a screen).
int32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Copies the rectangle into buffer (ImageSize bytes). Pixels outside the screen read as 0; the
// clip rectangle does not apply.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer);

// Puts an image made by GetImage back with its upper left corner at (x, y), replacing the pixels
// there; only the part inside the clip rectangle is written.
void PutImage(int16_t x, int16_t y, const void* buffer);

// ---- Fonts --------------------------------------------------------------------------------------

// Registers every raster font of a font file: a Windows .fon file (an NE executable whose font
// resources are FNT 2.0 or 3.0) or a bare .fnt file. The path is a program path in DOS form
// (see dos_file.h). Returns the number of fonts registered (at least 1), or a negative value:
// FONT_NOT_FOUND (the file cannot be opened), FONT_BAD_FILE (not a font file, or damaged: every
// offset, count, width and bitmap is checked against the file before anything is registered),
// FONT_NO_MEMORY. Registering the same file twice registers its fonts twice.
constexpr int16_t FONT_NOT_FOUND = -1;
constexpr int16_t FONT_BAD_FILE = -2;
constexpr int16_t FONT_NO_MEMORY = -3;
int16_t RegisterFonts(const char* dosPath);

// Forgets every registered font (the current font too).
void UnregisterFonts();

// Makes a registered font current, chosen by an option string of letters, each with its value:
//   t'name'  typeface (compared regardless of letter case)
//   hN       pixel height          wN  pixel width (of the average character)
//   f        fixed-pitch only      p   proportional only
//   r        raster (all fonts here are)
//   nN       the N-th registered font (from 1), all else ignored
//   b        best fit: the font nearest in height (then width) to the one asked for; without it the
//            height (and width, if given) must match exactly
// Options may be separated by blanks and come in any order; N is decimal. Among equally near
// fonts the smaller, then the first registered, wins. A typeface that no font has never matches.
// Returns 0, or -1 when no font fits or the string is malformed (the current font then stays).
int16_t SetFont(const char* options);

struct FontInfo {
  int16_t type;       // bit 0: 0 raster; bit 1: 1 proportional
  int16_t ascent;     // pixels from the top of a character cell to its baseline
  int16_t pixWidth;   // every character's width for a fixed-pitch font; 0 for a proportional font
  int16_t pixHeight;  // character cell height in pixels
  int16_t avgWidth;   // average character width
  char fileName[81];  // the path the font was registered from (cut to 80 characters)
  char faceName[32];  // the typeface name stored in the font
};

// Fills info with the current font's information. Returns 0, or -1 when no font is current (info
// is then zero-filled).
int16_t GetFontInfo(FontInfo* info);

// Draws text in the current font and colour with the upper left corner of its first character cell
// at the current position; only the set pixels of the glyphs are drawn (the background stays), cut
// by the clip rectangle. Bytes outside the font's character range are drawn as its default
// character. The current position advances by the text's width. Returns that width in pixels (0
// without a current font).
int16_t OutText(const char* text);

// The pixel width that OutText would advance for text (0 without a current font). The N form
// measures the first count bytes (stopping early at a terminator).
int16_t TextPixelWidth(const char* text);
int16_t TextPixelWidthN(const char* text, size_t count);

// ---- State --------------------------------------------------------------------------------------

// Returns the graphics record to its initial state: text mode, no fonts registered, no font
// current, screen buffer empty.
void ResetGraphics();

// The screen buffer of the last graphics mode: width x height colour indices, row by row. Null
// before any graphics mode was set. Used by the display backends and the screenshot writer.
const uint8_t* ScreenBuffer(int16_t* width, int16_t* height, int16_t* colours);

}  // namespace tarvik
