// The route on the maps, at the level of one view: the frame that marks the main map's window on
// the overview (its exact corners, the 25-pixel minimum and the cut at the overview's edge), the
// place marker's offset, the bounds of an overlay, and the fit of a view to its routes.
#include <gtest/gtest.h>

#include "map/map_view.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "presentation/route_maps.h"
#include "screen/draw.h"
#include "tests/map/map_fixture.h"
#include "tests/support/rect_print.h"
#include "tests/support/screen_check.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

// A 200 x 100 pixel overview showing world (0, 0)-(1990, 990) with y up: screen x = x / 10 and
// screen y = 99 - y / 10 for multiples of ten. The frame reads no network: the view's has nothing
// loaded.
MapView* OverviewView(const RoadNetwork& network) {
  return MapViewCreate(network, ScreenRect{0, 99, 199, 0}, WorldRect{0, 0, 1990, 990}, 1, -1);
}

TEST(MapRoutes, FrameOfTheMainWindowOnTheOverview) {
  FreshScreen(0);
  const RoadNetwork unloaded{std::string(".")};
  MapView* overview = OverviewView(unloaded);
  ASSERT_NE(overview, nullptr);
  struct Case {
    const char* what;
    WorldRect window;
    ScreenRect frame;  // left, top, right, bottom
  } cases[] = {
      // (10, 19)-(150, 89), one pixel out on every side.
      {"large enough", {100, 100, 1500, 800}, {9, 18, 151, 90}},
      // 10 x 5 pixels: 7 out on all sides for the width, then 3 more for the height.
      {"small in both directions", {500, 500, 600, 550}, {39, 33, 71, 60}},
      // Only the height is short: all four sides still move, by (25 - 10) / 2 = 7.
      {"only low", {100, 500, 1000, 600}, {2, 31, 108, 57}},
      // At the overview's lower left corner: widened to (-10, 84)-(15, 109), then cut one pixel inside
      // the viewport.
      {"small, at the corner", {0, 0, 50, 50}, {1, 83, 16, 98}},
      // Bigger than the overview: the frame runs one pixel inside its edges.
      {"beyond the overview", {-500, -500, 2500, 1500}, {1, 1, 198, 98}},
  };
  for (const Case& c : cases) EXPECT_EQ(MainAreaFrame(overview, c.window), c.frame) << c.what;

  // The bevel box takes its rectangle lower edge first, and the frame's comes top edge first: the
  // ring lies one pixel outside it across and one pixel inside it up and down, light on its left
  // and lower edges, dark on its right and upper edges, and nothing inside is filled.
  FrameMainArea(overview, WorldRect{100, 100, 1500, 800});
  EXPECT_EQ(GetPixel(8, 50), BEVEL_LIGHT);
  EXPECT_EQ(GetPixel(80, 89), BEVEL_LIGHT);
  EXPECT_EQ(GetPixel(152, 50), BEVEL_DARK);
  EXPECT_EQ(GetPixel(80, 19), BEVEL_DARK);
  EXPECT_EQ(GetPixel(9, 50), 0);
  EXPECT_EQ(GetPixel(80, 18), 0);
  EXPECT_EQ(GetPixel(80, 50), 0);
  EXPECT_EQ(CountColour(0, 0, 639, 479, BEVEL_LIGHT) + CountColour(0, 0, 639, 479, BEVEL_DARK), 2 * 145 + 2 * 71 - 4);
  MapViewDestroy(overview);
  ResetGraphics();
}

class MapRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshScreen(0);
    NetworkBuilder b;
    // Nodes 0..4 in builder order; the writer numbers them by ascending y.
    const uint16_t xy[5][2] = {{300, 400}, {700, 100}, {500, 900}, {100, 600}, {900, 700}};
    for (const auto& p : xy) node_[&p - xy] = b.AddNode(p[0], p[1]);
    b.AddRoad(node_[0], node_[1], 1, 1);
    b.AddRoad(node_[1], node_[2], 1, 1);
    b.AddRoad(node_[2], node_[3], 1, 1);
    b.AddRoad(node_[3], node_[4], 1, 1);
    data_.Load(b);
    for (int i = 0; i < 5; ++i) file_[i] = b.FileNode(node_[i]);
    view_ = MapViewCreate(data_.Network(), ScreenRect{20, 319, 419, 20}, WorldRect{0, 0, 1000, 1000}, 1, -1);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    MapViewDestroy(view_);
    ResetGraphics();
  }
  MapDataDir data_;
  uint32_t node_[5] = {};
  uint16_t file_[5] = {};
  MapView* view_ = nullptr;

  UiState ui_;
  UiStateScope uiScope_{ui_};
};

