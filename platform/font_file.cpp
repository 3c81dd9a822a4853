// Reader of Windows raster font files (.fon NE containers and bare .fnt resources).
#include "platform/font_file.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

namespace {

// Glyphs wider than this are refused: no screen font comes near it, and it bounds the work a
// damaged width can cause.
constexpr uint32_t MAX_GLYPH_WIDTH = 1024;
// Checked before each font is parsed. Nothing stops several table entries from naming the same
// bytes, so a small file could otherwise ask for a great many unpacked copies.
constexpr uint32_t MAX_FONTS_IN_FILE = 256;

// A bounds-checked little-endian view of a byte range.
struct Bytes {
  // The view doesn't own the bytes. U8, U16 and U32 do no checking of their own, so a Has call
  // covering the bytes must come first.
  const uint8_t* data;
  size_t size;
  // Written with a subtraction because at + n could wrap for large values taken from a file. With
  // size 118, at 100 and n 18 pass; at 119 fails on the first test, before size - at can go below
  // zero.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint8_t U8(size_t at) const { return data[at]; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); }
  uint32_t U32(size_t at) const {
    return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
  }
};

// Returns false so that a check can report and leave in one statement. The error pointer may be
// null, as it is when RegisterFonts calls the parser.
bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// A NUL-terminated string inside the range, at most maxLength bytes kept; false when it runs off
// the end.
bool ReadString(const Bytes& b, size_t at, size_t maxLength, std::string* out) {
  if (at >= b.size) return false;
  size_t end = at;
  while (end < b.size && b.data[end] != 0) ++end;
  // The terminator must lie inside the range even when the text is longer than maxLength; only
  // then is the text cut to that length.
  if (end == b.size) return false;
  out->assign(reinterpret_cast<const char*>(b.data + at), std::min(end - at, maxLength));
  return true;
}

// FNT header offsets.
enum : size_t {
  F_VERSION = 0,
  F_SIZE = 2,
  F_COPYRIGHT = 6,
  F_TYPE = 66,
  F_POINTS = 68,
  F_VERTRES = 70,
  F_HORIZRES = 72,
  F_ASCENT = 74,
  F_INTLEADING = 76,
  F_EXTLEADING = 78,
  F_ITALIC = 80,
  F_UNDERLINE = 81,
  F_STRIKEOUT = 82,
  F_WEIGHT = 83,
  F_CHARSET = 85,
  F_PIXWIDTH = 86,
  F_PIXHEIGHT = 88,
  F_PITCH = 90,
  F_AVGWIDTH = 91,
  F_MAXWIDTH = 93,
  F_FIRSTCHAR = 95,
  F_LASTCHAR = 96,
  F_DEFAULTCHAR = 97,
  F_BREAKCHAR = 98,
  F_WIDTHBYTES = 99,
  F_DEVICE = 101,
  F_FACE = 105,
  F_BITSPOINTER = 109,
  F_BITSOFFSET = 113,
  F_HEADER2 = 118,  // end of the 2.0 header, start of its character table
  F_HEADER3 = 148,  // end of the 3.0 header
};

}  // namespace

// For a parsed font the result is within 0..lastChar - firstChar, so callers index widths and
// rowsAt without a check. With firstChar 32, lastChar 126 and defaultChar 14, byte 200 gives 14,
// the glyph of character 46. A defaultChar of 100 would exceed 94 and gives 0.
int RasterFont::GlyphIndex(uint8_t c) const {
  if (c >= firstChar && c <= lastChar) return c - firstChar;
  int d = defaultChar;
  if (d > lastChar - firstChar) d = 0;
  return d;
}

