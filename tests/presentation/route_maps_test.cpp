// The route on the two maps: node lists, the fit of the main map, the frame on the overview, and
// an alternative that does or does not leave the main map's window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "map/map_view.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "presentation/route_maps.h"
#include "presentation/stop_table.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "tests/presentation/screen_fixture.h"
#include "screen/ui_state.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

// Builds small countries in the fixture, shows routes on them and checks the resulting node lists,
// map windows, frame rectangles and pixels. Nodes and roads go into the fixture before
// StartDemoScreen; the tests ask for file node numbers and link lists after it. A zeroed
// RouteResult then borrows the link lists through its slots, ShowRoute fits the main map to slot
// 0, and HighlightRoute or ShowAlternative follows on that state. The lists stay owned by the
// test.
class RouteMapsTest : public ::testing::Test {
 protected:
  // Runs also when an ASSERT ends a test early, so overlays do not carry over into the next test.
  void TearDown() override {
    ReleaseRouteOverlays();
    TableAllocReset();
    ResetEverything();
  }
  Fixture f;
};

TEST_F(RouteMapsTest, NodeListOfARouteOfOneLinkAndItsMemoryFailure) {
  uint32_t a = f.Node(100, 100, "A"), b = f.Node(300, 200, "B");
  uint32_t road = f.Road(a, b, 1, 30, "D1");
  ASSERT_TRUE(StartDemoScreen(&f));
  std::vector<LinkIndex> links = f.Route({road});
  uint16_t count = 0;
  uint16_t* nodes = RouteNodeList(f.Data().network, f.FileNode(a), links.data(), &count);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nodes[0], f.FileNode(a));
  EXPECT_EQ(nodes[1], f.FileNode(b));
  // The list holds the start and the target of each link, then NONODE, which is not counted: one
  // link gives count 2 and three entries.
  EXPECT_EQ(nodes[2], NONODE);
  TableFree(nodes);

  TableAllocFailAt(1, false);
  // Cleared so that the 2 below must come from the failing call: the count is set even without a
  // list, so only the pointer tells of failure.
  count = 0;
  EXPECT_EQ(RouteNodeList(f.Data().network, f.FileNode(a), links.data(), &count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(StatusLineText(), "Insufficient memory, need 8 more bytes.");
}

TEST_F(RouteMapsTest, TheFrameIsAtLeast25PixelsAndStaysInsideTheOverview) {
  BuildDemoCountry(&f);
  ASSERT_TRUE(StartDemoScreen(&f));
  const MapView* overview = Ui().layout.overviewView;
  ScreenRect vp = GetViewport(overview->transform);
  struct Case {
    WorldRect window;
    // True where the window is too small on the overview and the minimum size applies; false where
    // the frame is cut at the viewport.
    bool small;
  } cases[] = {
      {{5000, 6000, 5000, 6000}, true},         // a point
      {{5000, 6000, 5010, 7000}, true},         // narrow
      {{-90000, -90000, 90000, 90000}, false},  // far larger than the overview's window
  };
  for (const Case& c : cases) {
    ScreenRect r = MainAreaFrame(overview, c.window);
    EXPECT_GE(r.x1, vp.x1 + 1);
    EXPECT_GE(r.y1, vp.y1 + 1);
    EXPECT_LE(r.x2, vp.x2 - 1);
    EXPECT_LE(r.y2, vp.y2 - 1);
    if (c.small) {
      // Corners are inclusive, so 25 pixels are a difference of 24.
      EXPECT_GE(r.x2 - r.x1, 24);
      EXPECT_GE(r.y2 - r.y1, 24);
    } else {
      EXPECT_EQ(r.x1, vp.x1 + 1);
      EXPECT_EQ(r.x2, vp.x2 - 1);
    }
  }
}

TEST_F(RouteMapsTest, ARouteWhoseNodesShareOnePointIsShown) {
  uint32_t a = f.Node(5000, 5000, "A"), b = f.Node(5000, 5000, "B");
  // Without this node the whole country would be the single point 5000,5000.
  f.Node(100, 100, "Far");
  uint32_t road = f.Road(a, b, 1, 1, "D1");
  ASSERT_TRUE(StartDemoScreen(&f));
  std::vector<LinkIndex> links = f.Route({road});
  RouteResult result;
  std::memset(&result, 0, sizeof result);
  result.start = f.FileNode(a);
  result.destination = f.FileNode(b);
  result.slots[0].links = links.data();
  EXPECT_EQ(ShowRoute(f.Data().network, &result, 0), 0);
  WorldRect w = GetWindow(Ui().layout.mainView->transform);
  // A window without width or height would have no scale to the screen, so one unit is the least
  // allowed each way.
  EXPECT_GE(w.x2 - w.x1, 1);
  EXPECT_GE(w.y2 - w.y1, 1);
  EXPECT_EQ(HighlightRoute(&result, 0), 0);
}

TEST_F(RouteMapsTest, AnAlternativeInsideTheWindowAddsNoRedraw) {
  BuildDemoCountry(&f);
  ASSERT_TRUE(StartDemoScreen(&f));
  auto town = [&](const char* name) { return f.FileNode(DemoTown(f, name)); };
  // Main route Istanbul to Ankara; an "alternative" of one road within it keeps the window, one
  // out to Bursa widens it to hold both.
  RouteLinks main = ComputeReportedRoute(f.Data(), town("Istanbul"), town("Ankara"));
  ASSERT_NE(main, nullptr);
  RouteResult result;
  std::memset(&result, 0, sizeof result);
  result.start = town("Istanbul");
  result.destination = town("Ankara");
  result.slots[0].links = main;
  ASSERT_EQ(ShowRoute(f.Data().network, &result, 0), 0);
  const WorldRect fitted = GetWindow(Ui().layout.mainView->transform);

  // These links touch only nodes of the main route, which the window already holds.
  std::vector<LinkIndex> inside = {main[0], main[1], NOROAD};
  result.slots[1].links = inside.data();
  ASSERT_EQ(ShowAlternative(f.Data().network, &result, 1), 0);
  WorldRect same = GetWindow(Ui().layout.mainView->transform);
  // Compared exactly: a refit that moved an edge by a single unit would fail here.
  EXPECT_EQ(std::memcmp(&same, &fitted, sizeof same), 0);

  // Bursa lies south-west of the fitted window.
  RouteLinks south = ComputeReportedRoute(f.Data(), town("Istanbul"), town("Bursa"));
  ASSERT_NE(south, nullptr);
  result.slots[2].links = south;
  ASSERT_EQ(ShowAlternative(f.Data().network, &result, 2), 0);
  WorldRect wider = GetWindow(Ui().layout.mainView->transform);
  const FixtureNode& bursa = f.nodes[DemoTown(f, "Bursa")];
  // World y grows northward, so y1 is the southern edge.
  EXPECT_LE(wider.y1, bursa.y);
  EXPECT_LE(wider.x1, bursa.x);
  EXPECT_LE(wider.x1, fitted.x1);
  // The refitted right edge may fall one unit short of the old one.
  EXPECT_GE(wider.x2, fitted.x2 - 1);
  FreeRoute(main);
  FreeRoute(south);
}

TEST_F(RouteMapsTest, MarkingNoStationsOnlySetsAndResetsTheClip) {
  BuildDemoCountry(&f);
  ASSERT_TRUE(StartDemoScreen(&f));
  // An empty list and a null pointer must both draw nothing.
  LogoList none{nullptr, 0};
  std::vector<int> before;
  // Every seventh pixel of row 300, from 0 to 637, gives 92 samples.
  for (int x = 0; x < 640; x += 7) before.push_back(Pixel(x, 300));
  MarkStops(Ui().layout.mainView, &none);
  MarkStops(Ui().layout.mainView, nullptr);
  std::vector<int> after;
  for (int x = 0; x < 640; x += 7) after.push_back(Pixel(x, 300));
  EXPECT_EQ(before, after);
  int16_t l, t, r, b;
  GetClipRect(&l, &t, &r, &b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  // The clip corners are inclusive: 639 and 479 are the whole 640 by 480 screen.
  EXPECT_EQ(r, 639);
  EXPECT_EQ(b, 479);
}

}  // namespace
