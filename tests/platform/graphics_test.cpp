// Pixel-exact tests of the graphics primitives. Pictures are compared as text: one character a
// pixel, '.' for colour 0 and the colour's hex digit otherwise.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/video_bios.h"

using namespace tarvik;

namespace {

std::string Picture(int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const int c = GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
      s += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
    }
    s += '\n';
  }
  return s;
}

std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphics();
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  }
  void TearDown() override { ResetGraphics(); }
};

// ---- Modes --------------------------------------------------------------------------------------

TEST(VideoModeTest, EveryOfferedModeReportsItsConfigurationAndOthersFail) {
  struct Case {
    int16_t mode, x, y, cols, rows, colours, bpp, reported;
  };
  const Case cases[] = {
      {VIDEO_BEST, 640, 480, 80, 30, 16, 4, 18}, {13, 320, 200, 40, 25, 16, 4, 13}, {14, 640, 200, 80, 25, 16, 4, 14},
      {16, 640, 350, 80, 25, 16, 4, 16},         {17, 640, 480, 80, 30, 2, 1, 17},  {18, 640, 480, 80, 30, 16, 4, 18},
      {260, 1024, 768, 128, 48, 16, 4, 260},
  };
  for (const Case& c : cases) {
    ResetGraphics();
    EXPECT_EQ(SetVideoMode(c.mode), c.rows) << c.mode;
    const VideoConfig v = GetVideoConfig();
    EXPECT_EQ(v.xPixels, c.x) << c.mode;
    EXPECT_EQ(v.yPixels, c.y) << c.mode;
    EXPECT_EQ(v.textColumns, c.cols) << c.mode;
    EXPECT_EQ(v.textRows, c.rows) << c.mode;
    EXPECT_EQ(v.colours, c.colours) << c.mode;
    EXPECT_EQ(v.bitsPerPixel, c.bpp) << c.mode;
    EXPECT_EQ(v.mode, c.reported) << c.mode;
    EXPECT_EQ(v.xPixels % v.textColumns, 0) << c.mode;
    EXPECT_EQ(v.yPixels % v.textRows, 0) << c.mode;
  }
  ResetGraphics();
  ASSERT_EQ(SetVideoMode(18), 30);
  for (int16_t bad : std::initializer_list<int16_t>{-1, -2, 0, 1, 4, 12, 15, 19, 259, 261}) {
    EXPECT_EQ(SetVideoMode(bad), 0) << bad;
    EXPECT_EQ(GetVideoConfig().mode, 18) << "a failed set keeps the mode: " << bad;
  }
  ResetGraphics();
}

TEST(VideoModeTest, TextModeTakesItsRowCountsAndStopsDrawingButKeepsThePicture) {
  ResetGraphics();
  EXPECT_EQ(GetVideoConfig().mode, VIDEO_TEXT);
  EXPECT_EQ(GetVideoConfig().textRows, 25);
  ASSERT_EQ(SetVideoMode(13), 25);
  SetColor(9);
  SetPixel(3, 4);
  for (int16_t rows : std::initializer_list<int16_t>{25, 43, 50}) EXPECT_EQ(SetVideoModeRows(VIDEO_TEXT, rows), rows);
  EXPECT_EQ(SetVideoModeRows(VIDEO_TEXT, 30), 0);
  EXPECT_EQ(GetVideoConfig().textRows, 50);
  EXPECT_EQ(GetVideoConfig().xPixels, 0);
  EXPECT_EQ(SetPixel(5, 5), -1);
  EXPECT_EQ(LineTo(10, 10), 0);
  int16_t w = 0, h = 0;
  const uint8_t* px = ScreenBuffer(&w, &h, nullptr);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(px[4 * 320 + 3], 9) << "the last graphics picture stays for a screenshot";
  EXPECT_EQ(px[5 * 320 + 5], 0);
  // Graphics rows must give cells of at least 8 pixels that divide the height.
  EXPECT_EQ(SetVideoModeRows(18, 60), 60);
  EXPECT_EQ(GetVideoConfig().textRows, 60);
  EXPECT_EQ(SetVideoModeRows(18, 31), 0);
  EXPECT_EQ(SetVideoModeRows(18, 120), 0);
  ResetGraphics();
}

