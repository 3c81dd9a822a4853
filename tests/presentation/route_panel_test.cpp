// The route panel on the headless screen: the movement keys at the page ends, scrolling by one
// row, the brand station row, the rows without values, and the stop texts cut to their columns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "map/map_view.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "presentation/result_screen.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "presentation/route_panel.h"
#include "presentation/stop_table.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "tests/presentation/screen_fixture.h"
#include "screen/ui_state.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

// A straight road through `towns` named towns, described on the screen from the first to the last.
class PanelTest : public ::testing::Test {
 protected:
  void Describe(int towns) {
    std::vector<uint32_t> roads;
    for (int i = 0; i < towns; ++i) {
      fixture.Node(static_cast<uint16_t>(1000 + 200 * i), static_cast<uint16_t>(1000 + (i % 3) * 50),
                   "Town" + std::to_string(i));
    }
    for (int i = 0; i + 1 < towns; ++i) roads.push_back(fixture.Road(i, i + 1, 2, 40, "D100"));
    ASSERT_TRUE(StartDemoScreen(&fixture));
    route = fixture.Route(roads);
    std::memset(&result, 0, sizeof result);
    result.start = fixture.FileNode(0);
    result.destination = fixture.FileNode(towns - 1);
    result.slotLimit = 3;
    result.slots[0].links = route.data();
    DescribeRoute(fixture.Data(), &result, 0, false);
    MarkCurrentStop(true);
  }
  void TearDown() override {
    ReleaseLogoList(&result.slots[0]);
    ResetEverything();
  }

  // The panel's pixels (its text cells).
  std::vector<int> PanelPixels() {
    const ScreenLayout& L = Ui().layout;
    std::vector<int> pixels;
    for (int y = L.panelCells.y2 * L.cellHeight; y < L.panelCells.y1 * L.cellHeight; ++y) {
      for (int x = L.panelCells.x1 * L.cellWidth; x < L.panelCells.x2 * L.cellWidth; ++x) {
        pixels.push_back(Pixel(x, y));
      }
    }
    return pixels;
  }

  Fixture fixture;
  std::vector<LinkIndex> route;
  RouteResult result;
};

void Keys(const std::string& keys) {
  for (char k : keys) {
    switch (k) {
      case 'd':
        StopDown();
        break;
      case 'u':
        StopUp();
        break;
      case 'n':
        StopPageDown();
        break;
      case 'p':
        StopPageUp();
        break;
    }
  }
}

struct MoveCase {
  std::string keys;
  uint16_t top;
  uint16_t cursor;
};

TEST_F(PanelTest, MovementKeysOnALongRoute) {
  Describe(40);
  ASSERT_EQ(Results().stopTable.stopCount, 40);
  ASSERT_EQ(Ui().layout.panelLines, 22);
  const MoveCase cases[] = {
      {std::string(21, 'd'), 0, 21},
      {std::string(22, 'd'), 1, 21},  // the last row scrolls by one
      {"n", 22, 0},
      {"nn", 22, 17},  // the last page: the last stop is marked
      {"nnn", 22, 17},
      {std::string(21, 'd') + "n", 22, 17},  // the marked row would fall past the last stop
      {"nnp", 0, 17},
      {"nnpp", 0, 0},
      {std::string(30, 'd') + "p", 0, 21},  // a page up from part of a page: to the top
      {"u", 0, 0},
      {std::string(22, 'd') + std::string(22, 'u'), 0, 0},
      {std::string(45, 'd'), 18, 21},  // Down stops at the last stop
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.keys);
    MarkCurrentStop(false);
    DescribeRoute(fixture.Data(), &result, 0, false);
    MarkCurrentStop(true);
    Keys(c.keys);
    EXPECT_EQ(Results().stopTop, c.top);
    EXPECT_EQ(Results().stopCursor, c.cursor);
  }
}

