// tarvik-fontbuild: builds helvb.fon (typeface helv) from the Adobe Helvetica Bold bitmap strikes of
// the X11 75 and 100 dpi font collections, read with FreeType, in the DOS code page 850 order.
//
//   tarvik-fontbuild OUTPUT.fon [FONTDIR...]
//
// FONTDIR defaults to /usr/share/fonts/X11/75dpi and /usr/share/fonts/X11/100dpi. Each distinct
// pixel height becomes one font (the first directory wins where two strikes are equally high);
// heights 8 and 20, which the strikes lack, are cut from the 10 and 21 pixel strikes by dropping
// the rows that cost the fewest pixels of the printable ASCII glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/font_file.h"
#include "tools/fontbuild/fon_writer.h"

using namespace tarvik;

namespace {

// Code page 850, bytes 0x80..0xFF, as Unicode.
constexpr uint16_t CP850_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t FIRST_CHAR = 0x20;
constexpr uint8_t LAST_CHAR = 0xFF;
constexpr uint8_t BOX_CHAR = 0x7F;  // drawn as a hollow box; the default character

// A glyph being built: width x height pixels, one byte a pixel.
struct Glyph {
  int width = 0;
  std::vector<uint8_t> px;
};

struct Strike {
  std::string source;
  int ascent = 0, height = 0, ppem = 0, points = 0, resolution = 0;
  std::string copyright;
  std::vector<Glyph> glyphs;  // FIRST_CHAR..LAST_CHAR
  int missing = 0;
};

int BdfInteger(FT_Face face, const char* name, int fallback) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, name, &p) != 0) return fallback;
  if (p.type == BDF_PROPERTY_TYPE_INTEGER) return p.u.integer;
  if (p.type == BDF_PROPERTY_TYPE_CARDINAL) return static_cast<int>(p.u.cardinal);
  return fallback;
}

std::string BdfString(FT_Face face, const char* name) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, name, &p) != 0 || p.type != BDF_PROPERTY_TYPE_ATOM || !p.u.atom) return "";
  return p.u.atom;
}

Glyph HollowBox(int width, int height, int top, int bottom) {
  Glyph g;
  g.width = width;
  g.px.assign(static_cast<size_t>(width) * height, 0);
  const int l = 1, r = width - 2;
  for (int y = top; y <= bottom; ++y) {
    for (int x = l; x <= r; ++x) {
      if (y == top || y == bottom || x == l || x == r) g.px[static_cast<size_t>(y) * width + x] = 1;
    }
  }
  return g;
}

bool LoadStrike(FT_Library lib, const std::string& path, Strike* s) {
  FT_Face face;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return false;
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) {
    FT_Done_Face(face);
    return false;
  }
  s->source = path;
  s->ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  s->height = s->ascent - static_cast<int>(face->size->metrics.descender >> 6);
  s->ppem = static_cast<int>((face->available_sizes[0].y_ppem + 32) >> 6);
  s->points = (BdfInteger(face, "POINT_SIZE", s->ppem * 10) + 5) / 10;
  s->resolution = BdfInteger(face, "RESOLUTION_Y", 75);
  s->copyright = BdfString(face, "COPYRIGHT");

  int capTop = s->ascent - 1;
  int boxWidth = s->height / 2;
  if (FT_Load_Char(face, 'H', FT_LOAD_DEFAULT) == 0) capTop = s->ascent - face->glyph->bitmap_top;
  if (FT_Load_Char(face, 'n', FT_LOAD_DEFAULT) == 0) boxWidth = static_cast<int>(face->glyph->advance.x >> 6);
  boxWidth = std::max(boxWidth, 4);

  for (int code = FIRST_CHAR; code <= LAST_CHAR; ++code) {
    const uint32_t cp = code < 0x80 ? static_cast<uint32_t>(code) : CP850_HIGH[code - 0x80];
    const FT_UInt index = code == BOX_CHAR ? 0 : FT_Get_Char_Index(face, cp);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      if (code != BOX_CHAR) ++s->missing;
      s->glyphs.push_back(HollowBox(boxWidth, s->height, capTop, s->ascent - 1));
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int advance = static_cast<int>(slot->advance.x >> 6);
    const int shift = std::max(0, -slot->bitmap_left);  // a glyph reaching left of its origin
    Glyph g;
    g.width = std::max(advance + shift, slot->bitmap_left + shift + static_cast<int>(bm.width));
    g.px.assign(static_cast<size_t>(g.width) * s->height, 0);
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int y = s->ascent - slot->bitmap_top + static_cast<int>(r);
      if (y < 0 || y >= s->height) continue;
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (unsigned c = 0; c < bm.width; ++c) {
        const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] & (0x80 >> (c & 7))) != 0 : row[c] >= 128;
        if (on) g.px[static_cast<size_t>(y) * g.width + slot->bitmap_left + shift + static_cast<int>(c)] = 1;
      }
    }
    s->glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  return true;
}

// Pixels of the printable ASCII glyphs in row y.
long RowPixels(const Strike& s, int y) {
  long n = 0;
  for (int code = 0x21; code <= 0x7E; ++code) {
    const Glyph& g = s.glyphs[code - FIRST_CHAR];
    for (int x = 0; x < g.width; ++x) n += g.px[static_cast<size_t>(y) * g.width + x];
  }
  return n;
}