TEST_F(GraphicsTest, SettingAModeClearsAndResetsTheDrawingState) {
  SetColor(3);
  SetLineStyle(0x00FF);
  MoveTo(7, 8);
  SetClipRect(1, 1, 2, 2);
  DrawRectangle(GFX_FILL, 0, 0, 319, 199);
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  EXPECT_EQ(GetColor(), 15);
  EXPECT_EQ(GetLineStyle(), 0xFFFF);
  EXPECT_EQ(GetCurrentPosition().x, 0);
  EXPECT_EQ(GetCurrentPosition().y, 0);
  int16_t l, t, r, b;
  GetClipRect(&l, &t, &r, &b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 319);
  EXPECT_EQ(b, 199);
  EXPECT_EQ(GetPixel(1, 1), 0);
}

TEST(VideoModeTest, TwoColourModeReducesColours) {
  ResetGraphics();
  ASSERT_EQ(SetVideoMode(VIDEO_VGA_2), 30);
  EXPECT_EQ(GetColor(), 1);
  EXPECT_EQ(SetColor(14), 1);
  EXPECT_EQ(GetColor(), 0) << "14 & 1";
  SetColor(15);
  SetPixel(0, 0);
  EXPECT_EQ(GetPixel(0, 0), 1);
  ResetGraphics();
}

// ---- Lines --------------------------------------------------------------------------------------

TEST_F(GraphicsTest, LinesIncludeBothEndsAndMoveTheCurrentPosition) {
  SetColor(2);
  MoveTo(1, 1);
  EXPECT_EQ(LineTo(6, 3), 1);
  EXPECT_EQ(GetCurrentPosition().x, 6);
  EXPECT_EQ(GetCurrentPosition().y, 3);
  SetColor(4);
  LineTo(6, 3);  // a line to the current position is one pixel
  EXPECT_EQ(Picture(0, 0, 8, 5), Rows({
                                     "........",
                                     ".22.....",
                                     "...22...",
                                     ".....24.",
                                     "........",
                                 }));
  // Half steps round away from the start: (0,0)-(3,1) steps at i = 2 (2 * 2 * 1 + 3 = 7 >= 6).
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  SetColor(1);
  MoveTo(0, 0);
  LineTo(3, 1);
  MoveTo(0, 3);
  LineTo(0, 6);  // vertical, downward
  MoveTo(5, 6);
  LineTo(3, 4);  // diagonal, backward
  EXPECT_EQ(Picture(0, 0, 6, 7), Rows({
                                     "11....",
                                     "..11..",
                                     "......",
                                     "1.....",
                                     "1..1..",
                                     "1...1.",
                                     "1....1",
                                 }));
}

TEST_F(GraphicsTest, LineStyleCarriesOnAcrossLineToCallsAndRestartsWhenSet) {
  SetColor(5);
  SetLineStyle(0xE000);  // three on, thirteen off
  MoveTo(0, 0);
  LineTo(9, 0);  // bits 0..9
  LineTo(9, 0);  // bit 10 (the shared end pixel again)
  MoveTo(0, 1);
  LineTo(19, 1);  // bits 11..30: on at 16, 17, 18 -> x = 5, 6, 7
  EXPECT_EQ(Picture(0, 0, 20, 2), Rows({
                                      "555.................",
                                      ".....555............",
                                  }));
  SetLineStyle(0xE000);
  MoveTo(0, 2);
  LineTo(19, 2);
  EXPECT_EQ(Picture(0, 2, 20, 1), Rows({"555.............555."}));
  SetLineStyle(0);
  MoveTo(0, 3);
  EXPECT_EQ(LineTo(19, 3), 1) << "inside the clip rectangle, even though nothing shows";
  EXPECT_EQ(Picture(0, 3, 20, 1), Rows({"...................."}));
}

