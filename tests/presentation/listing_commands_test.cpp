// The planner's listing of its routes, as F7 prints it and F8 writes it: the summary from the
// result's route slots, the unit of the start-up options, the result screen's own stop table left
// alone; and the placement of the brand stations' dots beside the stops, whatever the main map shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "map/map_view.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "presentation/stop_table.h"
#include "screen/screen_layout.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"
#include "tests/presentation/fixture.h"
#include "tests/itinerary/stop_entries.h"
#include "tests/presentation/golden_text.h"

using namespace tarvik;

namespace {

class ResultListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    result = RouteResult{};
    result.slotLimit = 3;
  }

  void AddStop(const char* name, const char* road, uint16_t time, uint16_t distance) {
    test::AddStop(Results().stopTable, name, road, time, distance);
  }

  // Three stops, 1:12 and 48.2 km, then 1:00 and 100.0 km; the whole route in slot 0.
  void ThreeStopRoute() {
    AddStop("Ankara", "D200", 723, 482);
    AddStop("Polatl\xFD", "E90", 600, 1000);
    AddStop("Sivrihisar", "", 0, 0);
    result.slots[0].time = 1323;
    result.slots[0].distance = 1482;
  }

  std::string Listing(int k = 0) {
    std::string text;
    EXPECT_EQ(WriteRouteListing(StringSink(&text), &result, k, Results().stopTable, Results().stopTable.stopCount), 0);
    return text;
  }

  RouteResult result;
  LinkIndex someRoute[2] = {0, NOROAD};

  UiState ui_;
  UiStateScope uiScope_{ui_};
  ResultState results_;
  ResultStateScope resultsScope_{results_};
};

TEST_F(ResultListingTest, TheSummaryListsTheSlotsRoutesInTheOptionsUnit) {
  ThreeStopRoute();
  Ui().options.distanceFactor = MILES_FACTOR;
  ExpectGoldenText(Listing(), "listing_miles.txt");
  Ui().options.distanceFactor = 1.0f;
  result.slots[1] = RouteSlot{someRoute, {}, 1400, 1530};
  result.slots[2] = RouteSlot{someRoute, {}, 1510, 1611};
  ExpectGoldenText(Listing(2), "listing_alternative.txt");
  // Without a first alternative there is no summary.
  result.slots[1] = RouteSlot{};
  EXPECT_EQ(Listing().find(" : "), std::string::npos);
}

TEST(ShownDistanceUnit, MilesUnlessTheFactorIsOne) {
  UiState ui;
  UiStateScope uiScope(ui);
  Ui().options = StartupOptions{};
  EXPECT_EQ(ShownDistanceUnit(), DistanceUnit::Kilometres);
  EXPECT_STREQ(DistanceUnitWord(ShownDistanceUnit()), "kilometer");
  Ui().options.distanceFactor = MILES_FACTOR;
  EXPECT_EQ(ShownDistanceUnit(), DistanceUnit::Miles);
  EXPECT_STREQ(DistanceUnitWord(ShownDistanceUnit()), "miles");
}

// A listing of a table of its own (as the route tool writes one) reads and restores that table: the
// toggle back to legs once worked on the result screen's table instead, so a cumulative table of
// its own was listed with totals in the leg columns and the screen's table was left toggled.
TEST_F(ResultListingTest, CumulativeTableOfItsOwnListsAsLegsAndLeavesTheScreensTableAlone) {
  ThreeStopRoute();
  const std::string legs = Listing();
  StopTable own = Results().stopTable;
  ToggleCumulative(own);
  ASSERT_EQ(own.stops[1].time, 723);  // totals from the start
  // The screen's table holds another route, in legs.
  Results().stopTable = StopTable{};
  AddStop("Izmir", "E87", 50, 60);
  AddStop("Manisa", "", 0, 0);
  const StopTable screenBefore = Results().stopTable;
  const StopTable ownBefore = own;

  std::string text;
  EXPECT_EQ(WriteRouteListing(StringSink(&text), &result, 0, own, own.stopCount), 0);
  EXPECT_EQ(text, legs);
  EXPECT_EQ(std::memcmp(&own, &ownBefore, sizeof own), 0);
  EXPECT_EQ(std::memcmp(&Results().stopTable, &screenBefore, sizeof Results().stopTable), 0);
}

TEST(StopDirection, FollowsTheLongerScreenAxis) {
  UiState ui;
  UiStateScope uiScope(ui);
  ResultState results;
  ResultStateScope resultsScope(results);
  Ui().layout = ScreenLayout{};
  Fixture fixture;
  uint32_t centre = fixture.Node(1000, 1000);
  uint32_t west = fixture.Node(800, 1050);
  uint32_t east = fixture.Node(1200, 950);
  uint32_t north = fixture.Node(1050, 1300);
  uint32_t south = fixture.Node(950, 700);
  uint32_t diagonal = fixture.Node(1100, 1100);
  fixture.Road(centre, west, 1, 1);
  ASSERT_TRUE(fixture.Load());
  MapView* view = MapViewCreate(fixture.Data().network, ScreenRect{0, 300, 300, 0}, WorldRect{0, 0, 2000, 2000}, 1, -1);
  ASSERT_NE(view, nullptr);
  struct Case {
    uint32_t to;
    uint8_t code;
  } cases[] = {{centre, 2}, {west, 1}, {east, 4}, {north, 2}, {south, 8}, {diagonal, 2}};
  // The same whatever window the main map shows (the previous route's): the whole area, a tiny
  // window elsewhere (which put both nodes on one clipped point), a window stretched across.
  const WorldRect windows[] = {{0, 0, 2000, 2000}, {5000, 5000, 5001, 5001}, {900, 990, 1100, 1010}};
  for (int withMap = 0; withMap <= 3; ++withMap) {
    if (withMap > 0) SetWindow(view->transform, windows[withMap - 1]);
    Ui().layout.mainView = withMap > 0 ? view : nullptr;
    for (const Case& c : cases) {
      EXPECT_EQ(StopDirection(fixture.Data().network, fixture.FileNode(centre), fixture.FileNode(c.to)), c.code)
          << c.to << (withMap > 0 ? " on the map, window " + std::to_string(withMap) : " without a map");
    }
  }
  Ui().layout.mainView = nullptr;
  MapViewDestroy(view);
}

}  // namespace
