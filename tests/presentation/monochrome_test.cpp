// Monochrome screens, in the two-colour mode 17 and with the B switch on the 16-colour mode: every
// element is checked on the pixels, and must show against what it is drawn on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "control/title_screen.h"
#include "map/map_view.h"
#include "network/road_network.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "presentation/result_screen.h"
#include "presentation/result_state.h"
#include "presentation/route_maps.h"
#include "presentation/route_panel.h"
#include "presentation/stop_table.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "tests/presentation/screen_fixture.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

struct MonochromeCase {
  const char* name;
  int16_t mode;
  bool monochromeSwitch;
};
const MonochromeCase MONOCHROME_CASES[] = {{"mode 17", 17, false}, {"mode 18 with /B", 18, true}};

// The colour a role leaves in the frame buffer (the two-colour mode keeps the lowest bit).
int Drawn(int role) { return UiColour(role) & (GetVideoConfig().colours - 1); }

// Pixels in a rectangle (inclusive corners) that differ from colour.
int CountOther(int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += Pixel(x, y) != colour;
  return n;
}

std::vector<int> Area(ScreenRect r) {
  std::vector<int> px;
  for (int y = r.y2; y <= r.y1; ++y)
    for (int x = r.x1; x <= r.x2; ++x) px.push_back(Pixel(x, y));
  return px;
}

class Monochrome : public ::testing::TestWithParam<MonochromeCase> {
 protected:
  void SetUp() override {
    BuildDemoCountry(&country);
    ASSERT_TRUE(StartDemoScreen(&country, GetParam().mode, GetParam().monochromeSwitch));
    ASSERT_TRUE(Ui().monochrome);
  }
  void TearDown() override { ResetEverything(); }
  NodeIndex Town(const char* name) { return country.FileNode(DemoTown(country, name)); }
  Fixture country;
};

TEST_P(Monochrome, TheTitleScreenShowsItsWordRulesAndLines) {
  DrawTitleScreen();
  const TitleGeometry g = TitleScreenGeometry();
  const ScreenRect B = g.box;
  const int fill = Drawn(UI_TITLE);
  // "Software" between its rules, and the rules.
  EXPECT_GT(CountOther(B.x1 + 2 * g.u + g.u / 2 + 2, g.wordY + 1, B.x1 + 5 * g.u - 5 + g.u / 2 - 2,
                       g.wordY + g.wordHeight, fill),
            20);
  EXPECT_NE(Pixel(B.x1 + 2 * g.u, g.wordY), fill);
  EXPECT_NE(Pixel(B.x1 + 7 * g.u, g.wordY), fill);
  for (int i = 0; TITLE_LINES[i] != nullptr; ++i) {
    if (*TITLE_LINES[i] == '\0') continue;
    EXPECT_GT(CountOther(B.x1 + 2, g.lineY[i] + 1, B.x2 - 2, g.lineY[i] + g.lineHeight / 2, fill), 20)
        << "title line " << i;
  }
}

TEST_P(Monochrome, TheLogoBoxOverviewAndMarkersShow) {
  const ScreenLayout& L = Ui().layout;
  // The edition label under the logo: a quarter of the box's height above its lower edge.
  const ScreenRect K = L.logoBox;
  const int v = (K.y2 - K.y1) / 4;
  EXPECT_GT(CountOther(K.x1 + 2, K.y1 + v + 1, K.x2 - 2, K.y1 + v - (2 * v) / 4 - 1, Drawn(UI_TITLE)), 20);
  // The overview map's boundary lines on its background.
  const ScreenRect O = L.overviewBox;
  EXPECT_GT(CountOther(O.x1 + 2, O.y2 + 2, O.x2 - 2, O.y1 - 2, Drawn(UI_OVERVIEW)), 50);
  // The From and To markers.
  for (const Icon* icon : {&ICON_FROM, &ICON_TO}) {
    RestoreOverview();
    const std::vector<int> before = Area(O);
    MarkPlace(L.overviewView, Town(icon == &ICON_FROM ? "Istanbul" : "Ankara"), *icon);
    EXPECT_NE(Area(O), before) << (icon == &ICON_FROM ? "From" : "To");
  }
}

