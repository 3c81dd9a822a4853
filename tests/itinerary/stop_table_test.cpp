// The stop table: which nodes of a route become stops, their names and roads, legs and totals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "itinerary/stop_table.h"
#include "network/road_network.h"
#include "tests/presentation/fixture.h"

using namespace tarvik;

namespace {

struct TokenCase {
  const char* text;
  bool found;
  const char* token;
};

TEST(RoadDesignation, IsTheFirstTokenBeforeSemicolonBracketOrComma) {
  // Leading separators are skipped (";D100" gives "D100"), and text made only of separators counts
  // as having no token. A space is no separator, so "E80 (TEM)" keeps its trailing space and
  // differs from "E80".
  const TokenCase cases[] = {
      {"E80;D100", true, "E80"}, {"E80(TEM)", true, "E80"}, {"E80 (TEM)", true, "E80 "}, {"O-4(TEM)", true, "O-4"},
      {"D750", true, "D750"},    {"E90,D200", true, "E90"}, {";D100", true, "D100"},     {"", false, ""},
      {";(,", false, ""},        {nullptr, false, ""},
  };
  for (const TokenCase& c : cases) {
    // The buffer is left unset on purpose of the check below: out must hold a terminated, empty
    // string even when the result is false, as for a null text.
    char out[STOP_TEXT_SIZE];
    EXPECT_EQ(RoadDesignation(c.text, out), c.found) << (c.text ? c.text : "(null)");
    EXPECT_STREQ(out, c.token) << (c.text ? c.text : "(null)");
  }
}

TEST(FirstToken, CutsToThirtyBytes) {
  char out[STOP_TEXT_SIZE];
  // Exactly 30 bytes must come through whole; the 34 bytes further down lose their last four.
  std::string thirty(30, 'a');
  ASSERT_TRUE(FirstToken(thirty.c_str(), "~+*", out));
  EXPECT_EQ(std::string(out), thirty);
  std::string longer = std::string(30, 'b') + "cdef";
  ASSERT_TRUE(FirstToken(longer.c_str(), "~+*", out));
  EXPECT_EQ(std::string(out), std::string(30, 'b'));
}

// A straight road of four nodes west to east; each case names the places and the three roads.
struct ChainCase {
  const char* what;
  // A null entry makes a node without a name. A leading '+' marks a minor place, and '~' or '*'
  // ends the part of the name that is shown.
  const char* places[4];
  const char* roads[3];
  // Lets minor places become stops even where the road does not change.
  bool longDescription;
  // Makes stops only at road changes and at the two ends, with the designation in the name field
  // and the road field empty.
  bool roadsOnly;
  std::vector<std::string> names;  // of the stops, in order
  std::vector<std::string> stopRoads;
  std::vector<int> stopNodes;  // chain positions
};

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {}

  // Loads the chain and builds its stops from node 0 to node 3.
  uint16_t Build(const ChainCase& c) {
    // One fixture serves every case of a test, so the previous chain has to go first: the
    // positions 0 to 3 used below must mean the nodes of this case.
    fixture.Unload();
    fixture.nodes.clear();
    fixture.roads.clear();
    for (int i = 0; i < 4; ++i) {
      fixture.Node(static_cast<uint16_t>(1000 + 1000 * i), 500, c.places[i] ? c.places[i] : "");
    }
    for (int i = 0; i < 3; ++i) {
      fixture.Road(i, i + 1, LENGTH_CLASS[i], LENGTHS[i], c.roads[i] ? c.roads[i] : "");
    }
    // A failed load returns 0, which no caller expects as its number of stops, so the count check
    // that follows each Build reports it.
    if (!fixture.Load()) return 0;
    route = fixture.Route({0, 1, 2});
    // The route is passed as a bare pointer without a length, so its links must lead from the
    // first node given to the second.
    return BuildStops(fixture.Data(), table, fixture.FileNode(0), fixture.FileNode(3), route.data(),
                      StopOptions{c.longDescription, c.roadsOnly});
  }

  // The lengths and classes all differ, so a leg that takes in a wrong link gets a wrong sum:
  // links 1 and 2 give 423, links 0 and 1 give 465.
  static constexpr uint16_t LENGTHS[3] = {120, 345, 78};
  static constexpr uint16_t LENGTH_CLASS[3] = {1, 2, 3};
  Fixture fixture;
  std::vector<LinkIndex> route;
  StopTable table{};
};

