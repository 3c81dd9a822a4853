// The drawing primitives on the headless screen: edges and bevels in the layout's corner order, the
// display character table, text-cell clearing and scrolling, cell rectangles, icons with partial
// masks, and the vector drawing with its point buffer.
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "screen/palette.h"
#include "tests/support/rect_print.h"
#include "tests/support/screen_check.h"
#include "map/brand_logo.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshScreen(0); }
  void TearDown() override { ResetGraphics(); }

  UiState ui_;
  UiStateScope uiScope_{ui_};
};

TEST_F(DrawTest, EdgesPutColourAOnTheLeftAndUpperEdgesInTheLayoutOrder) {
  // (left, lower, right, upper): A runs up the left edge and along the top, B down the right edge
  // and back along the bottom, so B owns the two corners where it starts and ends.
  DrawEdges(10, 14, 16, 10, 15, 8);
  ExpectPicture(10, 10,
                {
                    "AAAAAAB",
                    "A     B",
                    "A     B",
                    "A     B",
                    "BBBBBBB",
                },
                {{'A', 15}, {'B', 8}, {' ', 0}});
}

TEST_F(DrawTest, BevelBoxFillsInsideAndPutsRingsOutside) {
  struct Case {
    int16_t bevel;
    int16_t fill;
    std::vector<std::string> picture;  // from (18, 8): rect (20, 12, 24, 10) grown by two pixels
  } cases[] = {
      {0,
       1,
       {
           "         ",
           "         ",
           "  FFFFF  ",
           "  FFFFF  ",
           "  FFFFF  ",
           "         ",
           "         ",
       }},
      // Sunken, two rings: dark upper left, light lower right, each ring one pixel further out.
      {-2,
       1,
       {
           "DDDDDDDDL",
           "DDDDDDDLL",
           "DDFFFFFLL",
           "DDFFFFFLL",
           "DDFFFFFLL",
           "DLLLLLLLL",
           "LLLLLLLLL",
       }},
      // Raised, one ring, not filled.
      {1,
       0,
       {
           "         ",
           " LLLLLLD ",
           " L     D ",
           " L     D ",
           " L     D ",
           " DDDDDDD ",
           "         ",
       }},
  };
  for (const Case& c : cases) {
    FreshScreen(0);
    DrawBevelBox(ScreenRect{20, 12, 24, 10}, c.bevel, c.fill, 5);
    SCOPED_TRACE(c.bevel);
    ExpectPicture(18, 8, c.picture, {{'F', 5}, {'L', 15}, {'D', 8}, {' ', 0}});
  }
}

TEST(DrawCharset, TableEntriesAndBytesLeftAlone) {
  struct Case {
    uint8_t in, out;
  } cases[] = {
      {0xA0, 0x20},
      {0xB8, 0x2C},
      {0xFE, 0xE8},
      {0xE7, 0x87},
      {0xFC, 0x81},
      {0xC7, 0x80},
      {0xD6, 0x99},
      {0xF6, 0x94},
      {0xDC, 0x9A},
      {0xFF, 0x98},
      {0xAF, 0xF0},
      {0xBF, 0xA8},
      {0xC0, 0xB7},
      {0xDF, 0xE1},
      {0xE0, 0x85},
      {0xF0, 0xD0},
      // Below 0xA0 the message texts use the font's order directly.
      {0x81, 0x81},
      {0x9F, 0x9F},
      {0x41, 0x41},
      {0x7F, 0x7F},
      {0x01, 0x01},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayCharOf(c.in), c.out) << std::hex << int(c.in);

  char text[] =
      "\xC7"
      "anakkale \xFC"
      "\x81 \xA0";
  EXPECT_EQ(ToDisplayCharset(text), text);
  EXPECT_STREQ(text,
               "\x80"
               "anakkale \x81"
               "\x81 \x20");

  // The conversion of every byte from 0xA0, a row of sixteen per line, written down apart from the
  // drawing code's own table.
  const char* const rows[6] = {
      "20 AD BD 9C D0 BE B3 F5 F9 B8 A6 AE AA F0 A9 F0",  // A0..AF
      "F8 F1 FD FC EF E6 F4 F0 2C D5 A7 AF AC AB F3 A8",  // B0..BF
      "B7 B5 B6 C7 8E 8F 92 80 D4 90 D2 D3 DE D6 D7 D8",  // C0..CF
      "D1 A5 E3 E0 E2 E5 99 9E 9D EB E9 EA 9A ED E7 E1",  // D0..DF
      "85 A0 83 C6 84 86 91 87 8A 82 88 89 8D A1 8C 8B",  // E0..EF
      "D0 A4 95 A2 93 E4 94 F6 9B 97 A3 96 81 EC E8 98",  // F0..FF
  };
  char all[97];
  for (int row = 0; row < 6; ++row)
    for (int k = 0; k < 16; ++k) {
      const int in = 0xA0 + 16 * row + k;
      const int want = static_cast<int>(std::strtol(std::string(rows[row] + 3 * k, 2).c_str(), nullptr, 16));
      EXPECT_EQ(DisplayCharOf(static_cast<uint8_t>(in)), want) << std::hex << in;
      all[16 * row + k] = static_cast<char>(in);
    }
  // The whole run converted in place gives the same bytes.
  all[96] = '\0';
  ToDisplayCharset(all);
  for (int i = 0; i < 96; ++i)
    EXPECT_EQ(static_cast<uint8_t>(all[i]), DisplayCharOf(static_cast<uint8_t>(0xA0 + i))) << i;
  // Every byte below 0xA0 stays.
  for (int c = 1; c < 0xA0; ++c) EXPECT_EQ(DisplayCharOf(static_cast<uint8_t>(c)), c) << c;
}

