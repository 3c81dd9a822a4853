// The map view over small networks written with the network writers: the node band, which roads
// are drawn by class and by level, zoom visibility at its thresholds, overlays (thin, thick and
// those that are not drawn), the set-up operations, and node dots.
#include "map/map_view.h"

#include <gtest/gtest.h>

#include <random>

#include "network/road_network.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "screen/draw.h"
#include "tests/map/map_fixture.h"
#include "tests/support/rect_print.h"
#include "tests/support/screen_check.h"

using namespace tarvik;

namespace {

constexpr int16_t BG = 0;
constexpr WorldRect WINDOW = {0, 0, 1000, 1000};
constexpr ScreenRect VIEWPORT = {20, 319, 319, 20};  // layout order: left, lower, right, upper

// Class c is drawn in colour c + 1 (class 15 in 15), solid.
void StandardPens(MapView* v) {
  for (int c = 0; c < 16; ++c) SetClassPen(v, c, static_cast<uint8_t>(c < 15 ? c + 1 : 15), 0xFFFF, 1);
  SetBackgroundColour(v, BG);
}

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(BG);
    TableAllocReset();
  }
  void TearDown() override {
    MapViewDestroy(view);
    ResetGraphics();
  }
  MapView* Open(WorldRect window = WINDOW) {
    view = MapViewCreate(data.Network(), VIEWPORT, window, 1, -1);
    EXPECT_NE(view, nullptr);
    StandardPens(view);
    return view;
  }
  // The screen pixel of a world point in the view.
  int PixelAt(int32_t x, int32_t y) const {
    ScreenPoint p = WorldToScreen(view->transform, WorldPoint{x, y});
    return GetPixel(p.x, p.y);
  }
  MapDataDir data;
  MapView* view = nullptr;
};

// The roads of the "which links are drawn" cases; the window is (0, 2000)-(1000, 3000), so the node
// band holds the nodes with 2000 <= y < 3000. Every road that is drawn is horizontal or vertical,
// so that the mapped point lies on its pixels.
struct RoadCase {
  const char* what;
  uint16_t ax, ay, bx, by;
  uint16_t roadClass;
  int32_t px, py;  // a world point on the road inside the window
  bool drawn;
};
const RoadCase ROADS[] = {
    {"inside the band", 100, 2100, 900, 2100, 1, 500, 2100, true},
    {"inside, another class", 100, 2500, 900, 2500, 2, 300, 2500, true},
    {"from below the band to above it, across the window", 500, 1500, 500, 3500, 1, 500, 2300, false},
    {"from inside the band to above it", 200, 2900, 200, 4000, 8, 200, 2950, true},
    {"from below the band into it", 800, 1800, 800, 2300, 3, 800, 2200, true},
    {"class pen hidden", 300, 2700, 700, 2700, 5, 500, 2700, false},
    {"to a node on the window's upper edge", 600, 3000, 600, 2800, 2, 600, 2900, true},
    {"from the upper edge to below the window", 650, 3000, 750, 1900, 1, 700, 2450, false},
};

TEST_F(MapViewTest, ByClassDrawsEachRoadWithAnEndInTheBandOnce) {
  NetworkBuilder b;
  for (const RoadCase& r : ROADS) b.AddRoad(b.AddNode(r.ax, r.ay), b.AddNode(r.bx, r.by), r.roadClass, 10);
  data.Load(b);
  Open(WorldRect{0, 2000, 1000, 3000});
  SetClassVisible(view, 5, 0);
  SetLineStyle(0x00FF);
  ClearMapView(view);
  DrawMapView(view);
  for (const RoadCase& r : ROADS) EXPECT_EQ(PixelAt(r.px, r.py), r.drawn ? r.roadClass + 1 : BG) << r.what;
  EXPECT_EQ(GetLineStyle(), 0xFFFF);
}