TEST_F(GraphicsTest, ClippingNeverShiftsTheLineStyle) {
  // The same dotted lines drawn whole and clipped agree on every pixel inside the clip rectangle.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-60, 380);
  for (int n = 0; n < 200; ++n) {
    const int16_t x0 = static_cast<int16_t>(coord(rng)), y0 = static_cast<int16_t>(coord(rng) / 2);
    const int16_t x1 = static_cast<int16_t>(coord(rng)), y1 = static_cast<int16_t>(coord(rng) / 2);
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    SetColor(6);
    SetLineStyle(0xCA53);
    MoveTo(x0, y0);
    LineTo(x1, y1);
    const std::string whole = Picture(100, 50, 120, 100);
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    SetColor(6);
    SetLineStyle(0xCA53);
    SetClipRect(219, 149, 100, 50);
    MoveTo(x0, y0);
    LineTo(x1, y1);
    ASSERT_EQ(Picture(100, 50, 120, 100), whole) << x0 << "," << y0 << " " << x1 << "," << y1;
    ASSERT_EQ(Picture(0, 0, 320, 50).find_first_not_of(".\n"), std::string::npos);
  }
}

// The line of the contract, pixel by pixel: the minor coordinate at step i is round(i d / D) with
// halves away from the start, computed here in floating point.
void OracleLine(std::vector<int>& screen, int w, int h, int x0, int y0, int x1, int y1, int cl, int ct, int cr,
                int cb) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int D = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i <= D; ++i) {
    int x, y;
    if (D == 0) {
      x = x0, y = y0;
    } else if (std::abs(dx) >= std::abs(dy)) {
      x = x0 + (dx > 0 ? i : -i);
      y = y0 + (dy >= 0 ? 1 : -1) * static_cast<int>(std::floor(i * double(std::abs(dy)) / D + 0.5));
    } else {
      y = y0 + (dy > 0 ? i : -i);
      x = x0 + (dx >= 0 ? 1 : -1) * static_cast<int>(std::floor(i * double(std::abs(dx)) / D + 0.5));
    }
    if (x >= cl && x <= cr && y >= ct && y <= cb && x >= 0 && y >= 0 && x < w && y < h) screen[y * w + x] = 1;
  }
}

TEST_F(GraphicsTest, RandomClippedLinesMatchThePixelRule) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-400, 720);
  for (int n = 0; n < 300; ++n) {
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    const int cl = std::uniform_int_distribution<int>(0, 150)(rng), ct = std::uniform_int_distribution<int>(0, 90)(rng);
    const int cr = cl + std::uniform_int_distribution<int>(0, 160)(rng),
              cb = ct + std::uniform_int_distribution<int>(0, 100)(rng);
    SetClipRect(static_cast<int16_t>(cl), static_cast<int16_t>(ct), static_cast<int16_t>(cr), static_cast<int16_t>(cb));
    const int x0 = coord(rng), y0 = coord(rng) / 2, x1 = coord(rng), y1 = coord(rng) / 2;
    SetColor(1);
    MoveTo(static_cast<int16_t>(x0), static_cast<int16_t>(y0));
    const int16_t any = LineTo(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
    std::vector<int> expect(320 * 200, 0);
    OracleLine(expect, 320, 200, x0, y0, x1, y1, cl, ct, std::min(cr, 319), std::min(cb, 199));
    bool anyExpected = false;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), expect[y * 320 + x])
            << "line " << x0 << "," << y0 << " - " << x1 << "," << y1 << " at " << x << "," << y;
        anyExpected |= expect[y * 320 + x] != 0;
      }
    }
    EXPECT_EQ(any != 0, anyExpected);
  }
}

TEST_F(GraphicsTest, PixelsObeyTheClipRectangle) {
  SetClipRect(10, 10, 5, 5);  // either corner order
  SetColor(7);
  EXPECT_EQ(SetPixel(4, 7), -1);
  EXPECT_EQ(SetPixel(11, 7), -1);
  EXPECT_EQ(SetPixel(5, 10), 0);
  EXPECT_EQ(SetPixel(5, 10), 7) << "returns the previous colour";
  EXPECT_EQ(GetPixel(4, 7), 0);
  EXPECT_EQ(GetPixel(-1, 0), -1);
  EXPECT_EQ(GetPixel(320, 0), -1);
  SetClipRect(-50, -50, 400, 300);
  int16_t l, t, r, b;
  GetClipRect(&l, &t, &r, &b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 319);
  EXPECT_EQ(b, 199);
  SetClipRect(400, 300, 500, 350);  // wholly off screen: nothing is drawable
  EXPECT_EQ(SetPixel(319, 199), -1);
  MoveTo(0, 0);
  EXPECT_EQ(LineTo(319, 199), 0);
  EXPECT_EQ(DrawRectangle(GFX_FILL, 0, 0, 319, 199), 0);
  const std::string all = Picture(0, 0, 320, 200);
  EXPECT_EQ(std::count(all.begin(), all.end(), '7'), 1) << "only the pixel set inside the clip";
}