TEST_F(DrawTest, ClearCellsClearsAndScrollsTheExclusiveCellRectangle) {
  // 80 x 30 cells of 8 x 16 pixels. Each cell row gets its own colour (row r: r % 7 + 1).
  auto paintRows = [] {
    for (int r = 0; r < 30; ++r) {
      SetColor(static_cast<int16_t>(r % 7 + 1));
      DrawRectangle(GFX_FILL, 0, static_cast<int16_t>(r * 16), 639, static_cast<int16_t>(r * 16 + 15));
    }
  };
  auto rowColour = [](int r) { return r % 7 + 1; };
  const ScreenRect R = {1, 27, 39, 5};  // rows 5..26, columns 1..38

  struct Case {
    int16_t lines;
    int (*expected)(int row);  // colour inside the rectangle of a cell row 5..26
  } cases[] = {
      {0, [](int) { return 9; }},
      {-1, [](int r) { return r == 5 ? 9 : (r - 1) % 7 + 1; }},
      {1, [](int r) { return r == 26 ? 9 : (r + 1) % 7 + 1; }},
      {-3, [](int r) { return r < 8 ? 9 : (r - 3) % 7 + 1; }},
      {300, [](int) { return 9; }},  // more lines than the window has rows clears it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    paintRows();
    ClearCells(c.lines, R, 9);
    for (int r = 0; r < 30; ++r) {
      int inside = (r >= 5 && r <= 26) ? c.expected(r) : rowColour(r);
      for (int16_t y : {int16_t(r * 16), int16_t(r * 16 + 15)}) {
        EXPECT_EQ(GetPixel(8, y), inside) << "row " << r;           // first pixel of column 1
        EXPECT_EQ(GetPixel(38 * 8 + 7, y), inside) << "row " << r;  // last pixel of column 38
        EXPECT_EQ(GetPixel(7, y), rowColour(r)) << "column 0, row " << r;
        EXPECT_EQ(GetPixel(39 * 8, y), rowColour(r)) << "column 39, row " << r;
      }
    }
  }
}

TEST(DrawCells, FillAttributeRepeatsTheColourIntoEveryPixelOfAByte) {
  struct Case {
    int16_t colour, bits;
    uint8_t attribute;
  } cases[] = {
      {0, 4, 0x00}, {1, 4, 0x11}, {9, 4, 0x99}, {15, 4, 0xFF}, {1, 1, 0xFF}, {0, 1, 0x00}, {3, 2, 0xFF}, {2, 2, 0xAA},
  };
  for (const Case& c : cases) EXPECT_EQ(CellFillAttribute(c.colour, c.bits), c.attribute) << c.colour << "/" << c.bits;
}