TEST_F(MapViewTest, NodeBandIsTheLowerBoundOfBothEdges) {
  // Nodes at y = 0, 10, 10, 20, ..., in ascending order (the writer sorts them), checked against a
  // plain scan for windows that start and end on, between, below and above the nodes.
  NetworkBuilder b;
  std::mt19937 rng(7);
  std::vector<uint16_t> ys;
  for (int i = 0; i < 200; ++i) ys.push_back(static_cast<uint16_t>(rng() % 50 * 10));
  for (size_t i = 0; i < ys.size(); ++i) b.AddNode(static_cast<uint16_t>(i), ys[i]);
  b.AddRoad(0, 1, 1, 1);
  data.Load(b);
  const RoadNetwork& network = data.Network();
  auto scan = [&network](int32_t bound) {
    uint16_t n = 0;
    while (n < network.NodeCount() && network.NodeY(n) < bound) ++n;
    return n;
  };
  Open();
  for (int32_t y1 = -20; y1 <= 520; y1 += 5)
    for (int32_t y2 : {y1, y1 + 1, y1 + 10, y1 + 55, 600}) {
      NodeBand band = FindNodeBand(network, y1, y2);
      EXPECT_EQ(band.firstNode, scan(y1)) << y1;
      EXPECT_EQ(band.endNode, scan(y2)) << y2;
      SetMapWindow(view, WorldRect{0, y2 == y1 ? y1 : y2, 100, y1});  // given upside down
      WorldRect w = GetWindow(view->transform);
      EXPECT_EQ(view->firstNode, scan(w.y1));
      EXPECT_EQ(view->endNode, scan(w.y2));
    }
}

TEST_F(MapViewTest, ZeroSizedWindowIsMadeOneUnitWideAndHigh) {
  NetworkBuilder b;
  b.AddRoad(b.AddNode(50, 50), b.AddNode(60, 50), 1, 1);
  data.Load(b);
  Open(WorldRect{50, 50, 50, 50});
  EXPECT_EQ(GetWindow(view->transform), (WorldRect{50, 50, 51, 51}));
  EXPECT_EQ(view->transform->windowWidth, 1);
  EXPECT_EQ(view->transform->windowHeight, 1);
  // The band of [50, 51) holds both nodes.
  EXPECT_EQ(view->firstNode, 0);
  EXPECT_EQ(view->endNode, 2);
  FitMapWindow(view);
  EXPECT_GT(view->transform->windowWidth, 0);
  EXPECT_GT(view->transform->windowHeight, 0);
  DrawMapView(view);  // draws without dividing by zero
}

TEST_F(MapViewTest, ByLevelNeedsBothEndsVisibleAndUsesTheClassColour) {
  NetworkBuilder b;
  struct Case {
    const char* what;
    uint8_t levelA, levelB;
    bool drawn;
  } cases[] = {
      {"levels 0 and 1", 0, 1, true},
      {"levels 1 and 1", 1, 1, true},
      {"level 0 to hidden level 2", 0, 2, false},
      {"hidden level 2 to level 0", 2, 0, false},
      {"levels 3 and 3, hidden", 3, 3, false},
  };
  int y = 100;
  for (const Case& c : cases) {
    uint32_t a = b.AddNode(100, static_cast<uint16_t>(y));
    uint32_t n = b.AddNode(900, static_cast<uint16_t>(y + 10));
    b.SetNodeLevel(a, c.levelA);
    b.SetNodeLevel(n, c.levelB);
    b.AddRoad(a, n, 4, 10);
    y += 150;
  }
  data.Load(b);
  ASSERT_TRUE(data.Network().HasNodeLevels());
  Open();
  SetClassVisible(view, 4, 0);  // the class pen is hidden: the class colour is still used
  for (int l = 0; l < 4; ++l) SetLevelPen(view, l, 9, 0xFFFF, l < 2);
  DrawMapView(view);
  y = 100;
  for (const Case& c : cases) {
    EXPECT_EQ(PixelAt(500, y + 5), c.drawn ? 5 : BG) << c.what;
    y += 150;
  }
  // No visible level pen: nothing at all, even with every class pen visible.
  FreshScreen(BG);
  for (int l = 0; l < 4; ++l) SetLevelVisible(view, l, 0);
  for (int c = 0; c < 16; ++c) SetClassVisible(view, c, 1);
  DrawMapView(view);
  EXPECT_EQ(CountColour(20, 20, 319, 319, 5), 0);
}

TEST_F(MapViewTest, DottedClassesRestartTheirStyleOnEachRoadAndEndSolid) {
  // Two dotted roads of 300 and 150 pixels, each drawn from its lower-numbered node: the pattern
  // starts afresh with a drawn pixel at the left end of each.
  NetworkBuilder b;
  uint32_t a = b.AddNode(0, 500);
  uint32_t c = b.AddNode(1000, 500);
  b.AddRoad(a, c, 9, 10);
  uint32_t d = b.AddNode(501, 800);
  uint32_t e = b.AddNode(0, 800);
  b.AddRoad(d, e, 9, 10);
  data.Load(b);
  Open();
  SetClassPen(view, 9, 7, 0xAAAA, 1);
  DrawMapView(view);
  EXPECT_EQ(CountColour(20, 20, 319, 319, 7), 150 + 75);
  EXPECT_EQ(PixelAt(0, 500), 7);
  EXPECT_EQ(PixelAt(1000, 500), BG);
  EXPECT_EQ(PixelAt(501, 800), 7);  // the second road starts at its right end
  EXPECT_EQ(PixelAt(0, 800), BG);
  EXPECT_EQ(GetLineStyle(), 0xFFFF);
}

