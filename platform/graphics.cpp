// Modes, colour, line style, lines, rectangles, polygons, clipping and screen images.
#include <algorithm>
#include <cstring>

#include "platform/gfx_state.h"

namespace tarvik {

namespace {

struct ModeEntry {
  int16_t mode;
  int16_t xPixels, yPixels, textColumns, textRows, colours, bitsPerPixel;
};

constexpr ModeEntry MODES[] = {
    {VIDEO_TEXT, 0, 0, 80, 25, 16, 0},         {VIDEO_LOW_16, 320, 200, 40, 25, 16, 4},
    {VIDEO_CGA_16, 640, 200, 80, 25, 16, 4},   {VIDEO_EGA_16, 640, 350, 80, 25, 16, 4},
    {VIDEO_VGA_2, 640, 480, 80, 30, 2, 1},     {VIDEO_VGA_16, 640, 480, 80, 30, 16, 4},
    {VIDEO_XGA_16, 1024, 768, 128, 48, 16, 4},
};

const ModeEntry* FindMode(int16_t mode) {
  if (mode == VIDEO_BEST) mode = VIDEO_VGA_16;
  for (const ModeEntry& m : MODES) {
    if (m.mode == mode) return &m;
  }
  return nullptr;
}

VideoConfig TextConfig(int16_t rows) {
  VideoConfig c{};
  c.xPixels = 0;
  c.yPixels = 0;
  c.textColumns = 80;
  c.textRows = rows;
  c.colours = 16;
  c.bitsPerPixel = 0;
  c.videoPages = 1;
  c.mode = VIDEO_TEXT;
  return c;
}

void ClipToScreen(GfxState& g) {
  g.clipL = 0;
  g.clipT = 0;
  g.clipR = g.width - 1;
  g.clipB = g.height - 1;
}

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

GfxState& Gfx() {
  static GfxState state = [] {
    GfxState s;
    s.config = TextConfig(25);
    return s;
  }();
  return state;
}

void ResetGraphics() {
  GfxState& g = Gfx();
  g = GfxState();
  g.config = TextConfig(25);
}

int16_t SetVideoModeRows(int16_t mode, int16_t rows) {
  const ModeEntry* m = FindMode(mode);
  if (!m) return 0;
  GfxState& g = Gfx();
  if (m->mode == VIDEO_TEXT) {
    if (rows != 25 && rows != 43 && rows != 50) return 0;
    g.graphics = false;
    g.config = TextConfig(rows);
    return rows;
  }
  if (rows <= 0 || m->yPixels % rows != 0 || m->yPixels / rows < 8) return 0;
  g.graphics = true;
  g.config = VideoConfig{m->xPixels, m->yPixels, m->textColumns, rows, m->colours, m->bitsPerPixel, 1, m->mode};
  g.width = m->xPixels;
  g.height = m->yPixels;
  g.screen.assign(static_cast<size_t>(g.width) * g.height, 0);
  g.colourMask = static_cast<uint8_t>(m->colours - 1);
  g.colour = g.colourMask;
  g.style = 0xFFFF;
  g.stylePos = 0;
  g.curX = 0;
  g.curY = 0;
  ClipToScreen(g);
  return rows;
}

int16_t SetVideoMode(int16_t mode) {
  const ModeEntry* m = FindMode(mode);
  if (!m) return 0;
  return SetVideoModeRows(mode, m->textRows);
}

VideoConfig GetVideoConfig() { return Gfx().config; }

const uint8_t* ScreenBuffer(int16_t* width, int16_t* height, int16_t* colours) {
  GfxState& g = Gfx();
  if (g.screen.empty()) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (colours) *colours = 0;
    return nullptr;
  }
  if (width) *width = static_cast<int16_t>(g.width);
  if (height) *height = static_cast<int16_t>(g.height);
  if (colours) *colours = static_cast<int16_t>(g.colourMask + 1);
  return g.screen.data();
}

int16_t SetColor(int16_t colour) {
  GfxState& g = Gfx();
  int16_t old = g.colour;
  g.colour = static_cast<uint8_t>(colour & g.colourMask);
  return old;
}

int16_t GetColor() { return Gfx().colour; }

void SetLineStyle(uint16_t mask) {
  GfxState& g = Gfx();
  g.style = mask;
  g.stylePos = 0;
}

uint16_t GetLineStyle() { return Gfx().style; }

GfxPoint MoveTo(int16_t x, int16_t y) {
  GfxState& g = Gfx();
  GfxPoint old{g.curX, g.curY};
  g.curX = x;
  g.curY = y;
  return old;
}

GfxPoint GetCurrentPosition() { return GfxPoint{Gfx().curX, Gfx().curY}; }

bool RasterLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool styled) {
  GfxState& g = Gfx();
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Major axis a, minor axis b: a(i) = a0 + sa * i, b(i) = b0 + sb * floor((2 i d + D) / (2 D)).
  const int32_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  const int32_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
  const int32_t sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
  const int64_t D = da < 0 ? -int64_t(da) : da, d = db < 0 ? -int64_t(db) : db;
  const uint32_t firstStyle = g.stylePos;
  if (styled) g.stylePos += static_cast<uint32_t>(D + 1);
  if (!g.graphics || g.clipR < g.clipL || g.clipB < g.clipT) return false;

  const int32_t aLo = xMajor ? g.clipL : g.clipT, aHi = xMajor ? g.clipR : g.clipB;
  const int32_t bLo = xMajor ? g.clipT : g.clipL, bHi = xMajor ? g.clipB : g.clipR;
  // Steps whose major coordinate is inside.
  int64_t iLo, iHi;
  if (sa > 0) {
    iLo = int64_t(aLo) - a0;
    iHi = int64_t(aHi) - a0;
  } else {
    iLo = int64_t(a0) - aHi;
    iHi = int64_t(a0) - aLo;
  }
  iLo = std::max<int64_t>(iLo, 0);
  iHi = std::min<int64_t>(iHi, D);
  // Minor offsets m that are inside: mLo <= m <= mHi.
  int64_t mLo, mHi;
  if (sb > 0) {
    mLo = int64_t(bLo) - b0;
    mHi = int64_t(bHi) - b0;
  } else {
    mLo = int64_t(b0) - bHi;
    mHi = int64_t(b0) - bLo;
  }
  if (d == 0) {
    if (mLo > 0 || mHi < 0) return false;
  } else {
    // m(i) >= k  <=>  i >= ceil((2k - 1) D / (2d));  m(i) <= k  <=>  i <= ceil((2k + 1) D / (2d)) - 1.
    if (mLo > 0) iLo = std::max(iLo, CeilDiv((2 * mLo - 1) * D, 2 * d));
    if (mHi < d) iHi = std::min(iHi, CeilDiv((2 * mHi + 1) * D, 2 * d) - 1);
    if (mHi < 0) return false;
  }
  if (iLo > iHi) return false;

  // Step from iLo with the error term e = (2 i d + D) mod 2D.
  const int64_t twoD = 2 * D, twoDd = 2 * d;
  int64_t m = 0, e = D;
  if (D > 0) {
    const int64_t num = 2 * iLo * d + D;
    m = num / twoD;
    e = num % twoD;
  }
  int32_t x = xMajor ? a0 + sa * int32_t(iLo) : b0 + sb * int32_t(m);
  int32_t y = xMajor ? b0 + sb * int32_t(m) : a0 + sa * int32_t(iLo);
  const ptrdiff_t w = g.width;
  uint8_t* p = g.screen.data() + static_cast<ptrdiff_t>(y) * w + x;
  const ptrdiff_t stepA = xMajor ? sa : sa * w;
  const ptrdiff_t stepB = xMajor ? sb * w : sb;
  const uint8_t colour = g.colour;
  int64_t count = iHi - iLo + 1;
  if (!styled || g.style == 0xFFFF) {
    if (d == 0) {
      for (; count > 0; --count, p += stepA) *p = colour;
    } else {
      for (; count > 0; --count) {
        *p = colour;
        p += stepA;
        e += twoDd;
        if (e >= twoD) {
          e -= twoD;
          p += stepB;
        }
      }
    }
  } else {
    const uint16_t style = g.style;
    uint32_t bit = firstStyle + static_cast<uint32_t>(iLo);
    for (; count > 0; --count, ++bit) {
      if (style & (0x8000u >> (bit & 15))) *p = colour;
      p += stepA;
      e += twoDd;
      if (e >= twoD) {
        e -= twoD;
        p += stepB;
      }
    }
  }
  return true;
}