TEST_F(PanelTest, MovementKeysOnARouteOfOnePage) {
  Describe(5);
  const MoveCase cases[] = {
      {std::string(10, 'd'), 0, 4}, {"n", 0, 4}, {"np", 0, 0}, {"ddu", 0, 1}, {"p", 0, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.keys);
    MarkCurrentStop(false);
    DescribeRoute(fixture.Data(), &result, 0, false);
    MarkCurrentStop(true);
    Keys(c.keys);
    EXPECT_EQ(Results().stopTop, c.top);
    EXPECT_EQ(Results().stopCursor, c.cursor);
  }
}

TEST_F(PanelTest, ScrollingLooksLikeTheNextPageDrawnAfresh) {
  Describe(40);
  Keys(std::string(22, 'd'));
  ASSERT_EQ(Results().stopTop, 1);
  MarkCurrentStop(false);
  std::vector<int> scrolled = PanelPixels();
  ClearCells(0, Ui().layout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawStopRows(1, Results().stopTable.stopCount, UI_PANEL_TEXT);
  EXPECT_EQ(scrolled, PanelPixels());

  // And back up by one row.
  Results().stopCursor = 0;
  MarkCurrentStop(true);
  StopUp();
  ASSERT_EQ(Results().stopTop, 0);
  MarkCurrentStop(false);
  scrolled = PanelPixels();
  ClearCells(0, Ui().layout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawStopRows(0, Results().stopTable.stopCount, UI_PANEL_TEXT);
  EXPECT_EQ(scrolled, PanelPixels());
}

TEST_F(PanelTest, TheMarkedStopIsFramedAndRingedOnTheMap) {
  Describe(5);
  Keys("dd");
  const ScreenLayout& L = Ui().layout;
  const int y = StopRowY(2);
  const int h = FontPixelHeight();
  EXPECT_EQ(Pixel(L.panelX0 - 1, y + h / 2), UiColour(UI_LIGHT));  // left edge
  EXPECT_EQ(Pixel(L.panelX3 + 1, y + h / 2), UiColour(UI_DARK));   // right edge
  EXPECT_EQ(Pixel(L.panelX0 - 1, StopRowY(1) + h / 2), UiColour(UI_PANEL));
  // The ring on the main map around the third stop, in the main route's overlay colour.
  NodeIndex node = Results().stopTable.stops[2].node;
  ScreenPoint p = WorldToScreen(L.mainView->transform,
                                WorldPoint{fixture.Data().network.NodeX(node), fixture.Data().network.NodeY(node)});
  int ring = GetOverlayPen(L.mainView, 0).colour;
  EXPECT_GT(CountColour(p.x - 8, p.y - 8, p.x + 8, p.y + 8, ring), 20);
  // Unmarked, the map shows what was under the ring.
  std::vector<int> before;
  MarkCurrentStop(false);
  for (int dy = -8; dy <= 8; ++dy) before.push_back(Pixel(p.x, p.y + dy));
  MarkCurrentStop(true);
  MarkCurrentStop(false);
  std::vector<int> after;
  for (int dy = -8; dy <= 8; ++dy) after.push_back(Pixel(p.x, p.y + dy));
  EXPECT_EQ(before, after);
}

TEST_F(PanelTest, LegsLeaveTheLastRowEmptyAndTotalsTheFirst) {
  Describe(5);
  MarkCurrentStop(false);
  const ScreenLayout& L = Ui().layout;
  const int text = UiColour(UI_PANEL_TEXT);
  auto valuesInRow = [&](int r) {
    int y = StopRowY(static_cast<uint16_t>(r));
    return CountColour(L.panelX1 + 46, y + 1, L.panelX3, y + FontPixelHeight(), text);
  };
  EXPECT_GT(valuesInRow(0), 0);
  EXPECT_EQ(valuesInRow(4), 0);
  ToggleCumulative(Results().stopTable);
  ClearCells(0, L.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawStopRows(0, Results().stopTable.stopCount, UI_PANEL_TEXT);
  EXPECT_EQ(valuesInRow(0), 0);
  EXPECT_GT(valuesInRow(4), 0);
}

TEST(PanelBrandRow, ShowsTheDotAndTheNameWithoutTheBrandWord) {
  Fixture country;
  BuildDemoCountry(&country);
  ASSERT_TRUE(StartDemoScreen(&country));
  NodeIndex a = country.FileNode(DemoTown(country, "Istanbul"));
  NodeIndex b = country.FileNode(DemoTown(country, "Ankara"));
  RouteLinks route = ComputeReportedRoute(country.Data(), a, b);
  ASSERT_NE(route, nullptr);
  uint16_t n =
      BuildStops(country.Data(), Results().stopTable, a, b, route, StopOptions{false, Ui().options.roadChangesOnly});
  FitStopTexts(Results().stopTable, 0, n);
  int brand = -1;
  for (uint16_t i = 0; i < n; ++i) {
    if (std::strcmp(Results().stopTable.stops[i].name, "Orvel Kizilay") == 0) brand = i;
  }
  ASSERT_GE(brand, 0);
  EXPECT_EQ(Results().stopTable.stops[brand].logo, 1);
  const ScreenLayout& L = Ui().layout;
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawRectangle(GFX_FILL, L.panelX0, StopRowY(0), L.panelX3, StopRowY(1));
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
  DrawStopRow(Results().stopTable.stops[brand], 0, false);
  const int y = StopRowY(0), h = FontPixelHeight();
  // The dot in its own colours, the text from panelX0 + 12 on.
  EXPECT_GT(CountColour(L.panelX0 + 2, y, L.panelX0 + 10, y + h + 1, 12), 0);
  EXPECT_GT(CountColour(L.panelX0 + 2, y, L.panelX0 + 10, y + h + 1, 14), 0);
  int textColour = UiColour(UI_PANEL_TEXT);
  EXPECT_EQ(CountColour(L.panelX0, y, L.panelX0 + 11, y + h + 1, textColour), 0);
  int nameWidth = TextPixelWidth("Kizilay");
  EXPECT_GT(CountColour(L.panelX0 + 12, y, L.panelX0 + 12 + nameWidth, y + h + 1, textColour), 0);
  EXPECT_EQ(CountColour(L.panelX0 + 13 + nameWidth, y, L.panelX1 - 1, y + h + 1, textColour), 0);
  FreeRoute(route);
  ResetEverything();
}

TEST(FitStopTexts, CutsNamesAndRoadsToTheirColumns) {
  Fixture country;
  BuildDemoCountry(&country);
  ASSERT_TRUE(StartDemoScreen(&country));
  // The last name is accented (ISO 8859-1 bytes): it is measured on its own bytes, not on the
  // display characters it is drawn with, which are of other widths.
  const char* names[] = {"Orvel",
                         "Orvel ",
                         "Orvel Kizilay;Shell",
                         "Ankara",
                         "Abcdefghijklmnopqrstuvwxyz0123",
                         "Orvel Wwwwwwwwwwwwwwwwwwwwwwww",
                         "",
                         "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
                         "\xDC\xDC\xDC\xDC\xDC\xDC"};
  const char* roads[] = {"E80",  "O-4(TEM)", "",    "E80;D100(TEM)",
                         "D750", "WWWWWWW",  "E90", "\xC7\xC7\xC7\xC7\xC7\xC7\xC7\xC7"};
  const int count = sizeof names / sizeof names[0];
  Results().stopTable = StopTable{};
  for (int i = 0; i < count; ++i) {
    std::strcpy(Results().stopTable.stops[i].name, names[i]);
    std::strcpy(Results().stopTable.stops[i].road, roads[i]);
  }
  Results().stopTable.stopCount = count;
  FitStopTexts(Results().stopTable, 0, count);
  const ScreenLayout& L = Ui().layout;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(names[i]);
    const StopRecord& s = Results().stopTable.stops[i];
    bool brand = std::strncmp(names[i], "Orvel", 5) == 0;
    EXPECT_EQ(s.logo, brand ? 1 : 0);
    size_t from = brand ? std::min<size_t>(6, std::strlen(names[i])) : 0;
    int room = L.panelX1 - L.panelX0 - (brand ? 16 : 4);
    ASSERT_GE(s.nameLength, from);
    ASSERT_LE(s.nameLength, std::strlen(names[i]));
    EXPECT_LE(TextPixelWidthN(names[i] + from, s.nameLength - from), room);
    if (s.nameLength < std::strlen(names[i])) {
      EXPECT_GT(TextPixelWidthN(names[i] + from, s.nameLength + 1 - from), room);
    }
    EXPECT_LE(TextPixelWidthN(roads[i], s.roadLength), 45);
    if (s.roadLength < std::strlen(roads[i])) {
      EXPECT_GT(TextPixelWidthN(roads[i], s.roadLength + 1u), 45);
    }
  }
  // Short brand names: nothing past the name is measured or shown.
  EXPECT_EQ(Results().stopTable.stops[0].nameLength, 5);
  EXPECT_EQ(Results().stopTable.stops[1].nameLength, 6);
  EXPECT_EQ(Results().stopTable.stops[2].nameLength, std::strlen(names[2]));
  EXPECT_LT(Results().stopTable.stops[5].nameLength, std::strlen(names[5]));
  ResetEverything();
}

// A road text ends before the time column: "Feribot E" must not run into "22:07", in the legs
// and in the totals from the start (F5 does not fit the texts again).
TEST(FitStopTexts, RoadTextsLeaveRoomForTheTimes) {
  Fixture country;
  BuildDemoCountry(&country);
  ASSERT_TRUE(StartDemoScreen(&country));
  const struct {
    const char* road;
    uint16_t time;  // 0.1 min
  } rows[] = {{"Feribot Eceabat-Canakkale", 13270},
              {"D200", 600},
              {"Feribot Wwwwwwwwww", 59990},
              {"E80;D100(TEM)", 20},
              {"", 0}};
  const int count = sizeof rows / sizeof rows[0];
  StopTable& table = Results().stopTable;
  table = StopTable{};
  for (int i = 0; i < count; ++i) {
    std::snprintf(table.stops[i].name, sizeof table.stops[i].name, "Stop%d", i);
    std::strcpy(table.stops[i].road, rows[i].road);
    table.stops[i].time = rows[i].time;
  }
  table.stopCount = count;
  FitStopTexts(table, 0, count);
  const ScreenLayout& L = Ui().layout;
  const int text = UiColour(UI_PANEL_TEXT);
  for (int totals = 0; totals < 2; ++totals) {
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(rows[i].road) + (totals ? " (totals)" : " (legs)"));
      const StopRecord& stop = table.stops[i];
      char time[16];
      FormatTime(time, sizeof time, stop.time);
      const int y = StopRowY(0), h = FontPixelHeight();
      SetColor(static_cast<int16_t>(UiColour(UI_PANEL)));
      DrawRectangle(GFX_FILL, L.panelX0, static_cast<int16_t>(y), L.panelX3, static_cast<int16_t>(y + L.lineHeight));
      SetColor(static_cast<int16_t>(text));
      DrawStopRow(stop, 0, true);  // the name and the road, no values
      // Nothing of the road where the time goes, nor in the pixel before it.
      EXPECT_EQ(CountColour(L.panelX2 - TextPixelWidth(time) - 1, y, L.panelX2, y + h + 1, text), 0) << time;
    }
    ToggleCumulative(table);
  }
  // Where the time is short the road keeps its 45 pixels.
  EXPECT_LE(TextPixelWidthN(rows[3].road, table.stops[3].roadLength), 45);
  EXPECT_GT(TextPixelWidthN(rows[3].road, table.stops[3].roadLength + 1u), 45);
  ResetEverything();
}

}  // namespace