TEST_F(ChainTest, StopsFollowPlacesAndRoadChanges) {
  // Roads are compared by their first designation, so "E80;D100", "E80(TEM)" and "E80" are one
  // road and only the two ends become stops. A stop carries the road that leaves it, and the
  // destination carries none, except with roadsOnly, where it repeats the last designation in its
  // name field.
  const ChainCase cases[] = {
      {"one designation throughout",
       {"Ankara", nullptr, nullptr, "Bolu"},
       {"E80;D100", "E80(TEM)", "E80"},
       false,
       false,
       {"Ankara", "Bolu"},
       {"E80", ""},
       {0, 3}},
      {"a designation followed by a space is another road",
       {"Ankara", nullptr, nullptr, "Bolu"},
       {"E80;D100", "E80 (TEM)", "E80 (TEM)"},
       false,
       false,
       {"Ankara", "", "Bolu"},
       {"E80", "E80 ", ""},
       {0, 1, 3}},
      {"a named place on the same road",
       {"Ankara", "Polatli", nullptr, "Bolu"},
       {"D200", "D200", "D200"},
       false,
       false,
       {"Ankara", "Polatli", "Bolu"},
       {"D200", "D200", ""},
       {0, 1, 3}},
      {"a minor place in the short description",
       {"Ankara", "+Kucuk", nullptr, "Bolu"},
       {"D200", "D200", "D200"},
       false,
       false,
       {"Ankara", "Bolu"},
       {"D200", ""},
       {0, 3}},
      {"a minor place in the long description",
       {"Ankara", "+Kucuk", nullptr, "Bolu"},
       {"D200", "D200", "D200"},
       true,
       false,
       {"Ankara", "Kucuk", "Bolu"},
       {"D200", "D200", ""},
       {0, 1, 3}},
      {"a minor place where the road changes",
       {"Ankara", "+Kucuk", nullptr, "Bolu"},
       {"D200", "D750", "D750"},
       false,
       false,
       {"Ankara", "Kucuk", "Bolu"},
       {"D200", "D750", ""},
       {0, 1, 3}},
      {"unnamed links are one road",
       {"Ankara", nullptr, nullptr, "Bolu"},
       {nullptr, nullptr, "D100"},
       false,
       false,
       {"Ankara", "", "Bolu"},
       {"", "D100", ""},
       {0, 2, 3}},
      {"start and destination without names",
       {nullptr, nullptr, nullptr, nullptr},
       {"D100", "D100", "D100"},
       false,
       false,
       {"", ""},
       {"D100", ""},
       {0, 3}},
      {"the province after a tilde is cut off",
       {"Yenice~Canakkale", nullptr, "Can*Merkez", "Bolu"},
       {"D100", "D100", "D100"},
       false,
       false,
       {"Yenice", "Can", "Bolu"},
       {"D100", "D100", ""},
       {0, 2, 3}},
      {"road changes only, designation in the name column",
       {"Ankara", "Polatli", nullptr, "Bolu"},
       {"E80;D100", "E80", "D750(X)"},
       false,
       true,
       {"E80", "D750", "D750"},
       {"", "", ""},
       {0, 2, 3}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t n = Build(c);
    // The loop below indexes the expected lists by n, so a wrong count has to end the test here.
    ASSERT_EQ(n, c.names.size());
    ASSERT_EQ(table.stopCount, n);
    for (uint16_t i = 0; i < n; ++i) {
      const StopRecord& stop = table.stops[i];
      EXPECT_EQ(std::string(stop.name), c.names[i]) << i;
      EXPECT_EQ(std::string(stop.road), c.stopRoads[i]) << i;
      EXPECT_EQ(stop.node, fixture.FileNode(c.stopNodes[i])) << i;
      // The next node is the one after the stop along the chain; the last stop's is its own.
      NodeIndex next = i + 1 < n ? fixture.FileNode(c.stopNodes[i] + 1) : stop.node;
      // With stops at positions 0 and 3, stop 0 must point to the node at position 1, not to the
      // next stop. This tells the direction in which the route leaves the stop.
      EXPECT_EQ(stop.nextNode, next) << i;
    }
  }
}

TEST_F(ChainTest, LegsCoverTheLinksToTheNextStop) {
  ChainCase c{"", {"Ankara", "Polatli", nullptr, "Bolu"}, {"D200", "D200", "D200"}, false, false, {}, {}, {}};
  ASSERT_EQ(Build(c), 3);
  // Tenths of a kilometre divided by km/h give tenths of an hour, and times 60 tenths of a minute:
  // at 60 km/h, 120 (12 km) gives 2 and then 120, which is 12 minutes.
  auto tenths = [this](uint16_t length, uint16_t roadClass) {
    return static_cast<double>(length) / fixture.Data().network.ClassSpeed(roadClass);
  };
  const StopRecord* s = table.stops;
  EXPECT_EQ(s[0].distance, LENGTHS[0]);
  EXPECT_EQ(s[0].time, static_cast<uint16_t>(tenths(LENGTHS[0], 1) * 60));
  EXPECT_EQ(s[1].distance, LENGTHS[1] + LENGTHS[2]);
  // Both links are added as fractions and cut to a whole number once. Cutting each link by itself
  // could lose one more tenth.
  EXPECT_EQ(s[1].time, static_cast<uint16_t>((tenths(LENGTHS[1], 2) + tenths(LENGTHS[2], 3)) * 60));
  EXPECT_EQ(s[2].distance, 0);
  EXPECT_EQ(s[2].time, 0);
}

TEST_F(ChainTest, CumulativeRunsUpAndBack) {
  ChainCase c{"", {"Ankara", "Polatli", "Sivrihisar", "Bolu"}, {"D200", "D200", "D200"}, false, false, {}, {}, {}};
  ASSERT_EQ(Build(c), 4);
  // A copy of the legs is needed because ToggleCumulative rewrites the table in place.
  StopTable legs = table;
  ToggleCumulative(table);
  EXPECT_EQ(table.cumulative, 1);
  uint16_t time = 0, distance = 0;
  for (int i = 0; i < 4; ++i) {
    // Each stop is checked before its own leg is added, since a total covers the way up to the
    // stop: the distances are 0, 120, 465 and 543.
    EXPECT_EQ(table.stops[i].time, time) << i;
    EXPECT_EQ(table.stops[i].distance, distance) << i;
    time = static_cast<uint16_t>(time + legs.stops[i].time);
    distance = static_cast<uint16_t>(distance + legs.stops[i].distance);
  }
  EXPECT_EQ(table.stops[3].distance, LENGTHS[0] + LENGTHS[1] + LENGTHS[2]);
  ToggleCumulative(table);
  EXPECT_EQ(table.cumulative, 0);
  // Going back, a leg is the next stop's total less its own, such as 465 - 120 = 345. The last
  // stop has no next one, so the loop ends before it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.stops[i].time, legs.stops[i].time) << i;
    EXPECT_EQ(table.stops[i].distance, legs.stops[i].distance) << i;
  }
  // The last stop keeps the route total: its leg values are never shown.
  EXPECT_EQ(table.stops[3].distance, LENGTHS[0] + LENGTHS[1] + LENGTHS[2]);
}

