// Font registration, selection by option string, font information and font text.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/dos_file.h"
#include "platform/gfx_state.h"

namespace tarvik {

namespace {

// A font file larger than this is not a screen font.
constexpr long MAX_FONT_FILE = 16L * 1024 * 1024;

bool ReadWholeFile(const char* dosPath, std::vector<uint8_t>* out, bool* tooLarge) {
  *tooLarge = false;
  DosFile f = DosOpenFile(dosPath, "rb");
  if (!f) return false;
  if (DosSeek(f.get(), 0, SEEK_END) != 0) return false;
  const long size = DosTell(f.get());
  if (size < 0 || DosSeek(f.get(), 0, SEEK_SET) != 0) return false;
  if (size > MAX_FONT_FILE) {
    *tooLarge = true;
    return false;
  }
  // The file is closed also when memory runs out here (the caller catches the exception).
  out->resize(static_cast<size_t>(size));
  return size == 0 || DosRead(out->data(), 1, out->size(), f.get()) == out->size();
}

bool SameFace(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct FontRequest {
  bool haveFace = false;
  std::string face;
  bool haveHeight = false, haveWidth = false, haveNumber = false;
  uint32_t height = 0, width = 0, number = 0;
  bool bestFit = false, fixedOnly = false, proportionalOnly = false, vector = false;
};

bool ParseOptions(const char* s, FontRequest* r) {
  if (!s) return false;
  while (*s) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    ++s;
    switch (c) {
      case ' ':
      case '\t':
        break;
      case 't': {
        if (*s != '\'') return false;
        const char* end = std::strchr(s + 1, '\'');
        if (!end) return false;
        r->haveFace = true;
        r->face.assign(s + 1, end);
        s = end + 1;
        break;
      }
      case 'h':
      case 'w':
      case 'n': {
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
        uint32_t v = 0;
        while (std::isdigit(static_cast<unsigned char>(*s))) {
          v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(*s - '0'), 1000000);
          ++s;
        }
        if (c == 'h') r->haveHeight = true, r->height = v;
        if (c == 'w') r->haveWidth = true, r->width = v;
        if (c == 'n') r->haveNumber = true, r->number = v;
        break;
      }
      case 'b':
        r->bestFit = true;
        break;
      case 'f':
        r->fixedOnly = true;
        break;
      case 'p':
        r->proportionalOnly = true;
        break;
      case 'r':
        break;
      case 'v':
        r->vector = true;
        break;
      default:
        return false;
    }
  }
  return true;
}

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

int ChooseFont(const std::vector<RegisteredFont>& fonts, const FontRequest& r) {
  if (r.vector) return -1;  // only raster fonts exist here
  if (r.haveNumber) {
    if (r.number < 1 || r.number > fonts.size()) return -1;
    return static_cast<int>(r.number - 1);
  }
  int best = -1;
  uint32_t bestH = 0, bestW = 0;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const RasterFont& f = fonts[i].font;
    if (r.haveFace && !SameFace(r.face, f.face)) continue;
    if (r.fixedOnly && f.Proportional()) continue;
    if (r.proportionalOnly && !f.Proportional()) continue;
    const uint32_t dh = r.haveHeight ? Distance(f.pixHeight, r.height) : (r.bestFit ? f.pixHeight : 0);
    const uint32_t dw = r.haveWidth ? Distance(f.avgWidth, r.width) : 0;
    if (!r.bestFit && (dh != 0 || dw != 0)) continue;
    if (best < 0) {
      best = static_cast<int>(i), bestH = dh, bestW = dw;
      continue;
    }
    const RasterFont& b = fonts[best].font;
    const bool nearer =
        dh < bestH || (dh == bestH && dw < bestW) || (dh == bestH && dw == bestW && f.pixHeight < b.pixHeight);
    if (nearer) best = static_cast<int>(i), bestH = dh, bestW = dw;
  }
  return best;
}

const RasterFont* CurrentFont() {
  GfxState& g = Gfx();
  if (g.current < 0 || g.current >= static_cast<int>(g.fonts.size())) return nullptr;
  return &g.fonts[g.current].font;
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::min<int32_t>(v, 32767)); }

}  // namespace