// ---- Rectangles ---------------------------------------------------------------------------------

TEST_F(GraphicsTest, RectanglesTakeTheirCornersInEitherOrder) {
  const int16_t corners[4][4] = {{1, 1, 4, 3}, {4, 3, 1, 1}, {1, 3, 4, 1}, {4, 1, 1, 3}};
  for (const auto& c : corners) {
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    SetColor(3);
    SetLineStyle(0x5555);  // a fill ignores the style
    EXPECT_EQ(DrawRectangle(GFX_FILL, c[0], c[1], c[2], c[3]), 1);
    SetColor(9);
    SetLineStyle(0xFFFF);
    MoveTo(0, 4);
    DrawRectangle(GFX_OUTLINE, static_cast<int16_t>(c[0] + 6), c[1], static_cast<int16_t>(c[2] + 6), c[3]);
    EXPECT_EQ(GetCurrentPosition().y, 4) << "the current position stays";
    EXPECT_EQ(Picture(0, 0, 12, 5), Rows({
                                        "............",
                                        ".3333..9999.",
                                        ".3333..9..9.",
                                        ".3333..9999.",
                                        "............",
                                    }));
  }
}

TEST_F(GraphicsTest, OutlineStyleRunsRoundTheRectangleOncePerPixel) {
  SetColor(1);
  SetLineStyle(0xAAAA);  // on, off, ...: the outline has 14 pixels, so bit 14 ends at the start
  DrawRectangle(GFX_OUTLINE, 0, 0, 4, 3);
  EXPECT_EQ(Picture(0, 0, 6, 4), Rows({
                                     "1.1.1.",
                                     "......",
                                     "1...1.",
                                     ".1.1..",
                                 }));
  // One-pixel-high and one-pixel-wide rectangles draw each pixel once.
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  SetColor(2);
  SetLineStyle(0xAAAA);
  DrawRectangle(GFX_OUTLINE, 0, 0, 5, 0);
  DrawRectangle(GFX_OUTLINE, 0, 2, 0, 5);
  EXPECT_EQ(Picture(0, 0, 6, 6), Rows({
                                     "2.2.2.",
                                     "......",
                                     "2.....",
                                     "......",
                                     "2.....",
                                     "......",
                                 }));
}

TEST_F(GraphicsTest, FilledRectanglesAreClipped) {
  SetClipRect(2, 1, 5, 2);
  SetColor(12);
  EXPECT_EQ(DrawRectangle(GFX_FILL, 0, 0, 7, 3), 1);
  EXPECT_EQ(DrawRectangle(GFX_FILL, 6, 0, 7, 3), 0);
  EXPECT_EQ(Picture(0, 0, 8, 4), Rows({
                                     "........",
                                     "..CCCC..",
                                     "..CCCC..",
                                     "........",
                                 }));
}

// ---- Polygons -----------------------------------------------------------------------------------

TEST_F(GraphicsTest, FilledPolygonCoversItsInsideAndItsEdges) {
  const GfxPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  SetColor(1);
  EXPECT_EQ(DrawPolygon(GFX_FILL, square, 4), 1);
  const GfxPoint triangle[] = {{6, 0}, {12, 4}, {6, 4}};
  SetColor(2);
  DrawPolygon(GFX_FILL, triangle, 3);
  const GfxPoint flat[] = {{0, 6}, {5, 6}};
  SetColor(3);
  DrawPolygon(GFX_FILL, flat, 2);
  const GfxPoint dot[] = {{7, 6}};
  DrawPolygon(GFX_FILL, dot, 1);
  EXPECT_EQ(DrawPolygon(GFX_FILL, dot, 0), 0);
  EXPECT_EQ(DrawPolygon(GFX_FILL, nullptr, 3), 0);
  EXPECT_EQ(Picture(0, 0, 13, 7), Rows({
                                      "11111.2......",
                                      "11111.222....",
                                      "11111.2222...",
                                      "11111.222222.",
                                      "11111.2222222",
                                      ".............",
                                      "333333.3.....",
                                  }));
}

