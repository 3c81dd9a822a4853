// Golden pictures of a main-map-sized view (312 x 279 pixels at the 640 x 480 layout's place) over a
// small fixture network with boundary lines and two route overlays, a thick one and a thin one:
// drawn by road class, and by node level. See golden_png.h for re-recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/boundaries.h"
#include "map/map_view.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "tests/map/golden_png.h"
#include "tests/map/map_fixture.h"
#include "tests/support/screen_check.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

constexpr int COLS = 13, ROWS = 11;

// A jittered grid of 143 nodes, 500 units apart, in world (1000, 1000)-(7000, 6000).
struct Fixture {
  NetworkBuilder b;
  uint32_t node[ROWS][COLS];
  std::vector<uint32_t> mainRoute, alternative;

  Fixture() {
    // Fixed offsets, so the picture does not depend on any random generator.
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c < COLS; ++c) {
        uint16_t x = static_cast<uint16_t>(1000 + 500 * c + (c * 37 + r * 91) % 160 - 80);
        uint16_t y = static_cast<uint16_t>(1000 + 500 * r + (c * 53 + r * 29) % 160 - 80);
        node[r][c] = b.AddNode(x, y);
        b.SetNodeLevel(node[r][c], static_cast<uint8_t>((r == 5 || c == 6) ? 0 : (r * 3 + c) % 4));
      }
    // Row 5 is a motorway, rows 2 and 8 main state roads, the others lesser roads; the columns run
    // through state roads, provincial roads, urban roads and unpaved tracks (dotted).
    const uint16_t rowClass[6] = {4, 3, 1, 5, 6, 8};
    const uint16_t colClass[7] = {2, 3, 9, 5, 11, 7, 4};
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c + 1 < COLS; ++c) b.AddRoad(node[r][c], node[r][c + 1], rowClass[r <= 5 ? r : 10 - r], 50);
    for (int c = 0; c < COLS; ++c)
      for (int r = 0; r + 1 < ROWS; ++r) b.AddRoad(node[r][c], node[r + 1][c], colClass[c % 7], 50);
    // A few diagonals, a connector (class 0, never drawn) and a ferry (class 15, no line style).
    b.AddRoad(node[0][0], node[1][1], 7, 70);
    b.AddRoad(node[6][7], node[7][8], 10, 70);
    b.AddRoad(node[4][5], node[3][6], 12, 70);
    b.AddRoad(node[5][5], node[4][6], 0, 70);
    b.AddRoad(node[1][11], node[2][10], 15, 70);
    for (int c = 0; c < COLS; ++c) mainRoute.push_back(node[5][c]);
    for (int r = 6; r < ROWS; ++r) mainRoute.push_back(node[r][12]);
    for (int r = 0; r < ROWS; ++r) alternative.push_back(node[r][6 + (r % 2)]);
  }
};

const std::vector<BoundarySegment> OUTLINE = [] {
  // An irregular outline around the network and a line across its north-east, which the window
  // cuts at both ends.
  const int16_t p[][2] = {{400, 700},   {2500, 300},  {5200, 500}, {7600, 900}, {7400, 3500},
                          {7900, 6400}, {4200, 6700}, {900, 6200}, {300, 3600}, {400, 700}};
  std::vector<BoundarySegment> s;
  for (size_t i = 0; i + 1 < sizeof p / sizeof p[0]; ++i) s.push_back({p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]});
  s.push_back({4000, 8000, 9000, 4000});
  return s;
}();

class MapGolden : public ::testing::Test {
 protected:
  void SetUp() override { FreshScreen(7); }
  void TearDown() override {
    MapViewDestroy(view);
    ResetGraphics();
  }

  // The main map of the 640 x 480 layout, fitted to the whole network with 10 % to spare and
  // pens as the program sets them up.
  void Draw(bool levels, int zoom) {
    Fixture f;
    std::string error;
    ASSERT_EQ(f.b.Write(data.Path().c_str(), &error), 0) << error;
    if (!levels) std::filesystem::remove(data.Path() / LEVELS_FILE);  // the same network, no levels
    data.Bounds(OUTLINE, false);
    RoadNetwork& network = data.Network();
    ASSERT_TRUE(LoadNetwork(network, NET_LINKS | NET_NODES));
    if (levels) {
      ASSERT_TRUE(LoadNodeLevels(network));
    }
    ASSERT_EQ(network.HasNodeLevels(), levels);

    NetworkBounds nb = network.Bounds();
    const WorldRect full = {nb.minX, nb.minY, nb.maxX, nb.maxY};
    const ScreenRect main = {320, 446, 631, 168};
    DrawBevelBox(main, -1, 0, 0);
    view = MapViewCreate(network, main, full, 1, -1);
    ASSERT_NE(view, nullptr);
    SetBackgroundColour(view, Ui().mapColours[MC_BACKGROUND]);
    SetBoundaryPen(view, Ui().mapColours[MC_BOUNDARY], 0xFFFF, 1);
    for (int c = 0; c < 16; ++c) SetClassPen(view, c, Ui().mapColours[MC_CLASS + c], CLASS_LINE_STYLE[c], 1);
    for (int l = 0; l < 4; ++l) SetLevelPen(view, l, 0, 0xFFFF, 1);
    FitMapWindow(view);
    ScaleWindow(view->transform, zoom == 0 ? 1100 : 300);
    ApplyZoomVisibility(view, full);
    ASSERT_EQ(ZoomStep(GetWindow(view->transform), full), zoom);

    for (uint32_t d : f.mainRoute) main_.push_back(f.b.FileNode(d));
    for (uint32_t d : f.alternative) alt_.push_back(f.b.FileNode(d));
    SetOverlay(view, 0, main_.data(), static_cast<uint16_t>(main_.size()));
    SetOverlayPen(view, 0, 12, OVERLAY_THICK, 1);
    SetOverlay(view, 1, alt_.data(), static_cast<uint16_t>(alt_.size()));
    SetOverlayPen(view, 1, 1, 1, 1);
    ClearMapView(view);
    DrawMapView(view);
  }

  MapDataDir data;
  MapView* view = nullptr;
  std::vector<uint16_t> main_, alt_;

  UiState ui_;
  UiStateScope uiScope_{ui_};
};

TEST_F(MapGolden, ByRoadClassWholeNetwork) {
  Draw(false, 0);
  ExpectScreenMatchesGolden("by_class_whole");
}

TEST_F(MapGolden, ByRoadClassZoomedIn) {
  Draw(false, 3);
  ExpectScreenMatchesGolden("by_class_zoomed");
}

TEST_F(MapGolden, ByNodeLevelZoomedIn) {
  Draw(true, 3);
  ExpectScreenMatchesGolden("by_level_zoomed");
}

}  // namespace