int16_t RegisterFonts(const char* dosPath) {
  if (!dosPath) return FONT_NOT_FOUND;
  try {
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    if (!ReadWholeFile(dosPath, &bytes, &tooLarge)) return tooLarge ? FONT_BAD_FILE : FONT_NOT_FOUND;
    std::vector<RasterFont> fonts;
    if (!ParseFontFile(bytes.data(), bytes.size(), &fonts, nullptr)) return FONT_BAD_FILE;
    GfxState& g = Gfx();
    const size_t room = 32767 - std::min<size_t>(g.fonts.size(), 32767);
    if (fonts.size() > room) return FONT_NO_MEMORY;
    g.fonts.reserve(g.fonts.size() + fonts.size());
    for (RasterFont& f : fonts) {
      RegisteredFont rf;
      rf.font = std::move(f);
      std::snprintf(rf.fileName, sizeof rf.fileName, "%s", dosPath);
      g.fonts.push_back(std::move(rf));
    }
    return static_cast<int16_t>(fonts.size());
  } catch (const std::bad_alloc&) {
    return FONT_NO_MEMORY;
  }
}

void UnregisterFonts() {
  GfxState& g = Gfx();
  g.fonts.clear();
  g.current = -1;
}

int16_t SetFont(const char* options) {
  FontRequest r;
  if (!ParseOptions(options, &r)) return -1;
  const int chosen = ChooseFont(Gfx().fonts, r);
  if (chosen < 0) return -1;
  Gfx().current = chosen;
  return 0;
}

int16_t GetFontInfo(FontInfo* info) {
  if (!info) return -1;
  std::memset(info, 0, sizeof *info);
  const RasterFont* f = CurrentFont();
  if (!f) return -1;
  info->type = static_cast<int16_t>(f->Proportional() ? 2 : 0);
  info->ascent = static_cast<int16_t>(f->ascent);
  info->pixWidth = static_cast<int16_t>(f->pixWidth);
  info->pixHeight = static_cast<int16_t>(f->pixHeight);
  info->avgWidth = static_cast<int16_t>(f->avgWidth);
  std::snprintf(info->fileName, sizeof info->fileName, "%s", Gfx().fonts[Gfx().current].fileName);
  std::snprintf(info->faceName, sizeof info->faceName, "%s", f->face.c_str());
  return 0;
}

int16_t TextPixelWidthN(const char* text, size_t count) {
  const RasterFont* f = CurrentFont();
  if (!f || !text) return 0;
  int32_t w = 0;
  for (size_t i = 0; i < count && text[i]; ++i) {
    w += f->widths[f->GlyphIndex(static_cast<uint8_t>(text[i]))];
    if (w > 32767) break;
  }
  return Clamp16(w);
}

int16_t TextPixelWidth(const char* text) { return TextPixelWidthN(text, SIZE_MAX); }

int16_t OutText(const char* text) {
  const RasterFont* f = CurrentFont();
  if (!f || !text) return 0;
  GfxState& g = Gfx();
  int32_t x = g.curX;
  const int32_t y0 = g.curY;
  const bool draw = g.graphics && g.clipL <= g.clipR && g.clipT <= g.clipB;
  const int32_t rTop = std::max<int32_t>(0, g.clipT - y0);
  const int32_t rEnd = std::min<int32_t>(f->pixHeight, g.clipB - y0 + 1);
  for (const char* p = text; *p; ++p) {
    const int gi = f->GlyphIndex(static_cast<uint8_t>(*p));
    const int32_t w = f->widths[gi];
    if (draw && x + w > g.clipL && x <= g.clipR) {
      const size_t stride = (static_cast<size_t>(w) + 7) / 8;
      const uint8_t* rows = f->bits.data() + f->rowsAt[gi];
      const int32_t cFirst = std::max<int32_t>(0, g.clipL - x);
      const int32_t cEnd = std::min<int32_t>(w, g.clipR - x + 1);
      for (int32_t r = rTop; r < rEnd; ++r) {
        const uint8_t* row = rows + static_cast<size_t>(r) * stride;
        uint8_t* out = g.screen.data() + static_cast<size_t>(y0 + r) * g.width + x;
        for (int32_t c = cFirst; c < cEnd; ++c) {
          if (row[c >> 3] & (0x80 >> (c & 7))) out[c] = g.colour;
        }
      }
    }
    x += w;
  }
  const int32_t width = x - g.curX;
  g.curX = static_cast<int16_t>(x);
  return Clamp16(width);
}

}  // namespace tarvik