TEST_F(GraphicsTest, EvenOddRuleLeavesTheOverlapOfAStarOpen) {
  const GfxPoint star[] = {{50, 10}, {62, 46}, {31, 24}, {69, 24}, {38, 46}};
  SetColor(4);
  DrawPolygon(GFX_FILL, star, 5);
  EXPECT_EQ(GetPixel(50, 30), 0) << "the pentagon in the middle is covered twice";
  EXPECT_EQ(GetPixel(50, 20), 4) << "the top point";
  EXPECT_EQ(GetPixel(36, 25), 4) << "the left point";
  EXPECT_EQ(GetPixel(50, 60), 0);
  // The outline alone leaves the points empty.
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  SetColor(4);
  DrawPolygon(GFX_OUTLINE, star, 5);
  EXPECT_EQ(GetPixel(50, 20), 0);
  EXPECT_EQ(GetPixel(50, 10), 4);
  EXPECT_EQ(GetPixel(69, 24), 4);
}

// The fill rule, pixel by pixel: inside when an odd number of edges, counted on the row with
// a.y <= y < b.y, cross at or left of the pixel's centre; the edges drawn as lines.
TEST_F(GraphicsTest, RandomPolygonsMatchTheEvenOddRule) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> cx(-20, 120), cy(-20, 100), n(3, 9);
  for (int t = 0; t < 150; ++t) {
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    std::vector<GfxPoint> pts(static_cast<size_t>(n(rng)));
    for (GfxPoint& p : pts) p = {static_cast<int16_t>(cx(rng)), static_cast<int16_t>(cy(rng))};
    SetClipRect(0, 0, 99, 79);
    SetColor(1);
    DrawPolygon(GFX_FILL, pts.data(), static_cast<int16_t>(pts.size()));
    std::vector<int> expect(320 * 200, 0);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) {
        int crossings = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
          GfxPoint a = pts[i], b = pts[(i + 1) % pts.size()];
          if (a.y == b.y) continue;
          if (a.y > b.y) std::swap(a, b);
          if (!(a.y <= y && y < b.y)) continue;
          // crossing at or left of x: a.x + (y - a.y)(b.x - a.x)/(b.y - a.y) <= x
          if (int64_t(a.x) * (b.y - a.y) + int64_t(y - a.y) * (b.x - a.x) <= int64_t(x) * (b.y - a.y)) ++crossings;
        }
        expect[y * 320 + x] = crossings % 2;
      }
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      const GfxPoint a = pts[i], b = pts[(i + 1) % pts.size()];
      OracleLine(expect, 320, 200, a.x, a.y, b.x, b.y, 0, 0, 99, 79);
    }
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), expect[y * 320 + x])
            << "polygon " << t << " at " << x << "," << y;
  }
}

// ---- Images -------------------------------------------------------------------------------------

TEST_F(GraphicsTest, SavedImageRestoresTheRectangleAnywhere) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      SetColor(static_cast<int16_t>((x + 2 * y) % 16));
      SetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
  const std::string before = Picture(0, 0, 8, 8);
  EXPECT_EQ(ImageSize(1, 5, 4, 2), 4 + 4 * 4);
  EXPECT_EQ(ImageSize(0, 0, 0, 0), 5);
  EXPECT_EQ(ImageSize(-32768, 0, 32767, 0), -1);
  std::vector<uint8_t> image(static_cast<size_t>(ImageSize(1, 5, 4, 2)));
  GetImage(4, 2, 1, 5, image.data());
  SetColor(0);
  DrawRectangle(GFX_FILL, 0, 0, 7, 7);
  PutImage(1, 2, image.data());
  const std::string after = Picture(0, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 2 && y <= 5;
      EXPECT_EQ(after[y * 9 + x], inside ? before[y * 9 + x] : '.') << x << "," << y;
    }
  // Elsewhere, and cut by the clip rectangle.
  SetClipRect(11, 0, 319, 199);
  PutImage(10, 20, image.data());
  EXPECT_EQ(GetPixel(10, 20), 0);
  EXPECT_EQ(static_cast<char>("0123456789ABCDEF"[GetPixel(11, 20)]), before[2 * 9 + 2]);
}