TEST(MapZoom, StepsAtTheirExactThresholds) {
  const WorldRect full = {0, 0, 500, 1000};
  struct Case {
    int32_t height;
    int step;
  } cases[] = {
      {1000, 0}, {800, 0}, {799, 1}, {600, 1}, {599, 2}, {400, 2}, {399, 3}, {200, 3}, {199, 4}, {0, 4}, {5000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ZoomStep(WorldRect{7, 100, 9, 100 + c.height}, full), c.step) << c.height;
  // A network of a single row: every window shows all of it.
  EXPECT_EQ(ZoomStep(WorldRect{0, 0, 1, 1}, WorldRect{0, 5, 100, 5}), 0);
}

TEST_F(MapViewTest, ZoomVisibilitySetsClassAndLevelPens) {
  const WorldRect full = {0, 0, 1000, 1000};
  struct Case {
    int32_t height;
    std::vector<int> classes, levels;
  } cases[] = {
      {900, {1, 2, 8, 9, 10}, {0}},
      {700, {1, 2, 3, 8, 9, 10, 11}, {0}},
      {500, {1, 2, 3, 7, 8, 9, 10, 11, 15}, {0, 1}},
      {300, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15}, {0, 1, 2}},
      {100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0, 1, 2, 3}},
  };
  Open();
  for (const Case& c : cases) {
    SetMapWindow(view, WorldRect{0, 0, 1000, c.height});
    ApplyZoomVisibility(view, full);
    for (int k = 0; k < 16; ++k) {
      bool want = std::find(c.classes.begin(), c.classes.end(), k) != c.classes.end();
      EXPECT_EQ(view->classPens[k].visible, want ? 1 : 0) << "height " << c.height << " class " << k;
    }
    for (int l = 0; l < 4; ++l) {
      bool want = std::find(c.levels.begin(), c.levels.end(), l) != c.levels.end();
      EXPECT_EQ(view->levelPens[l].visible, want ? 1 : 0) << "height " << c.height << " level " << l;
    }
    // Only the flags change.
    EXPECT_EQ(view->classPens[3].colour, 4);
    EXPECT_EQ(view->classPens[3].lineStyle, 0xFFFF);
  }
}

class MapOverlayTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    NetworkBuilder b;
    // Description nodes 0..3: a path (100, 200) -> (500, 200) -> (500, 600) -> (900, 600).
    uint32_t n0 = b.AddNode(100, 200), n1 = b.AddNode(500, 200), n2 = b.AddNode(500, 600), n3 = b.AddNode(900, 600);
    b.AddRoad(n0, n1, 1, 1);
    b.AddRoad(n1, n2, 1, 1);
    b.AddRoad(n2, n3, 1, 1);
    data.Load(b);
    for (uint32_t d = 0; d < 4; ++d) route[d] = b.FileNode(d);
    Open();
    for (int c = 0; c < 16; ++c) SetClassVisible(view, c, 0);
  }
  uint16_t route[4];
};

TEST_F(MapOverlayTest, OnlyVisibleOverlaysWithTwoOrMoreNodesAreDrawn) {
  struct Case {
    const char* what;
    bool list;
    uint16_t count;
    uint8_t visible;
    bool drawn;
  } cases[] = {
      {"visible, whole route", true, 4, 1, true},
      {"visible flag 2", true, 4, 2, false},
      {"hidden", true, 4, 0, false},
      {"one node", true, 1, 1, false},
      {"no list", false, 4, 1, false},
  };
  for (const Case& c : cases) {
    FreshScreen(BG);
    SetOverlayPen(view, 1, 13, 1, c.visible);
    SetOverlay(view, 1, c.list ? route : nullptr, c.count);
    DrawOverlays(view);
    EXPECT_EQ(PixelAt(300, 200), c.drawn ? 13 : BG) << c.what;
    EXPECT_EQ(PixelAt(500, 400), c.drawn ? 13 : BG) << c.what;
    EXPECT_EQ(PixelAt(700, 600), c.drawn ? 13 : BG) << c.what;
  }
  OverlayPen pen = GetOverlayPen(view, 1);
  EXPECT_EQ(pen.colour, 13);
  EXPECT_EQ(pen.width, 1);
  EXPECT_EQ(GetOverlayPen(view, 4).colour, 0);
}