TEST_F(MapRoutesTest, PlaceMarkerSitsThreeLeftAndFourAboveTheNode) {
  // ICON_FROM's first row is FE: pixels 0..6 of row 0; its left column runs down all 7 rows.
  Ui().iconColours.place[0] = Ui().iconColours.place[1] = 13;
  const ScreenPoint p =
      WorldToScreen(view_->transform, WorldPoint{data_.Network().NodeX(file_[0]), data_.Network().NodeY(file_[0])});
  MarkPlace(view_, file_[0], ICON_FROM);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 13), 7 + 2 + 5 + 5 + 5 + 2 + 7);
  EXPECT_EQ(GetPixel(p.x - 3, p.y - 4), 13);  // upper left corner
  EXPECT_EQ(GetPixel(p.x + 3, p.y + 2), 13);  // lower right corner
  EXPECT_EQ(GetPixel(p.x - 4, p.y - 4), 0);
  EXPECT_EQ(GetPixel(p.x - 3, p.y - 5), 0);
  EXPECT_EQ(GetPixel(p.x + 4, p.y + 2), 0);
  EXPECT_EQ(GetPixel(p.x + 3, p.y + 3), 0);
}

TEST_F(MapRoutesTest, RouteBoundsAndTheFitToTheShownRoutes) {
  uint16_t route0[3] = {file_[0], file_[1], file_[2]};  // x 300..700, y 100..900
  uint16_t route1[2] = {file_[3], file_[0]};            // x 100..300, y 400..600
  uint16_t route2[2] = {file_[4], file_[1]};            // x 700..900, y 100..700

  // An empty overlay stands for the whole network.
  const NetworkBounds nb = data_.Network().Bounds();
  EXPECT_EQ(RouteBounds(view_, 0), (WorldRect{nb.minX, nb.minY, nb.maxX, nb.maxY}));
  SetOverlay(view_, 0, route0, 3);
  EXPECT_EQ(RouteBounds(view_, 0), (WorldRect{300, 100, 700, 900}));
  SetOverlay(view_, 1, route1, 2);
  SetOverlay(view_, 2, route2, 2);
  EXPECT_EQ(RouteBounds(view_, 1), (WorldRect{100, 400, 300, 600}));

  // Overlay 1 visible, overlay 2 hidden: the box is routes 0 and 1, plus 20 %, widened to the
  // screen's proportions.
  SetOverlayPen(view_, 1, 1, 1, 1);
  SetOverlayPen(view_, 2, 2, 1, 0);
  FitViewToRoutes(view_);
  MapTransform expected{};
  SetViewport(&expected, ScreenRect{20, 319, 419, 20});
  SetWindow(&expected, WorldRect{100, 100, 700, 900});
  ScaleWindow(&expected, 1200);
  EXPECT_EQ(GetWindow(&expected), (WorldRect{40, 20, 760, 980}));
  const WorldRect fitted = FitWindowToAspect(GetViewport(&expected), GetWindow(&expected), 4.0 / 640, 3.0 / 480);
  EXPECT_EQ(GetWindow(view_->transform), fitted);
  // The band follows the fitted window.
  const NodeBand band = FindNodeBand(data_.Network(), fitted.y1, fitted.y2);
  EXPECT_EQ(view_->firstNode, band.firstNode);
  EXPECT_EQ(view_->endNode, band.endNode);

  // With overlay 2 visible as well, its x of 900 widens the box.
  SetOverlayPen(view_, 2, 2, 1, 1);
  FitViewToRoutes(view_);
  SetWindow(&expected, WorldRect{100, 100, 900, 900});
  ScaleWindow(&expected, 1200);
  EXPECT_EQ(GetWindow(view_->transform),
            FitWindowToAspect(GetViewport(&expected), GetWindow(&expected), 4.0 / 640, 3.0 / 480));
}

}  // namespace