// A strike `cut` rows lower, dropping the top and bottom rows that cost the fewest pixels.
Strike CutStrike(const Strike& s, int cut, long* lost) {
  int bestTop = 0;
  long best = -1;
  for (int top = 0; top <= cut; ++top) {
    long cost = 0;
    for (int y = 0; y < top; ++y) cost += RowPixels(s, y);
    for (int y = s.height - (cut - top); y < s.height; ++y) cost += RowPixels(s, y);
    if (best < 0 || cost < best) best = cost, bestTop = top;
  }
  Strike t = s;
  t.height = s.height - cut;
  t.ascent = s.ascent - bestTop;
  t.ppem = std::max(1, s.ppem - cut);
  for (Glyph& g : t.glyphs) {
    std::vector<uint8_t> px(g.px.begin() + static_cast<ptrdiff_t>(bestTop) * g.width,
                            g.px.begin() + static_cast<ptrdiff_t>(bestTop + t.height) * g.width);
    g.px = std::move(px);
  }
  *lost = best;
  return t;
}

RasterFont ToRasterFont(const Strike& s) {
  RasterFont f;
  f.points = static_cast<uint16_t>(s.points);
  f.vertRes = f.horizRes = static_cast<uint16_t>(s.resolution);
  f.ascent = static_cast<uint16_t>(s.ascent);
  f.internalLeading = static_cast<uint16_t>(std::max(0, s.height - s.ppem));
  f.externalLeading = 0;
  f.weight = 700;
  f.charSet = 255;  // OEM: the DOS code page
  f.pixWidth = 0;
  f.pixHeight = static_cast<uint16_t>(s.height);
  f.pitchAndFamily = 0x21;  // Swiss, variable pitch
  f.firstChar = FIRST_CHAR;
  f.lastChar = LAST_CHAR;
  f.defaultChar = BOX_CHAR - FIRST_CHAR;
  f.breakChar = 0;
  f.copyright = s.copyright.substr(0, 59);
  f.face = "helv";
  long sum = 0;
  uint16_t maxWidth = 0;
  for (const Glyph& g : s.glyphs) {
    const size_t stride = static_cast<size_t>((g.width + 7) / 8);
    f.widths.push_back(static_cast<uint16_t>(g.width));
    f.rowsAt.push_back(static_cast<uint32_t>(f.bits.size()));
    const size_t at = f.bits.size();
    f.bits.resize(at + stride * s.height, 0);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.px[static_cast<size_t>(y) * g.width + x])
          f.bits[at + y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    maxWidth = std::max<uint16_t>(maxWidth, static_cast<uint16_t>(g.width));
  }
  for (int code = 0x20; code <= 0x7E; ++code) sum += s.glyphs[code - FIRST_CHAR].width;
  f.avgWidth = static_cast<uint16_t>((sum + 47) / 95);
  f.maxWidth = maxWidth;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarvik-fontbuild OUTPUT.fon [FONTDIR...]\n");
    return 2;
  }
  std::vector<std::string> dirs;
  for (int i = 2; i < argc; ++i) dirs.push_back(argv[i]);
  if (dirs.empty()) dirs = {"/usr/share/fonts/X11/75dpi", "/usr/share/fonts/X11/100dpi"};

  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "tarvik-fontbuild: FreeType does not start\n");
    return 1;
  }
  std::map<int, Strike> byHeight;
  for (const std::string& dir : dirs) {
    for (const char* size : {"08", "10", "12", "14", "18", "24"}) {
      Strike s;
      const std::string path = dir + "/helvB" + size + ".pcf.gz";
      if (!LoadStrike(lib, path, &s)) {
        std::fprintf(stderr, "tarvik-fontbuild: cannot read %s\n", path.c_str());
        FT_Done_FreeType(lib);
        return 1;
      }
      if (!byHeight.count(s.height)) byHeight.emplace(s.height, std::move(s));
    }
  }
  FT_Done_FreeType(lib);
  for (const auto& [want, from] : {std::pair{8, 10}, std::pair{20, 21}}) {
    if (byHeight.count(want) || !byHeight.count(from)) continue;
    long lost = 0;
    Strike cut = CutStrike(byHeight.at(from), from - want, &lost);
    std::printf("height %d cut from %d: %ld pixels of printable ASCII dropped\n", want, from, lost);
    byHeight.emplace(want, std::move(cut));
  }
  std::vector<RasterFont> fonts;
  for (const auto& [height, s] : byHeight) {
    std::printf("height %2d ascent %2d from %s, %d characters drawn as boxes\n", height, s.ascent, s.source.c_str(),
                s.missing);
    fonts.push_back(ToRasterFont(s));
  }
  const std::vector<uint8_t> fon =
      EncodeFon(fonts, "HELVB", "FONTRES 100,96,96 : Helvetica Bold (helv), code page 850");

  // The file must read back as it was meant.
  std::vector<RasterFont> check;
  std::string error;
  if (!ParseFontFile(fon.data(), fon.size(), &check, &error) || check.size() != fonts.size()) {
    std::fprintf(stderr, "tarvik-fontbuild: the built file does not read back: %s\n", error.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(fon.data(), 1, fon.size(), out) != fon.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "tarvik-fontbuild: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s: %zu fonts, %zu bytes\n", argv[1], fonts.size(), fon.size());
  return 0;
}