bool ParseFntResource(const uint8_t* data, size_t size, RasterFont* font, std::string* error) {
  Bytes b{data, size};
  if (!b.Has(0, F_HEADER2)) return Fail(error, "font resource shorter than its header");
  RasterFont f;
  f.version = b.U16(F_VERSION);
  if (f.version != 0x200 && f.version != 0x300) return Fail(error, "unknown font version");
  const size_t tableAt = f.version == 0x200 ? F_HEADER2 : F_HEADER3;
  const size_t entrySize = f.version == 0x200 ? 4 : 6;
  if (!b.Has(0, tableAt)) return Fail(error, "font resource shorter than its header");
  const uint16_t type = b.U16(F_TYPE);
  if (type & FNT_TYPE_VECTOR) return Fail(error, "vector font");
  f.points = b.U16(F_POINTS);
  f.vertRes = b.U16(F_VERTRES);
  f.horizRes = b.U16(F_HORIZRES);
  f.ascent = b.U16(F_ASCENT);
  f.internalLeading = b.U16(F_INTLEADING);
  f.externalLeading = b.U16(F_EXTLEADING);
  f.italic = b.U8(F_ITALIC);
  f.underline = b.U8(F_UNDERLINE);
  f.strikeOut = b.U8(F_STRIKEOUT);
  f.weight = b.U16(F_WEIGHT);
  f.charSet = b.U8(F_CHARSET);
  f.pixWidth = b.U16(F_PIXWIDTH);
  f.pixHeight = b.U16(F_PIXHEIGHT);
  f.pitchAndFamily = b.U8(F_PITCH);
  f.avgWidth = b.U16(F_AVGWIDTH);
  f.maxWidth = b.U16(F_MAXWIDTH);
  f.firstChar = b.U8(F_FIRSTCHAR);
  f.lastChar = b.U8(F_LASTCHAR);
  f.defaultChar = b.U8(F_DEFAULTCHAR);
  f.breakChar = b.U8(F_BREAKCHAR);
  if (f.pixHeight == 0 || f.pixHeight > 1024) return Fail(error, "bad character height");
  if (f.ascent > f.pixHeight) return Fail(error, "ascent beyond the character height");
  if (f.lastChar < f.firstChar) return Fail(error, "last character before the first");
  if (f.pixWidth > MAX_GLYPH_WIDTH) return Fail(error, "bad character width");
  {
    std::string copyright(reinterpret_cast<const char*>(data + F_COPYRIGHT), 60);
    f.copyright = copyright.substr(0, copyright.find('\0'));
  }
  const uint32_t faceAt = b.U32(F_FACE);
  if (!ReadString(b, faceAt, 31, &f.face) || f.face.empty()) return Fail(error, "face name outside the font");

  const size_t chars = static_cast<size_t>(f.lastChar - f.firstChar) + 1;
  // The table has one entry more than characters (the last one marks the end).
  if (!b.Has(tableAt, (chars + 1) * entrySize)) return Fail(error, "character table beyond the end");
  f.widths.resize(chars);
  f.rowsAt.resize(chars);
  size_t total = 0;
  for (size_t i = 0; i < chars; ++i) {
    const size_t e = tableAt + i * entrySize;
    const uint32_t width = b.U16(e);
    const uint32_t offset = f.version == 0x200 ? b.U16(e + 2) : b.U32(e + 2);
    if (width > MAX_GLYPH_WIDTH) return Fail(error, "character wider than allowed");
    const size_t stripes = (width + 7) / 8;
    if (!b.Has(offset, stripes * f.pixHeight)) return Fail(error, "character bitmap beyond the end");
    f.widths[i] = static_cast<uint16_t>(width);
    f.rowsAt[i] = static_cast<uint32_t>(total);
    total += stripes * f.pixHeight;
  }
  f.bits.assign(total, 0);
  // The file keeps a glyph as 8-pixel columns, each pixHeight bytes from top to bottom; here the
  // rows are put together.
  for (size_t i = 0; i < chars; ++i) {
    const size_t e = tableAt + i * entrySize;
    const uint32_t offset = f.version == 0x200 ? b.U16(e + 2) : b.U32(e + 2);
    const size_t stripes = (f.widths[i] + 7) / 8;
    uint8_t* rows = f.bits.data() + f.rowsAt[i];
    for (size_t s = 0; s < stripes; ++s) {
      for (size_t r = 0; r < f.pixHeight; ++r) rows[r * stripes + s] = data[offset + s * f.pixHeight + r];
    }
    // Bits right of the width are not part of the glyph.
    if (f.widths[i] % 8) {
      const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - f.widths[i] % 8));
      for (size_t r = 0; r < f.pixHeight; ++r) rows[r * stripes + stripes - 1] &= keep;
    }
  }
  *font = std::move(f);
  return true;
}

bool ParseFontFile(const uint8_t* data, size_t size, std::vector<RasterFont>* fonts, std::string* error) {
  fonts->clear();
  Bytes b{data, size};
  if (b.Has(0, 2) && data[0] == 'M' && data[1] == 'Z') {
    if (!b.Has(0x3C, 4)) return Fail(error, "executable header cut short");
    const uint32_t ne = b.U32(0x3C);
    if (!b.Has(ne, 0x40) || data[ne] != 'N' || data[ne + 1] != 'E') return Fail(error, "not an NE executable");
    const size_t res = static_cast<size_t>(ne) + b.U16(ne + 0x24);
    const size_t resEnd = static_cast<size_t>(ne) + b.U16(ne + 0x26);  // resident name table
    if (!b.Has(res, 2)) return Fail(error, "resource table beyond the end");
    const uint16_t shift = b.U16(res);
    if (shift > 16) return Fail(error, "bad resource alignment");
    size_t at = res + 2;
    std::vector<RasterFont> found;
    for (;;) {
      if (!b.Has(at, 2)) return Fail(error, "resource table beyond the end");
      const uint16_t typeId = b.U16(at);
      if (typeId == 0) break;
      if (!b.Has(at, 8)) return Fail(error, "resource table beyond the end");
      const uint16_t count = b.U16(at + 2);
      at += 8;
      if (!b.Has(at, static_cast<size_t>(count) * 12)) return Fail(error, "resource table beyond the end");
      if (resEnd > res && at + static_cast<size_t>(count) * 12 > resEnd)
        return Fail(error, "resource table overlaps the name table");
      for (uint16_t k = 0; k < count; ++k, at += 12) {
        if (typeId != NE_RT_FONT) continue;
        const uint64_t offset = static_cast<uint64_t>(b.U16(at)) << shift;
        const uint64_t length = static_cast<uint64_t>(b.U16(at + 2)) << shift;
        if (offset >= size) return Fail(error, "font resource beyond the end");
        // The last resource may be padded to the alignment past the end of the file.
        const size_t len = static_cast<size_t>(std::min<uint64_t>(length, size - offset));
        if (found.size() >= MAX_FONTS_IN_FILE) return Fail(error, "too many fonts");
        RasterFont f;
        if (!ParseFntResource(data + offset, len, &f, error)) return false;
        found.push_back(std::move(f));
      }
    }
    if (found.empty()) return Fail(error, "no font resources");
    *fonts = std::move(found);
    return true;
  }
  RasterFont f;
  if (!ParseFntResource(data, size, &f, error)) return false;
  fonts->push_back(std::move(f));
  return true;
}

}  // namespace tarvik