TEST(DrawCells, PixelToCellRectIsTheLargestInsideInTheExclusiveConvention) {
  struct Case {
    ScreenRect pixels;
    int16_t cw, ch;
    ScreenRect cells;
  } cases[] = {
      // The left panel of the 640 x 480 layout with a 12-pixel font.
      {{8, 439, 312, 74}, 8, 16, {1, 27, 39, 5}},
      {{0, 480, 640, 0}, 8, 16, {0, 30, 80, 0}},
      {{9, 447, 319, 65}, 8, 16, {2, 27, 39, 5}},
      // Truncation toward zero, also for negative values.
      {{-5, -17, -9, -1}, 8, 16, {0, -1, -1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelToCellRect(c.pixels, c.cw, c.ch), c.cells) << c.pixels;
}

TEST_F(DrawTest, DotIconRingAndInside) {
  DrawIcon(ScreenPoint{100, 50}, ICON_DOT);
  ExpectPicture(99, 49,
                {
                    "          ",
                    "   RRRR   ",
                    "  RRIIRR  ",
                    " RRIRRIRR ",
                    " RIRIIRIR ",
                    " RRIIIIRR ",
                    "  RIIIIR  ",
                    "  RRRRRR  ",
                    "          ",
                },
                {{'R', 12}, {'I', 14}, {' ', 0}});
  // DrawDotAt centres the same picture: upper left 4 left of and 3 above the point.
  FreshScreen(0);
  DrawDotAt(104, 53);
  EXPECT_EQ(GetPixel(102, 50), 12);
  EXPECT_EQ(GetPixel(103, 51), 14);
  EXPECT_EQ(GetPixel(101, 50), 0);
}

TEST_F(DrawTest, MasksDecideWhatIsDrawn) {
  const uint8_t colour[4] = {0xFF, 0xFF, 0x0F, 0xFF};
  const uint8_t mask[4] = {0xF0, 0x00, 0xFF, 0x81};
  Ui().iconColours.ring[0] = 3;
  Ui().iconColours.ring[1] = 6;
  Icon icon = {2, 2, 2, IconColourPair::Ring, colour, mask};
  DrawIcon(ScreenPoint{20, 30}, icon);
  ExpectPicture(20, 30,
                {
                    "BBBB            ",  // mask F0: the first four pixels; mask 00: nothing
                    "AAAABBBBB      B",  // colour 0F under mask FF: four of colour 0, four of 1
                },
                {{'A', 3}, {'B', 6}, {' ', 0}});
}

TEST_F(DrawTest, FromAndToShareOneColourPair) {
  Ui().iconColours.place[0] = Ui().iconColours.place[1] = 4;
  DrawIcon(ScreenPoint{0, 0}, ICON_FROM);
  DrawIcon(ScreenPoint{20, 0}, ICON_TO);
  ExpectPicture(0, 0, {"XXXXXXX ", "X     X ", "X XXX X "}, {{'X', 4}, {' ', 0}});
  ExpectPicture(20, 0, {"XXXXXXX ", "XXXX  X ", "XXXX  X ", "XXXXXXX ", "X  XXXX "}, {{'X', 4}, {' ', 0}});
  Ui().iconColours = IconColours{};
  EXPECT_EQ(IconColoursOf(ICON_FROM.colours)[0], 0);
  EXPECT_EQ(ICON_TO.colours, ICON_FROM.colours);
  EXPECT_EQ(ICON_RING.widthBytes, 2);
  EXPECT_EQ(ICON_RING.height, 15);
}

TEST_F(DrawTest, RingIconHasItsCentrePoint) {
  Ui().iconColours.ring[0] = Ui().iconColours.ring[1] = 11;
  DrawIcon(ScreenPoint{200, 100}, ICON_RING);
  ExpectPicture(200, 100,
                {
                    "     XXXXXXX    ",
                    "    XXXXXXXXX   ",
                    "   XXX     XXX  ",
                    "  XXX       XXX ",
                    " XXX         XXX",
                    " XX           XX",
                    " XX    XXX    XX",
                    " XX    XXX    XX",
                    " XX    XXX    XX",
                    " XX           XX",
                    " XXX         XXX",
                    "  XXX       XXX ",
                    "   XXX     XXX  ",
                    "    XXXXXXXXX   ",
                    "     XXXXXXX    ",
                },
                {{'X', 11}, {' ', 0}});
}

// A drawing of one square polygon, then one polygon of `longPolygon` points (all at the centre of
// the square, points 5 and then 4, so that it draws a single pixel), then a second square.
struct TestDrawing {
  std::vector<uint16_t> points;
  std::vector<int16_t> list;
  VectorDrawing drawing;
  explicit TestDrawing(int longPolygon) {
    points = {0, 0, 100, 0, 100, 100, 0, 100, 50, 50, 50, 50};
    list = {3, 0, 1, 2, 3};
    list.push_back(4);
    for (int i = 0; i < longPolygon - 1; ++i) list.push_back(5);
    list.push_back(4);
    list.insert(list.end(), {3, 0, 1, 2, 3});
    list.push_back(-1);
    drawing = {points.data(),
               static_cast<uint16_t>(points.size() / 2),
               {0, 0, 100, 100},
               list.data(),
               static_cast<uint32_t>(list.size())};
  }
};

TEST_F(DrawTest, VectorDrawingStopsAtAPolygonThatFillsThePointBuffer) {
  const uint8_t colours[3] = {2, 3, 4};
  const ScreenRect R = {100, 299, 259, 180};  // 160 x 120: the drawing's square fills its height
  struct Case {
    int longPolygon;
    int result;
    bool secondDrawn;
  } cases[] = {{499, 1, true}, {500, 0, false}, {700, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.longPolygon);
    FreshScreen(0);
    TestDrawing d(c.longPolygon);
    // Polygon 2 (the last square) is drawn over polygon 0 in its own colour when it is reached.
    EXPECT_EQ(DrawVectorDrawing(d.drawing, colours, 3, 1, R, 0, 2), c.result);
    int centre = GetPixel(180, 240);
    EXPECT_EQ(centre, c.secondDrawn ? 4 : 2);
    EXPECT_EQ(GetPixel(180, 240 + 61), 0);  // nothing below the rectangle
  }
}

TEST_F(DrawTest, VectorDrawingDrawsOnlyTheChosenPolygons) {
  const uint8_t colours[3] = {2, 3, 4};
  const ScreenRect R = {100, 299, 259, 180};
  TestDrawing d(10);
  EXPECT_EQ(DrawVectorDrawing(d.drawing, colours, 3, 1, R, 1, 1), 1);
  // The window widens to 133 units across for the 160 x 120 box, so the square (100 units) covers
  // 120 x 120 pixels from x = 119, and its centre falls on (178, 240).
  EXPECT_EQ(GetPixel(178, 240), 3);  // the one-pixel polygon at the centre point
  EXPECT_EQ(CountColour(100, 180, 259, 299, 3), 1);
  EXPECT_EQ(CountColour(100, 180, 259, 299, 2), 0);  // neither square
  EXPECT_EQ(DrawVectorDrawing(d.drawing, colours, 3, 0, R, 0, 0), 1);
  EXPECT_EQ(GetPixel(160, 220), 0);                        // an outline only
  EXPECT_EQ(CountColour(100, 180, 259, 299, 2), 4 * 119);  // the four sides of the square
  EXPECT_EQ(GetPixel(119, 180), 2);
  EXPECT_EQ(GetPixel(238, 299), 2);
}

TEST_F(DrawTest, VectorDrawingRefusesIndexesOutsideTheDrawingAndUnendedLists) {
  const uint8_t colours[1] = {2};
  const uint16_t points[] = {0, 0, 10, 0, 10, 10};
  const int16_t badIndex[] = {2, 0, 1, 7, 2, -1};
  const int16_t unended[] = {2, 0, 1, 2};
  VectorDrawing a = {points, 3, {0, 0, 10, 10}, badIndex, 6};
  VectorDrawing b = {points, 3, {0, 0, 10, 10}, unended, 4};
  EXPECT_EQ(DrawVectorDrawing(a, colours, 1, 1, ScreenRect{0, 100, 100, 0}, 0, 5), 0);
  EXPECT_EQ(CountColour(0, 0, 100, 100, 2), 0);
  // The complete polygon before the missing terminator is drawn; the answer still says "stopped".
  EXPECT_EQ(DrawVectorDrawing(b, colours, 1, 1, ScreenRect{0, 100, 100, 0}, 0, 5), 0);
  EXPECT_GT(CountColour(0, 0, 100, 100, 2), 0);
}

TEST_F(DrawTest, BrandLogoIsDrawnInLightRedInsideItsRaisedBox) {
  const ScreenRect R = {358, 150, 432, 40};
  DrawBrandLogo(R);
  // Its transform: the box with the lower edge 25 pixels higher, y up.
  const MapTransform t = VectorDrawingTransform(BRAND_LOGO, BrandLogoRect(R));
  EXPECT_EQ(GetViewport(&t), (ScreenRect{358, 40, 432, 125}));
  EXPECT_EQ(t.yDirection, -1);
  int inside = CountColour(358, 40, 432, 125, 12);
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 12), inside);  // nothing outside the box
  const uint8_t colours[BRAND_LOGO_COLOURS] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
  EXPECT_EQ(DrawVectorLogo(colours, 1, R, 0, 10), 1);
  for (int p = 0; p < 6; ++p) EXPECT_GT(CountColour(358, 0, 432, 150, colours[p]), 0) << "polygon " << p;
  EXPECT_EQ(CountColour(358, 0, 432, 150, colours[6]), 0);  // the logo has six polygons
}

}  // namespace