TEST_F(MapOverlayTest, ThickOverlaysAddOnePixelOnEachSide) {
  SetOverlay(view, 0, route, 4);
  SetOverlayPen(view, 0, 12, 1, 1);
  DrawOverlayClipped(view, 0);
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{300, 200});  // on the horizontal leg
  EXPECT_EQ(GetPixel(p.x, p.y), 12);
  EXPECT_EQ(GetPixel(p.x, p.y - 1), BG);
  EXPECT_EQ(GetPixel(p.x, p.y + 1), BG);
  FreshScreen(BG);
  SetOverlayWidth(view, 0, OVERLAY_THICK);
  DrawOverlayClipped(view, 0);
  EXPECT_EQ(GetPixel(p.x, p.y), 12);
  EXPECT_EQ(GetPixel(p.x, p.y - 1), 12);
  EXPECT_EQ(GetPixel(p.x, p.y + 1), 12);
  EXPECT_EQ(GetPixel(p.x, p.y - 2), BG);
  // The start of the route grows one pixel to the left as well.
  ScreenPoint s = WorldToScreen(view->transform, WorldPoint{100, 200});
  EXPECT_EQ(GetPixel(s.x - 1, s.y), 12);
  EXPECT_EQ(GetPixel(s.x - 2, s.y), BG);
}

TEST_F(MapOverlayTest, ThickOverlayAlongTheViewportEdgeIsCutByTheClipRegion) {
  // A route along the window's left edge: its centre line is the viewport's first column.
  NetworkBuilder b;
  uint32_t a = b.AddNode(0, 100), c = b.AddNode(0, 900);
  b.AddRoad(a, c, 1, 1);
  data.Load(b);
  // A view of the new network.
  MapViewDestroy(view);
  Open();
  uint16_t edge[2] = {b.FileNode(a), b.FileNode(c)};
  SetOverlay(view, 0, edge, 2);
  SetOverlayPen(view, 0, 12, OVERLAY_THICK, 1);
  DrawOverlayClipped(view, 0);
  EXPECT_EQ(GetPixel(20, 170), 12);
  EXPECT_EQ(GetPixel(21, 170), 12);
  EXPECT_EQ(GetPixel(19, 170), BG);  // outside the viewport
  int16_t l, t, r, bt;
  GetClipRect(&l, &t, &r, &bt);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 639);
  EXPECT_EQ(bt, 479);
}

TEST_F(MapOverlayTest, EmptyBandStillDrawsOverlays) {
  // The window's y range holds no node; the route crosses it.
  SetMapWindow(view, WorldRect{0, 300, 1000, 500});
  EXPECT_EQ(view->firstNode, view->endNode);
  for (int c = 0; c < 16; ++c) SetClassVisible(view, c, 1);
  SetOverlay(view, 0, route, 4);
  SetOverlayPen(view, 0, 12, 1, 1);
  DrawMapView(view);
  EXPECT_EQ(PixelAt(500, 400), 12);
  EXPECT_EQ(CountColour(20, 20, 319, 319, 2), 0);  // no road drawn by class
}

TEST_F(MapOverlayTest, ReleaseFreesTheListAndKeepsTheCount) {
  uint16_t* list = static_cast<uint16_t*>(TableAlloc(4 * sizeof(uint16_t)));
  ASSERT_NE(list, nullptr);
  long live = TableLiveCount();
  SetOverlay(view, 2, list, 4);
  ReleaseOverlay(view, 2);
  EXPECT_EQ(view->overlays[2].nodes, nullptr);
  EXPECT_EQ(view->overlays[2].nodeCount, 4);
  EXPECT_EQ(TableLiveCount(), live - 1);
  ReleaseOverlay(view, 2);  // nothing left to free
  EXPECT_EQ(TableLiveCount(), live - 1);
}

TEST_F(MapViewTest, CreateFreesWhatItGotWhenMemoryRunsOut) {
  for (long n = 1; n <= 2; ++n) {
    long live = TableLiveCount();
    TableAllocFailAt(n, false);
    EXPECT_EQ(MapViewCreate(data.Network(), VIEWPORT, WINDOW, 1, -1), nullptr) << n;
    TableAllocFailAt(0, false);
    EXPECT_EQ(TableLiveCount(), live) << n;
  }
}