void WriteSpan(int32_t y, int32_t x0, int32_t x1) {
  GfxState& g = Gfx();
  if (!g.graphics || y < g.clipT || y > g.clipB) return;
  x0 = std::max(x0, g.clipL);
  x1 = std::min(x1, g.clipR);
  if (x0 > x1) return;
  std::memset(g.screen.data() + static_cast<ptrdiff_t>(y) * g.width + x0, g.colour, static_cast<size_t>(x1 - x0 + 1));
}

int16_t LineTo(int16_t x, int16_t y) {
  GfxState& g = Gfx();
  bool any = RasterLine(g.curX, g.curY, x, y, true);
  g.curX = x;
  g.curY = y;
  return any ? 1 : 0;
}

int16_t SetPixel(int16_t x, int16_t y) {
  GfxState& g = Gfx();
  if (!g.graphics || x < g.clipL || x > g.clipR || y < g.clipT || y > g.clipB) return -1;
  uint8_t& px = g.screen[static_cast<size_t>(y) * g.width + x];
  int16_t old = px;
  px = g.colour;
  return old;
}

int16_t GetPixel(int16_t x, int16_t y) {
  GfxState& g = Gfx();
  if (!g.graphics || x < 0 || y < 0 || x >= g.width || y >= g.height) return -1;
  return g.screen[static_cast<size_t>(y) * g.width + x];
}