namespace {

// Text operations in the committed font, each compared with the graphics library's own text output
// at the position and with the bytes the operation must use.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(0);
    const char* bin = std::getenv("TARVIK_BIN");
    ASSERT_NE(bin, nullptr);
    std::string font = HostToDosPath((std::string(bin) + "/helvb.fon").c_str());
    ASSERT_GT(RegisterFonts(font.c_str()), 0) << font;
    ASSERT_EQ(SetFont("t'helv'h12b"), 0);
  }
  void TearDown() override { ResetGraphics(); }
  // The screen's pixels in the band of rows 0..99.
  static std::vector<int> Band() {
    std::vector<int> p;
    for (int16_t y = 0; y < 100; ++y)
      for (int16_t x = 0; x < 640; ++x) p.push_back(GetPixel(x, y));
    return p;
  }
  static int Drawn(const std::vector<int>& band) {
    int n = 0;
    for (int v : band) n += v != 0;
    return n;
  }
  static void Clear() {
    SetColor(0);
    DrawRectangle(GFX_FILL, 0, 0, 639, 479);
  }
  static void Reference(int16_t x, int16_t y, const char* bytes, int16_t colour) {
    SetColor(colour);
    MoveTo(x, y);
    OutText(bytes);
  }

  UiState ui_;
  UiStateScope uiScope_{ui_};
};