TEST_P(Monochrome, StationDotsAndTheRouteShow) {
  const NodeIndex a = Town("Istanbul"), b = Town("Ankara");
  RouteLinks route = ComputeReportedRoute(country.Data(), a, b);
  ASSERT_NE(route, nullptr);
  RouteResult result;
  std::memset(&result, 0, sizeof result);
  result.start = a;
  result.destination = b;
  result.slots[0].links = route;
  ASSERT_EQ(ShowRoute(country.Data().network, &result, 0), 0);
  ASSERT_EQ(HighlightRoute(&result, 0), 0);
  // The colours of the roads away from the route: the midpoints of the links that touch no node of
  // the route, where they lie inside the main map.
  const MapView* view = Ui().layout.mainView;
  const ScreenRect M = Ui().layout.mainMapBox;
  std::set<NodeIndex> onRoute = {a};
  for (size_t i = 0; route[i] != NOROAD; ++i) onRoute.insert(country.Data().network.LinkTarget(route[i]));
  auto screen = [&](NodeIndex n) {
    return WorldToScreen(view->transform, WorldPoint{country.Data().network.NodeX(n), country.Data().network.NodeY(n)});
  };
  std::set<int> roads;
  for (NodeIndex n = 0; n < country.Data().network.NodeCount(); ++n) {
    const LinkSpan span = country.Data().network.LinkRange(n);
    for (LinkIndex l = span.first; l < span.end; ++l) {
      if (onRoute.count(n) || onRoute.count(country.Data().network.LinkTarget(l))) continue;
      const ScreenPoint p = screen(n), q = screen(country.Data().network.LinkTarget(l));
      const int x = (p.x + q.x) / 2, y = (p.y + q.y) / 2;
      if (x > M.x1 + 2 && x < M.x2 - 2 && y > M.y2 + 2 && y < M.y1 - 2 && Pixel(x, y) != Pixel(M.x1 + 3, M.y2 + 3))
        roads.insert(Pixel(x, y));
    }
  }
  ASSERT_FALSE(roads.empty());
  // On the 16-colour screen the route differs from the roads (two colours are all the two-colour
  // mode has: there it differs from the background).
  const ScreenPoint mid = screen(country.Data().network.LinkTarget(route[1]));
  if (GetVideoConfig().colours == 16) {
    EXPECT_EQ(roads.count(Pixel(mid.x, mid.y)), 0u) << "route colour " << Pixel(mid.x, mid.y);
  } else {
    EXPECT_NE(Pixel(mid.x, mid.y), Ui().mapColours[MC_BACKGROUND] & 1);
  }

  // The station dot of a brand station's row on the panel.
  const uint16_t n =
      BuildStops(country.Data(), Results().stopTable, a, b, route, StopOptions{false, Ui().options.roadChangesOnly});
  FitStopTexts(Results().stopTable, 0, n);
  int brand = -1;
  for (uint16_t i = 0; i < n; ++i)
    if (std::strcmp(Results().stopTable.stops[i].name, "Orvel Kizilay") == 0) brand = i;
  ASSERT_GE(brand, 0);
  const ScreenLayout& L = Ui().layout;
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawRectangle(GFX_FILL, L.panelX0, StopRowY(0), L.panelX3, StopRowY(1));
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
  DrawStopRow(Results().stopTable.stops[brand], 0, false);
  const int y = StopRowY(0), h = FontPixelHeight();
  EXPECT_GT(CountOther(L.panelX0 + 2, y, L.panelX0 + 10, y + h + 1, Drawn(UI_PANEL)), 5);
  ReleaseRouteOverlays();
  FreeRoute(route);
}

INSTANTIATE_TEST_SUITE_P(Modes, Monochrome, ::testing::ValuesIn(MONOCHROME_CASES),
                         [](const ::testing::TestParamInfo<MonochromeCase>& info) {
                           return std::string(info.param.monochromeSwitch ? "Mode18WithB" : "Mode17");
                         });

}  // namespace