int16_t DrawRectangle(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  GfxState& g = Gfx();
  const int32_t l = std::min(x1, x2), r = std::max(x1, x2);
  const int32_t t = std::min(y1, y2), b = std::max(y1, y2);
  if (fill == GFX_FILL) {
    if (!g.graphics) return 0;
    const int32_t cl = std::max(l, g.clipL), cr = std::min(r, g.clipR);
    const int32_t ct = std::max(t, g.clipT), cb = std::min(b, g.clipB);
    if (cl > cr || ct > cb) return 0;
    for (int32_t y = ct; y <= cb; ++y) WriteSpan(y, cl, cr);
    return 1;
  }
  bool any = RasterLine(l, t, r, t, true);
  if (b > t) {
    any |= RasterLine(r, t + 1, r, b, true);
    if (r > l) {
      any |= RasterLine(r - 1, b, l, b, true);
      if (b - 1 >= t + 1) any |= RasterLine(l, b - 1, l, t + 1, true);
    }
  }
  return any ? 1 : 0;
}

int16_t DrawPolygon(int16_t fill, const GfxPoint* points, int16_t count) {
  if (!points || count < 1) return 0;
  GfxState& g = Gfx();
  if (fill != GFX_FILL) {
    for (int16_t i = 0; i < count; ++i) {
      const GfxPoint& a = points[i];
      const GfxPoint& b = points[(i + 1) % count];
      RasterLine(a.x, a.y, b.x, b.y, true);
    }
    return 1;
  }
  if (g.graphics && g.clipL <= g.clipR && g.clipT <= g.clipB) {
    int32_t minY = points[0].y, maxY = points[0].y;
    for (int16_t i = 1; i < count; ++i) {
      minY = std::min<int32_t>(minY, points[i].y);
      maxY = std::max<int32_t>(maxY, points[i].y);
    }
    minY = std::max(minY, g.clipT);
    maxY = std::min(maxY, g.clipB);
    static std::vector<int64_t> starts;  // kept between calls: no allocation once it has grown
    for (int32_t y = minY; y <= maxY; ++y) {
      starts.clear();
      for (int16_t i = 0; i < count; ++i) {
        GfxPoint a = points[i], b = points[(i + 1) % count];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        if (!(a.y <= y && y < b.y)) continue;
        // Vertices lie on pixel centres. Row y crosses the edges with a.y <= y < b.y at
        // xc = a.x + (y - a.y) (b.x - a.x) / (b.y - a.y); pixels from ceil(xc) on are right of it.
        const int64_t den = int64_t(b.y) - a.y;
        const int64_t num = (int64_t(y) - a.y) * (int64_t(b.x) - a.x);
        starts.push_back(CeilDiv(int64_t(a.x) * den + num, den));
      }
      std::sort(starts.begin(), starts.end());
      for (size_t k = 0; k + 1 < starts.size(); k += 2) {
        const int64_t x0 = starts[k], x1 = starts[k + 1] - 1;
        if (x0 > x1) continue;
        WriteSpan(y, static_cast<int32_t>(std::max<int64_t>(x0, g.clipL - 1)),
                  static_cast<int32_t>(std::min<int64_t>(x1, g.clipR + 1)));
      }
    }
  }
  for (int16_t i = 0; i < count; ++i) {
    const GfxPoint& a = points[i];
    const GfxPoint& b = points[(i + 1) % count];
    RasterLine(a.x, a.y, b.x, b.y, false);
  }
  return 1;
}