TEST_F(GraphicsTest, ImagesReachingOffTheScreenReadZeroAndWriteOnlyTheScreen) {
  SetColor(8);
  DrawRectangle(GFX_FILL, 0, 0, 319, 199);
  std::vector<uint8_t> image(static_cast<size_t>(ImageSize(-2, -2, 1, 1)));
  GetImage(-2, -2, 1, 1, image.data());
  EXPECT_EQ(image[0], 4);
  EXPECT_EQ(image[2], 4);
  const uint8_t expect[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0, 0, 8, 8};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image[4 + i], expect[i]) << i;
  PutImage(318, 198, image.data());  // mostly off screen
  EXPECT_EQ(GetPixel(318, 198), 0);
  EXPECT_EQ(GetPixel(319, 199), 0);
  PutImage(-3, -3, image.data());
  EXPECT_EQ(GetPixel(0, 0), 8);
}

// ---- Text-cell scroll ---------------------------------------------------------------------------

// Mode 13 has 8 x 8 cells. Rows 1..3 of columns 1..2 get colours 1, 2, 3.
void PaintCellRows() {
  for (int r = 0; r < 5; ++r) {
    SetColor(static_cast<int16_t>(r));
    DrawRectangle(GFX_FILL, 0, static_cast<int16_t>(r * 8), 31, static_cast<int16_t>(r * 8 + 7));
  }
}

std::string CellColours() {  // the colour of each cell of columns 0..3, rows 0..4
  std::string s;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      const int colour = GetPixel(static_cast<int16_t>(c * 8), static_cast<int16_t>(r * 8));
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (GetPixel(static_cast<int16_t>(c * 8 + x), static_cast<int16_t>(r * 8 + y)) != colour)
            return "cell not uniform";
      s += "0123456789ABCDEF"[colour];
    }
    s += '\n';
  }
  return s;
}

TEST_F(GraphicsTest, ScrollMovesWholeCellRowsAndFillsWithTheColour) {
  struct Case {
    bool up;
    uint8_t lines;
    const char* expect;
  };
  const Case cases[] = {
      {true, 1, "0000\n1221\n2332\n3993\n4444\n"},   {true, 2, "0000\n1331\n2992\n3993\n4444\n"},
      {false, 1, "0000\n1991\n2112\n3223\n4444\n"},  {false, 2, "0000\n1991\n2992\n3113\n4444\n"},
      {true, 0, "0000\n1991\n2992\n3993\n4444\n"},   {false, 3, "0000\n1991\n2992\n3993\n4444\n"},
      {true, 200, "0000\n1991\n2992\n3993\n4444\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
    PaintCellRows();
    SetClipRect(0, 0, 0, 0);  // the BIOS does not know the library's clip rectangle
    if (c.up)
      ScrollCellsUp(c.lines, 9 * 17, 1, 1, 3, 2);
    else
      ScrollCellsDown(c.lines, 9 * 17, 1, 1, 3, 2);
    EXPECT_EQ(CellColours(), c.expect) << (c.up ? "up " : "down ") << int(c.lines);
  }
}

TEST_F(GraphicsTest, ScrollWindowIsCutToTheScreenAndAnEmptyWindowIsLeftAlone) {
  PaintCellRows();
  ScrollCellsUp(0, 5 * 17, 3, 2, 3, 1);  // left > right
  ScrollCellsUp(0, 5 * 17, 4, 0, 2, 3);  // top > bottom
  EXPECT_EQ(CellColours(), "0000\n1111\n2222\n3333\n4444\n");
  ScrollCellsDown(0, 6 * 17, 24, 38, 200, 200);  // reaches past row 24 and column 39
  EXPECT_EQ(GetPixel(319, 199), 6);
  EXPECT_EQ(GetPixel(303, 191), 0);
  EXPECT_EQ(GetPixel(304, 192), 6);
  // In the two-colour mode the fill 0xFF is colour 1.
  ResetGraphics();
  ASSERT_EQ(SetVideoMode(VIDEO_VGA_2), 30);
  ScrollCellsUp(0, 0xFF, 0, 0, 0, 0);
  EXPECT_EQ(GetPixel(7, 15), 1);
  EXPECT_EQ(GetPixel(8, 15), 0);
}

}  // namespace