TEST_F(DrawTextTest, TextIsConvertedAndDrawnOnePixelBelowItsPosition) {
  SetColor(5);
  int16_t w = DrawText(40, 20,
                       "\xC7"
                       "anakkale G\xFC"
                       "m\xFC\xFE");
  std::vector<int> got = Band();
  Clear();
  Reference(40, 21,
            "\x80"
            "anakkale G\x81"
            "m\x81\xE8",
            5);
  std::vector<int> want = Band();
  EXPECT_GT(Drawn(got), 50);
  EXPECT_EQ(got, want);
  EXPECT_EQ(w, TextPixelWidth("\x80"
                              "anakkale G\x81"
                              "m\x81\xE8"));
}

TEST_F(DrawTextTest, LongTextIsCutAt255Bytes) {
  std::string text(300, 'i');
  SetColor(5);
  int16_t w = DrawText(0, 10, text.c_str());
  EXPECT_EQ(w, TextPixelWidthN(text.c_str(), 255));
  EXPECT_LT(w, TextPixelWidth(text.c_str()));
}

TEST_F(DrawTextTest, RightAndCentredPositionsUseTheWidthBeforeConversion) {
  const char* text =
      "D\xFC"
      "zce";  // ü: its width is measured as the unconverted byte
  const int16_t w = TextPixelWidth(text);
  struct Case {
    const char* what;
    int16_t x;  // where the reference starts
    void (*draw)(const char*);
  } cases[] = {
      {"right", static_cast<int16_t>(300 - w), [](const char* t) { DrawTextRight(300, 30, t); }},
      // (x2 - w - x1) / 2 truncates toward zero when the text is wider than the rectangle.
      {"centred, narrow box", static_cast<int16_t>(100 + (110 - w - 100) / 2),
       [](const char* t) {
         DrawTextCentred(ScreenRect{100, 60, 110, 30}, t);
       }},
      {"centred, wide box", static_cast<int16_t>(100 + (400 - w - 100) / 2),
       [](const char* t) {
         DrawTextCentred(ScreenRect{100, 60, 400, 30}, t);
       }},
  };
  char converted[16];
  std::strcpy(converted, text);
  ToDisplayCharset(converted);
  for (const Case& c : cases) {
    Clear();
    SetColor(5);
    c.draw(text);
    std::vector<int> got = Band();
    Clear();
    Reference(c.x, 31, converted, 5);
    EXPECT_EQ(got, Band()) << c.what;
    EXPECT_GT(Drawn(got), 20) << c.what;
  }
  EXPECT_LT(110 - w - 100, 0);
  EXPECT_NE((110 - w - 100) % 2, 0) << "the narrow case should have an odd negative numerator";
}

TEST_F(DrawTextTest, EngravedTextIsALightCopyUnderADarkFace) {
  Ui().uiPalette.colour[UI_LIGHT] = 11;
  Ui().uiPalette.colour[UI_DARK] = 4;
  for (int mono = 0; mono < 2; ++mono) {
    Ui().monochrome = mono;
    for (int right = 0; right < 2; ++right) {
      Clear();
      if (right)
        DrawEngravedTextRight(200, 40, "Rota");
      else
        DrawEngravedText(200, 40, "Rota");
      std::vector<int> got = Band();
      Clear();
      int16_t x = right ? static_cast<int16_t>(200 - TextPixelWidth("Rota")) : 200;
      Reference(static_cast<int16_t>(x + 1), 42, "Rota", 11);
      if (!mono) Reference(x, 41, "Rota", 4);
      EXPECT_EQ(got, Band()) << "monochrome " << mono << " right " << right;
    }
  }
}

}  // namespace
