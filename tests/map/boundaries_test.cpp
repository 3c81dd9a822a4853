// Boundary lines from "bound.ra": blocks of 128 records, the block skip, clipping in world
// coordinates, damaged and missing files.
#include "map/boundaries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "map/map_view.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "tests/map/map_fixture.h"
#include "tests/support/screen_check.h"

using namespace tarvik;

namespace {

constexpr int16_t LINE = 10;

class BoundariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(0);
    // 300 x 300 pixels showing world (0, 0)-(299, 299): one pixel a unit, y up.
    view = MapViewCreate(data.Network(), ScreenRect{10, 309, 309, 10}, WorldRect{0, 0, 299, 299}, 1, -1);
    ASSERT_NE(view, nullptr);
    SetBoundaryPen(view, LINE, 0xFFFF, 0);
  }
  void TearDown() override {
    MapViewDestroy(view);
    ResetGraphics();
  }
  int PixelAt(int32_t x, int32_t y) const {
    ScreenPoint p = WorldToScreen(view->transform, WorldPoint{x, y});
    return GetPixel(p.x, p.y);
  }
  MapDataDir data;
  MapView* view = nullptr;
};

TEST_F(BoundariesTest, MissingFileDrawsNothingAndLeavesTheLineStyle) {
  SetLineStyle(0x0F0F);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 0);
  EXPECT_EQ(GetLineStyle(), 0x0F0F);
}

TEST_F(BoundariesTest, EmptyFileDrawsNothingAndLeavesTheStyleSolid) {
  data.Bounds({}, true);
  SetBoundaryPen(view, LINE, 0xAAAA, 0);
  SetLineStyle(0x0F0F);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 0);
  EXPECT_EQ(GetLineStyle(), 0xFFFF);
}

TEST_F(BoundariesTest, SegmentsAreClippedToTheWindowAndDrawnWithThePen) {
  data.Bounds(
      {
          {-100, 50, 400, 50},   // across the whole window: from x = 0 to 299
          {20, 100, 20, 250},    // inside
          {350, -50, 400, 400},  // beside the window
          {-5, -5, -1, -1},      // below and left
      },
      false);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 300 + 151);
  EXPECT_EQ(PixelAt(0, 50), LINE);
  EXPECT_EQ(PixelAt(299, 50), LINE);
  EXPECT_EQ(GetPixel(9, 259), 0);    // nothing left of the viewport...
  EXPECT_EQ(GetPixel(310, 259), 0);  // ... or right of it
  EXPECT_EQ(PixelAt(20, 175), LINE);
}

TEST_F(BoundariesTest, LineStyleRunsOnAcrossSegments) {
  // Two abutting horizontal pieces of 10 pixels under 0xFF00: the pattern does not restart at the
  // second piece, so it is the 8 drawn / 8 blank rhythm of one 20-pixel line.
  data.Bounds({{0, 100, 9, 100}, {10, 100, 19, 100}}, true);
  SetBoundaryPen(view, LINE, 0xFF00, 0);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 8 + 4);
  EXPECT_EQ(PixelAt(16, 100), LINE);
  EXPECT_EQ(PixelAt(8, 100), 0);
}

TEST_F(BoundariesTest, BlockOf128AndThenOne) {
  // 129 records: a block of 128 ending below the window, then one inside it. The first block is
  // skipped as a whole, even its first record, stored out of order, which would cross the window.
  std::vector<BoundarySegment> s;
  s.push_back({0, 10, 299, 200});
  for (int i = 1; i < 128; ++i) s.push_back({int16_t(i), -100, int16_t(i), -1});
  s.push_back({0, 150, 299, 150});
  data.Bounds(s, true);
  DosFaultsReset();
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(DosFaultControl().reads, 2);
  EXPECT_EQ(PixelAt(100, 150), LINE);
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 300);  // only the last record

  // When the block's last record reaches the window, the whole block is drawn.
  s[127] = {127, -100, 127, 5};
  data.Bounds(s, true);
  FreshScreen(0);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_GT(CountColour(0, 0, 639, 479, LINE), 300 + 6);
  EXPECT_EQ(PixelAt(127, 3), LINE);
}

TEST_F(BoundariesTest, BlocksAboveTheWindowAreStillReadToTheEnd) {
  std::vector<BoundarySegment> s;
  for (int i = 0; i < 300; ++i) s.push_back({0, int16_t(400 + i), 10, int16_t(400 + i)});
  s.push_back({50, 0, 50, 299});  // out of order at the very end: still read and drawn
  data.Bounds(s, true);
  DosFaultsReset();
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(DosFaultControl().reads, 3);
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 300);
}

TEST_F(BoundariesTest, TrailingPieceIsIgnoredAndReadErrorsEndTheFile) {
  std::vector<BoundarySegment> s;
  for (int i = 0; i < 128; ++i) s.push_back({0, int16_t(i), 5, int16_t(i)});
  s.push_back({0, 200, 299, 200});
  data.Bounds(s, true);
  {
    std::ofstream f(data.File("bound.ra"), std::ios::app | std::ios::binary);
    f.write("\x01\x02\x03\x04\x05", 5);  // less than a record
  }
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 128 * 6 + 300);

  // The second read fails: the first block is drawn, the rest is as if the file ended there.
  FreshScreen(0);
  DosFaultsReset();
  DosFaultControl().failReadAt = 2;
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 128 * 6);
  EXPECT_EQ(GetLineStyle(), 0xFFFF);
}

TEST_F(BoundariesTest, CoordinatesAreSignExtended) {
  // A segment from a negative x (as signed 16-bit) to the right: drawn from x = 0.
  data.Bounds({{-30000, 60, 30000, 60}}, true);
  DrawBoundaries(view, data.Network().Directory());
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 300);
  EXPECT_EQ(PixelAt(0, 60), LINE);
}

TEST_F(BoundariesTest, DrawMapViewDrawsThemOnlyWithAVisiblePen) {
  data.Bounds({{0, 60, 299, 60}}, true);
  DrawMapView(view);
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 0);
  SetBoundaryVisible(view, 1);
  DrawMapView(view);
  EXPECT_EQ(CountColour(0, 0, 639, 479, LINE), 300);
}

}  // namespace
