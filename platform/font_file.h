// Windows raster fonts: the reader of .fon files (NE executables holding FNT font resources) and of
// bare .fnt files, FNT versions 2.0 and 3.0. The reader trusts nothing in a file: every offset,
// count, width and bitmap is checked against the bytes it was given, and a file that fails any
// check yields no font at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

// One raster font (one size of one typeface), its glyphs unpacked row by row.
struct RasterFont {
  uint16_t version = 0x300;  // FNT version it was read from (0x200 or 0x300)
  uint16_t points = 0;       // nominal point size
  uint16_t vertRes = 96, horizRes = 96;
  uint16_t ascent = 0;  // top of the cell to the baseline
  uint16_t internalLeading = 0, externalLeading = 0;
  uint16_t weight = 400;
  uint8_t italic = 0, underline = 0, strikeOut = 0;
  uint8_t charSet = 0;
  uint16_t pixWidth = 0;   // 0 for a proportional font
  uint16_t pixHeight = 0;  // rows of every glyph
  uint8_t pitchAndFamily = 0;
  uint16_t avgWidth = 0, maxWidth = 0;
  uint8_t firstChar = 0, lastChar = 0;
  uint8_t defaultChar = 0;  // relative to firstChar
  uint8_t breakChar = 0;    // relative to firstChar
  std::string copyright;
  std::string face;
  // Per character firstChar..lastChar: its width and where its rows start in bits.
  std::vector<uint16_t> widths;
  std::vector<uint32_t> rowsAt;
  // Glyph rows: a glyph of width w has pixHeight rows of (w + 7) / 8 bytes, most significant bit
  // leftmost.
  std::vector<uint8_t> bits;

  bool Proportional() const { return pixWidth == 0; }
  // The glyph index for a byte (the default character for bytes outside the range).
  int GlyphIndex(uint8_t c) const;
};

constexpr uint16_t FNT_TYPE_VECTOR = 0x0001;
constexpr uint16_t NE_RT_FONT = 0x8008;
constexpr uint16_t NE_RT_FONTDIR = 0x8007;

// Reads one FNT resource of size bytes. Returns true and the font, or false with a reason.
bool ParseFntResource(const uint8_t* data, size_t size, RasterFont* font, std::string* error);

// Reads a whole font file: an NE .fon (every font resource) or a bare .fnt. Returns true and at
// least one font, or false with a reason (fonts is then left empty).
bool ParseFontFile(const uint8_t* data, size_t size, std::vector<RasterFont>* fonts, std::string* error);

}  // namespace tarvik