TEST(ToggleCumulative, SumsAndDifferencesWrapIn16Bits) {
  StopTable table{};
  table.stopCount = 3;
  // The sum 70000 wraps to 4464. The way back wraps too, 4464 - 60000 giving 10000 again, so no
  // leg is lost although the total shown is too small.
  table.stops[0].distance = 60000;
  table.stops[1].distance = 10000;
  ToggleCumulative(table);
  EXPECT_EQ(table.stops[2].distance, static_cast<uint16_t>(70000));
  ToggleCumulative(table);
  EXPECT_EQ(table.stops[0].distance, 60000);
  EXPECT_EQ(table.stops[1].distance, 10000);
}

TEST(BuildStops, StopsAtTheHundredAndFortyNinthStop) {
  StopTable table{};
  Fixture fixture;
  // Every node has a name and would be a stop, so 160 nodes exceed the table's limit of 149 and
  // the chain has to be cut.
  const int nodes = 160;
  std::vector<uint32_t> roads;
  for (int i = 0; i < nodes; ++i) {
    fixture.Node(static_cast<uint16_t>(100 + 10 * i), 100, "P" + std::to_string(i));
  }
  for (int i = 0; i + 1 < nodes; ++i) roads.push_back(fixture.Road(i, i + 1, 1, 10, "D100"));
  ASSERT_TRUE(fixture.Load());
  std::vector<LinkIndex> route = fixture.Route(roads);
  uint16_t n =
      BuildStops(fixture.Data(), table, fixture.FileNode(0), fixture.FileNode(nodes - 1), route.data(), StopOptions{});
  ASSERT_EQ(n, MAX_STOPS);
  const StopRecord& last = table.stops[MAX_STOPS - 1];
  // Numbering starts at P0, so the 149th stop is P148. It is closed like a destination, with no
  // road, no leg and itself as next node, although the route goes on to P159.
  EXPECT_STREQ(last.name, "P148");
  EXPECT_STREQ(last.road, "");
  EXPECT_EQ(last.distance, 0);
  EXPECT_EQ(last.time, 0);
  EXPECT_EQ(last.nextNode, last.node);
  EXPECT_EQ(table.stops[MAX_STOPS - 2].distance, 10);
}

TEST(BuildStopsDeathTest, ARouteEndingBeforeItsDestinationStopsTheProgram) {
  StopTable table{};
  Fixture fixture;
  fixture.Node(100, 100, "A");
  fixture.Node(200, 100, "B");
  fixture.Node(300, 100, "C");
  fixture.Road(0, 1, 1, 10, "D1");
  fixture.Road(1, 2, 1, 10, "D1");
  ASSERT_TRUE(fixture.Load());
  // The only link ends at B while the destination asked for is C. BuildStops then looks for a
  // further link, and its check against NOROAD must end the process; EXPECT_DEATH runs the call in
  // a child process, so the other tests go on.
  std::vector<LinkIndex> shortRoute = fixture.Route({0});
  EXPECT_DEATH(
      BuildStops(fixture.Data(), table, fixture.FileNode(0), fixture.FileNode(2), shortRoute.data(), StopOptions{}),
      "r != NOROAD.*stop_table");
}

}  // namespace