void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  GfxState& g = Gfx();
  g.clipL = std::max<int32_t>(std::min(x1, x2), 0);
  g.clipR = std::min<int32_t>(std::max(x1, x2), g.width - 1);
  g.clipT = std::max<int32_t>(std::min(y1, y2), 0);
  g.clipB = std::min<int32_t>(std::max(y1, y2), g.height - 1);
}

void GetClipRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  GfxState& g = Gfx();
  if (left) *left = static_cast<int16_t>(g.clipL);
  if (top) *top = static_cast<int16_t>(g.clipT);
  if (right) *right = static_cast<int16_t>(g.clipR);
  if (bottom) *bottom = static_cast<int16_t>(g.clipB);
}

int32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int64_t w = int64_t(std::max(x1, x2)) - std::min(x1, x2) + 1;
  const int64_t h = int64_t(std::max(y1, y2)) - std::min(y1, y2) + 1;
  if (w > 65535 || h > 65535) return -1;
  const int64_t size = 4 + w * h;
  if (size > INT32_MAX) return -1;
  return static_cast<int32_t>(size);
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer) {
  if (!buffer || ImageSize(x1, y1, x2, y2) < 0) return;
  GfxState& g = Gfx();
  const int32_t l = std::min(x1, x2), t = std::min(y1, y2);
  const int32_t w = std::max(x1, x2) - l + 1, h = std::max(y1, y2) - t + 1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  out[0] = static_cast<uint8_t>(w);
  out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h);
  out[3] = static_cast<uint8_t>(h >> 8);
  uint8_t* px = out + 4;
  std::memset(px, 0, static_cast<size_t>(w) * h);
  if (g.screen.empty()) return;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t y = t + r;
    if (y < 0 || y >= g.height) continue;
    const int32_t c0 = std::max(0, -l), c1 = std::min(w, g.width - l);
    if (c0 >= c1) continue;
    std::memcpy(px + static_cast<size_t>(r) * w + c0, g.screen.data() + static_cast<size_t>(y) * g.width + l + c0,
                static_cast<size_t>(c1 - c0));
  }
}

void PutImage(int16_t x, int16_t y, const void* buffer) {
  GfxState& g = Gfx();
  if (!buffer || !g.graphics) return;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  const int32_t w = in[0] | (in[1] << 8), h = in[2] | (in[3] << 8);
  const uint8_t* px = in + 4;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t sy = y + r;
    if (sy < g.clipT || sy > g.clipB) continue;
    const int32_t c0 = std::max(0, g.clipL - x), c1 = std::min(w, g.clipR - x + 1);
    if (c0 >= c1) continue;
    std::memcpy(g.screen.data() + static_cast<size_t>(sy) * g.width + x + c0, px + static_cast<size_t>(r) * w + c0,
                static_cast<size_t>(c1 - c0));
  }
}

}  // namespace tarvik
