#include "map/map_transform.h"

#include <gtest/gtest.h>

#include "platform/table_alloc.h"
#include "tests/support/rect_print.h"

using namespace tarvik;

namespace {

// A plain record set up the way the logo drawing sets up its own.
MapTransform Make(ScreenRect viewport, WorldRect window, int16_t xdir, int16_t ydir) {
  MapTransform t{};
  SetViewport(&t, viewport);
  SetDirections(&t, xdir, ydir);
  SetWindow(&t, window);
  return t;
}

// Viewport given in the layout's order (left, lower, right, upper); the transform normalises it.
constexpr ScreenRect VP = {10, 70, 110, 20};
constexpr WorldRect WIN = {1000, 2000, 3000, 4000};

TEST(MapTransformMapping, WindowEdgesAndTruncationTowardZero) {
  struct Case {
    int16_t xdir, ydir;
    int32_t wx, wy;
    int16_t sx, sy;
  } cases[] = {
      // The map setting: window.x1 on the left edge, window.y1 on the bottom row.
      {1, -1, 1000, 2000, 10, 70},
      {1, -1, 3000, 4000, 110, 20},  // x2 and y2 are inside and land exactly on the other edges
      {1, -1, 2000, 3000, 60, 45},
      {1, -1, 1019, 2039, 10, 70},  // 19 * 100 / 2000 and -39 * 50 / 2000 both truncate to 0
      {1, -1, 1020, 2040, 11, 69},  // ... and -40 * 50 / 2000 is exactly -1
      {1, -1, 0, 0, -40, 120},      // outside the window the same formula goes on
      {1, -1, 981, 1961, 10, 70},   // -19 * 100 / 2000 truncates toward zero, not down to 9
      // Mirrored axes take the other edge as origin.
      {-1, 1, 1000, 2000, 110, 20},
      {-1, 1, 3000, 4000, 10, 70},
      {-1, 1, 1020, 2040, 109, 21},
  };
  for (const Case& c : cases) {
    MapTransform t = Make(VP, WIN, c.xdir, c.ydir);
    ScreenPoint p = WorldToScreen(&t, WorldPoint{c.wx, c.wy});
    EXPECT_EQ(p.x, c.sx) << c.xdir << " " << c.wx;
    EXPECT_EQ(p.y, c.sy) << c.ydir << " " << c.wy;
    EXPECT_EQ(WorldToScreenX(&t, c.wx), c.sx);
    EXPECT_EQ(WorldToScreenY(&t, c.wy), c.sy);
  }
}

TEST(MapTransformMapping, ProductKeepsLow32BitsAndQuotientLow16Bits) {
  // 1,000,000 * 3000 = 3e9 wraps to -1,294,967,296 in 32 bits; / 2,000,000 = -647.
  MapTransform t = Make({0, 0, 3000, 100}, {0, 0, 2000000, 100}, 1, 1);
  EXPECT_EQ(WorldToScreenX(&t, 1000000), -647);
  // 40 * 1000 / 1 = 40000, whose low 16 bits read as -25536; the viewport edge is added in 16 bits.
  MapTransform u = Make({5, 0, 1005, 1000}, {0, 0, 1, 1}, 1, 1);
  EXPECT_EQ(WorldToScreenX(&u, 40), static_cast<int16_t>(40000 + 5));
  EXPECT_EQ(WorldToScreenX(&u, 40), -25531);
}

TEST(MapTransformMapping, SegmentMapsBothEndsInOrder) {
  MapTransform t = Make(VP, WIN, 1, -1);
  ScreenSegment s = WorldSegmentToScreen(&t, WorldSegment{3000, 4000, 1000, 2000});
  EXPECT_EQ(s.a.x, 110);
  EXPECT_EQ(s.a.y, 20);
  EXPECT_EQ(s.b.x, 10);
  EXPECT_EQ(s.b.y, 70);
}

TEST(MapTransformMapping, ZeroExtentsNeverDivide) {
  // A window fitted to one point, and a viewport of one pixel column.
  MapTransform t = Make(VP, {500, 700, 500, 700}, 1, -1);
  EXPECT_EQ(WorldToScreenX(&t, 500), 10);
  EXPECT_EQ(WorldToScreenX(&t, 9999), 10);
  EXPECT_EQ(WorldToScreenY(&t, 700), 70);
  MapTransform u = Make({7, 7, 7, 7}, WIN, 1, 1);
  WorldPoint w = ScreenToWorld(&u, ScreenPoint{100, 100});
  EXPECT_EQ(w.x, 1000);
  EXPECT_EQ(w.y, 2000);
}

TEST(MapTransformMapping, ScreenToWorldIsTheTruncatingInverse) {
  struct Case {
    int16_t xdir, ydir;
    int16_t sx, sy;
    int32_t wx, wy;
  } cases[] = {
      {1, -1, 10, 70, 1000, 2000}, {1, -1, 110, 20, 3000, 4000}, {1, -1, 60, 45, 2000, 3000},
      {1, -1, 11, 69, 1020, 2040}, {-1, 1, 110, 20, 1000, 2000}, {-1, 1, 10, 70, 3000, 4000},
  };
  for (const Case& c : cases) {
    MapTransform t = Make(VP, WIN, c.xdir, c.ydir);
    WorldPoint w = ScreenToWorld(&t, ScreenPoint{c.sx, c.sy});
    EXPECT_EQ(w.x, c.wx) << c.sx;
    EXPECT_EQ(w.y, c.wy) << c.sy;
  }
  // 7 / 3 and -7 / 3: 2 and -2 (toward zero, not -3).
  MapTransform t = Make({0, 0, 3, 3}, {0, 0, 7, 7}, 1, 1);
  EXPECT_EQ(ScreenToWorld(&t, ScreenPoint{1, 1}).x, 2);
  EXPECT_EQ(ScreenToWorld(&t, ScreenPoint{-1, -1}).x, -2);
}

TEST(MapTransformRecord, SettersNormaliseAndReturnThePreviousValue) {
  MapTransform* t = TransformCreate({10, 70, 110, 20}, {3000, 4000, 1000, 2000}, 1, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetViewport(t), (ScreenRect{10, 20, 110, 70}));
  EXPECT_EQ(t->viewportWidth, 100);
  EXPECT_EQ(t->viewportHeight, 50);
  EXPECT_EQ(GetWindow(t), (WorldRect{1000, 2000, 3000, 4000}));
  EXPECT_EQ(t->windowWidth, 2000);
  EXPECT_EQ(t->windowHeight, 2000);
  EXPECT_EQ(t->xDirection, 1);
  EXPECT_EQ(t->yDirection, -1);

  WorldRect old = SetWindow(t, {50, 10, -50, 30});
  EXPECT_EQ(old, (WorldRect{1000, 2000, 3000, 4000}));
  EXPECT_EQ(GetWindow(t), (WorldRect{-50, 10, 50, 30}));
  EXPECT_EQ(t->windowWidth, 100);
  EXPECT_EQ(t->windowHeight, 20);

  ScreenRect oldVp = SetViewport(t, {5, 6, 1, 2});
  EXPECT_EQ(oldVp, (ScreenRect{10, 20, 110, 70}));
  EXPECT_EQ(GetViewport(t), (ScreenRect{1, 2, 5, 6}));
  EXPECT_EQ(t->viewportWidth, 4);
  EXPECT_EQ(t->viewportHeight, 4);
  TransformDestroy(t);
}

TEST(MapTransformRecord, CreateReturnsNullWhenMemoryIsExhausted) {
  TableAllocReset();
  long live = TableLiveCount();
  TableAllocFailAt(1, false);
  EXPECT_EQ(TransformCreate(VP, WIN, 1, -1), nullptr);
  TableAllocFailAt(0, false);
  EXPECT_EQ(TableLiveCount(), live);
}

TEST(MapTransformRecordDeathTest, DirectionOtherThanOneStopsNamingTheExpressionAndModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MapTransform t{};
  EXPECT_DEATH(SetDirections(&t, 0, 1),
               "Assertion failed: xDirection == 1 \\|\\| xDirection == -1, file map_transform");
  EXPECT_DEATH(SetDirections(&t, 1, 2),
               "Assertion failed: yDirection == 1 \\|\\| yDirection == -1, file map_transform");
  EXPECT_DEATH(SetDirections(&t, -2, -1), "xDirection == 1");
}

TEST(MapTransformScale, KeepsTheCentreUpToTruncation) {
  struct Case {
    WorldRect in;
    int32_t factor;
    WorldRect out;
    int32_t width, height;
  } cases[] = {
      {{0, 0, 1000, 500}, 1200, {-100, -50, 1100, 550}, 1200, 600},
      // 2001 * 1.1 = 2201.1 and 999 * 1.1 = 1098.9 truncate; (3001 - 2201 + 1000) / 2 = 900.
      {{1000, 2000, 3001, 2999}, 1100, {900, 1950, 3101, 3048}, 2201, 1098},
      // (0 - 1098 - 999) / 2 = -1048.5 truncates toward zero.
      {{-999, -999, 0, 0}, 1100, {-1048, -1048, 50, 50}, 1098, 1098},
      {{10, 20, 30, 40}, 1000, {10, 20, 30, 40}, 20, 20},
  };
  for (const Case& c : cases) {
    MapTransform t = Make(VP, c.in, 1, -1);
    ScaleWindow(&t, c.factor);
    EXPECT_EQ(GetWindow(&t), c.out) << c.in << " x " << c.factor;
    EXPECT_EQ(t.windowWidth, c.width);
    EXPECT_EQ(t.windowHeight, c.height);
  }
}

TEST(MapTransformAspect, WidensOneDirectionAboutTheCentre) {
  struct Case {
    ScreenRect viewport;
    WorldRect window;
    int xPixels, yPixels;
    WorldRect out;
  } cases[] = {
      // A viewport twice as wide as high on a 4:3 screen of square pixels doubles a square's width.
      {{0, 100, 200, 0}, {0, 0, 1000, 1000}, 640, 480, {-500, 0, 1500, 1000}},
      // Twice as high: the height doubles.
      {{0, 200, 100, 0}, {0, 0, 1000, 1000}, 640, 480, {0, -500, 1000, 1500}},
      // Already in proportion: the else branch recomputes the same width.
      {{0, 100, 100, 0}, {0, 0, 1000, 1000}, 640, 480, {0, 0, 1000, 1000}},
      // 640 x 350: pixels are taller than wide; a square viewport is physically taller.
      // t = 1000 / 35000 * 48000 = 1371.4; y1 = (0 - 1371 + 1000) / 2 = -185 (toward zero).
      {{0, 300, 300, 0}, {0, 0, 1000, 1000}, 640, 350, {0, -185, 1000, 1186}},
  };
  for (const Case& c : cases) {
    WorldRect r = FitWindowToAspect(c.viewport, c.window, 4.0 / c.xPixels, 3.0 / c.yPixels);
    EXPECT_EQ(r, c.out) << c.viewport;
  }
}

TEST(MapTransformAspect, DegenerateViewportGivesAFiniteWindow) {
  // No viewport height: the width would become infinite; it saturates instead of overflowing.
  WorldRect r = FitWindowToAspect({0, 0, 100, 0}, {0, 0, 1000, 1000}, 4.0 / 640, 3.0 / 480);
  EXPECT_EQ(r.y1, 0);
  EXPECT_EQ(r.y2, 1000);
  EXPECT_LT(r.x1, 0);
  EXPECT_GT(r.x2, 1000);
}

TEST(MapTransformClip, Outcodes) {
  WorldRect R = {0, 0, 100, 100};
  struct Case {
    int32_t x, y;
    int code;
  } cases[] = {
      {0, 0, 0},
      {100, 100, 0},
      {50, 50, 0},
      {-1, 50, CLIP_LEFT},
      {101, 50, CLIP_RIGHT},
      {50, -1, CLIP_BELOW},
      {50, 101, CLIP_ABOVE},
      {-1, -1, CLIP_LEFT | CLIP_BELOW},
      {101, 101, CLIP_RIGHT | CLIP_ABOVE},
      {INT32_MIN, INT32_MAX, CLIP_LEFT | CLIP_ABOVE},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipOutcode(R, c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(MapTransformClip, SegmentCases) {
  WorldRect R = {0, 0, 100, 100};
  struct Case {
    const char* what;
    WorldSegment in;
    bool visible;
    WorldSegment out;  // checked only when visible
  } cases[] = {
      {"inside", {10, 10, 90, 90}, true, {10, 10, 90, 90}},
      {"on the edges", {100, 0, 100, 100}, true, {100, 0, 100, 100}},
      {"both left", {-10, 5, -1, 50}, false, {}},
      {"both above", {-50, 101, 150, 200}, false, {}},
      // The second end is cut at x = 0: y = 50 + (-50)(-50) / (-101) = 50 - 24 (toward zero).
      {"one end left", {50, 50, -51, 0}, true, {50, 50, 0, 26}},
      {"one end right", {50, 50, 151, 0}, true, {50, 50, 100, 26}},
      {"one end below", {50, 50, 0, -51}, true, {50, 50, 26, 0}},
      {"one end above", {50, 50, 0, 151}, true, {50, 50, 26, 100}},
      {"straight across", {-50, 50, 150, 50}, true, {0, 50, 100, 50}},
      {"diagonal through two corners", {-10, 110, 110, -10}, true, {0, 100, 100, 0}},
      // Past the upper left corner: one cut puts the first end above, on the same side as the other.
      {"corner miss, one cut", {-20, 90, 10, 120}, false, {}},
      // From the upper left region to the lower right one, passing outside the upper right corner:
      // cut at x = 0 (then above), at y = 100 (then right of the window).
      {"corner miss, two cuts", {-20, 250, 250, -20}, false, {}},
  };
  for (const Case& c : cases) {
    WorldSegment s = c.in;
    EXPECT_EQ(ClipSegment(R, &s), c.visible) << c.what;
    if (c.visible) {
      EXPECT_EQ(s.x1, c.out.x1) << c.what;
      EXPECT_EQ(s.y1, c.out.y1) << c.what;
      EXPECT_EQ(s.x2, c.out.x2) << c.what;
      EXPECT_EQ(s.y2, c.out.y2) << c.what;
    }
  }
}

TEST(MapTransformClip, FarCoordinatesEndWithoutFault) {
  // Differences beyond 32 bits wrap; the clipping must still end and never divide by zero.
  WorldRect R = {0, 0, 100, 100};
  const int32_t far[] = {INT32_MIN, -1000000000, -1, 50, 101, 1000000000, INT32_MAX};
  for (int32_t x1 : far)
    for (int32_t y1 : far)
      for (int32_t x2 : far)
        for (int32_t y2 : far) {
          WorldSegment s = {x1, y1, x2, y2};
          if (ClipSegment(R, &s)) {
            EXPECT_EQ(ClipOutcode(R, s.x1, s.y1), 0);
            EXPECT_EQ(ClipOutcode(R, s.x2, s.y2), 0);
          }
        }
}

}  // namespace