TEST_F(MapViewTest, NewViewIsZeroFilledAndSettersStoreTheirFields) {
  view = MapViewCreate(data.Network(), VIEWPORT, WINDOW, 1, -1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->network, &data.Network());
  for (const MapPen& p : view->classPens) EXPECT_EQ(p.visible, 0);
  for (const RouteOverlay& o : view->overlays) {
    EXPECT_EQ(o.nodes, nullptr);
    EXPECT_EQ(o.visible, 0);
  }
  EXPECT_EQ(GetViewport(view->transform), (ScreenRect{20, 20, 319, 319}));
  SetBackgroundPen(view, 3, 1);
  SetBoundaryPen(view, 4, 0xF0F0, 1);
  SetBoundaryColour(view, 6);
  SetBoundaryVisible(view, 0);
  SetLevelPen(view, 2, 7, 0xAAAA, 1);
  SetClassPen(view, 16, 1, 1, 1);  // out of range: ignored
  EXPECT_EQ(view->background.colour, 3);
  EXPECT_EQ(view->background.visible, 1);
  EXPECT_EQ(view->boundaryPen.colour, 6);
  EXPECT_EQ(view->boundaryPen.lineStyle, 0xF0F0);
  EXPECT_EQ(view->boundaryPen.visible, 0);
  EXPECT_EQ(view->levelPens[2].lineStyle, 0xAAAA);
  // ClearMapView fills exactly the viewport.
  ClearMapView(view);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 3), 300 * 300);
  EXPECT_EQ(GetPixel(20, 20), 3);
  EXPECT_EQ(GetPixel(319, 319), 3);
}

TEST_F(MapViewTest, FitMapWindowTakesTheScreensProportions) {
  NetworkBuilder b;
  b.AddRoad(b.AddNode(0, 0), b.AddNode(10, 10), 1, 1);
  data.Load(b);
  // A square viewport on a 4:3 screen of square pixels keeps a square window square...
  Open(WorldRect{0, 0, 1000, 2000});
  FitMapWindow(view);
  EXPECT_EQ(GetWindow(view->transform), (WorldRect{-500, 0, 1500, 2000}));
  // ... and on 640 x 350 the pixels are taller than wide.
  ASSERT_GT(SetVideoMode(VIDEO_EGA_16), 0);
  SetMapWindow(view, WorldRect{0, 0, 1000, 1000});
  FitMapWindow(view);
  WorldRect w = GetWindow(view->transform);
  EXPECT_EQ(w.x1, 0);
  EXPECT_EQ(w.x2, 1000);
  EXPECT_LT(w.y1, 0);
  EXPECT_GT(w.y2, 1000);
}

TEST_F(MapViewTest, NodeDotsMoveFourPixelsPerFlag) {
  NetworkBuilder b;
  uint32_t a = b.AddNode(500, 500);
  b.AddRoad(a, b.AddNode(600, 600), 1, 1);
  data.Load(b);
  Open();
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{500, 500});
  struct Case {
    uint8_t flags;
    int dx, dy;
  } cases[] = {{0, 0, 0},         {DOT_UP, 0, -4},           {DOT_RIGHT, 4, 0},          {DOT_DOWN, 0, 4},
               {DOT_LEFT, -4, 0}, {DOT_UP | DOT_DOWN, 0, 0}, {DOT_UP | DOT_RIGHT, 4, -4}};
  for (const Case& c : cases) {
    FreshScreen(BG);
    MarkNodeDot(view, b.FileNode(a), c.flags);
    // The dot's top row is 4 ring pixels from x - 2 to x + 1, at y - 3.
    int16_t x = static_cast<int16_t>(p.x + c.dx), y = static_cast<int16_t>(p.y + c.dy);
    EXPECT_EQ(GetPixel(static_cast<int16_t>(x - 2), static_cast<int16_t>(y - 3)), 12) << int(c.flags);
    EXPECT_EQ(GetPixel(static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3)), BG) << int(c.flags);
    EXPECT_EQ(GetPixel(x, static_cast<int16_t>(y - 2)), 14) << int(c.flags);
  }
  FreshScreen(BG);
  MarkNodeDot(view, 999, 0);  // not a node: nothing
  EXPECT_EQ(CountColour(0, 0, 639, 479, 12), 0);
}

}  // namespace
