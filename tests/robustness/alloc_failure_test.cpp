// Allocation-failure injection: each operation that takes tables from TableAlloc is run with the
// n-th allocation failing, for n = 1, 2, ... until it succeeds, once with a single failure and once
// with every allocation failing from the n-th on. Each failed run must give the operation's failure
// value, give back everything it obtained, and leave what was loaded before untouched.
#include <cstring>

#include "map/map_view.h"
#include "names/name_table.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "presentation/stop_table.h"
#include "robust_fixture.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

constexpr long MAX_STEPS = 5000;  // a guard: every operation here succeeds long before

struct Mode {
  const char* name;
  bool fromThenOn;
};
const Mode MODES[] = {{"once", false}, {"from then on", true}};

using AllocFailureTest = RobustTest;

TEST_F(AllocFailureTest, LoadNetworkAllPartsFailsCleanlyAtEveryAllocation) {
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    // The links part is in memory before; it must survive every failed attempt as it was.
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
    const std::vector<uint16_t> links = LinkWords();
    const long withLinks = TableLiveCount();
    long n = 1;
    for (; n < MAX_STEPS; ++n) {
      TableAllocFailAt(n, mode.fromThenOn);
      const int r = PartsOrFailure(LoadNetwork(workspace.network(), NET_ALL_PARTS));
      TableAllocReset();
      if (r != -1) break;
      ASSERT_TRUE(workspace.network().HasParts(NET_LINKS)) << "n = " << n;
      ASSERT_EQ(LinkWords(), links) << "n = " << n;
      // What the failing call did load stays (loaded in order); dropping it must give all back.
      ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), NET_LINKS | (workspace.network().loadedParts & ~NET_LINKS))
          << "n = " << n;
      ASSERT_EQ(TableLiveCount(), withLinks) << "n = " << n;
    }
    EXPECT_GT(n, 3) << "the load made too few allocations for the sweep to mean anything";
    EXPECT_TRUE(workspace.network().HasParts(NET_ALL_PARTS));
    EXPECT_NE(workspace.names().FindPlaceNode("Bolu"), NONODE);
    workspace.network().paramsWriteBack = false;
    LoadNetwork(workspace.network(), 0);
    workspace.network().paramsWriteBack = true;
    EXPECT_EQ(TableLiveCount(), baseline);
  }
}

TEST_F(AllocFailureTest, NameTableOpenFailsCleanlyAtEveryAllocation) {
  const std::string path = Path("ndname.ra");
  NameTable* reference = NameTableOpen(path.c_str());
  ASSERT_NE(reference, nullptr);
  const long withReference = TableLiveCount();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    long n = 1;
    NameTable* t = nullptr;
    for (; n < MAX_STEPS; ++n) {
      TableAllocFailAt(n, mode.fromThenOn);
      t = NameTableOpen(path.c_str());
      TableAllocReset();
      if (t) break;
      ASSERT_EQ(TableLiveCount(), withReference) << "n = " << n;
      // The table opened before still reads.
      ASSERT_STREQ(NameTableNameAt(reference, 0), "Ankara") << "n = " << n;
    }
    EXPECT_GE(n, 10);  // the record, the path and nine buffers
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(NameTableCount(t), NameTableCount(reference));
    EXPECT_TRUE(NameTableClose(t));
  }
  EXPECT_TRUE(NameTableClose(reference));
}

TEST_F(AllocFailureTest, MapViewCreateFailsCleanlyAtEveryAllocation) {
  const ScreenRect viewport{10, 400, 300, 20};
  const WorldRect window{0, 0, 5000, 4000};
  const RoadNetwork unloaded{std::string(".")};
  MapView* kept = MapViewCreate(unloaded, viewport, window, 1, -1);
  ASSERT_NE(kept, nullptr);
  const WorldRect keptWindow = GetWindow(kept->transform);
  const long withKept = TableLiveCount();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    MapView* v = nullptr;
    long n = 1;
    for (; n < MAX_STEPS; ++n) {
      TableAllocFailAt(n, mode.fromThenOn);
      v = MapViewCreate(unloaded, viewport, window, 1, -1);
      TableAllocReset();
      if (v) break;
      ASSERT_EQ(TableLiveCount(), withKept) << "n = " << n;
    }
    EXPECT_GE(n, 2);  // the view and its transform
    ASSERT_NE(v, nullptr);
    MapViewDestroy(v);
  }
  const WorldRect after = GetWindow(kept->transform);
  EXPECT_EQ(std::memcmp(&after, &keptWindow, sizeof after), 0);
  MapViewDestroy(kept);
}

// Each attempt starts from a freshly loaded routing part, so that the search has to obtain its
// queue blocks and the route array again.
class RouteAllocTest : public RobustTest {
 protected:
  void SetUp() override {
    RobustTest::SetUp();
    workspace.network().paramsWriteBack = false;
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
    start = Node(0, 0);
    dest = Node(GRID_W - 1, GRID_H - 1);
  }
  void TearDown() override {
    workspace.network().paramsWriteBack = true;
    RobustTest::TearDown();
  }
  void FreshRouting() {
    workspace.alternatives().Clear();
    ASSERT_TRUE(LoadNetwork(workspace.network(), NET_ALL_PARTS & ~NET_ROUTING));
    ASSERT_TRUE(LoadNetwork(workspace.network(), NET_ALL_PARTS));
  }
  long LiveWithoutRouting() {
    workspace.alternatives().Clear();
    LoadNetwork(workspace.network(), NET_ALL_PARTS & ~NET_ROUTING);
    return TableLiveCount();
  }
  NodeIndex start = NONODE, dest = NONODE;
};

TEST_F(RouteAllocTest, ComputeRouteReportsNoMemoryAndRecovers) {
  RouteLinks reference = ComputeReportedRoute(*workspace, start, dest);
  ASSERT_NE(reference, nullptr);
  const std::vector<LinkIndex> expected = RouteVector(reference);
  FreeRoute(reference);
  const long idle = LiveWithoutRouting();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    long n = 1;
    for (; n < MAX_STEPS; ++n) {
      FreshRouting();
      CapturedReports().clear();
      TableAllocFailAt(n, mode.fromThenOn);
      RouteLinks r = ComputeReportedRoute(*workspace, start, dest);
      TableAllocReset();
      if (r) {
        EXPECT_EQ(RouteVector(r), expected);
        FreeRoute(r);
        break;
      }
      ASSERT_EQ(CapturedReports().size(), 1u) << "n = " << n;
      EXPECT_EQ(CapturedReports()[0].level, Severity::NoMemory);
      const std::string format = MESSAGES[MSG_NO_MEMORY];
      EXPECT_EQ(CapturedReports()[0].text.substr(0, format.find('%')), format.substr(0, format.find('%')));
      // The search state is sound: the same query without failures finds the same route.
      RouteLinks again = ComputeReportedRoute(*workspace, start, dest);
      ASSERT_NE(again, nullptr) << "n = " << n;
      EXPECT_EQ(RouteVector(again), expected) << "n = " << n;
      FreeRoute(again);
      ASSERT_EQ(LiveWithoutRouting(), idle) << "n = " << n;
      FreshRouting();
    }
    EXPECT_GE(n, 2);
  }
}

TEST_F(RouteAllocTest, ComputeAlternativeFailsWithLengthsRestored) {
  RouteLinks main = ComputeReportedRoute(*workspace, start, dest);
  ASSERT_NE(main, nullptr);
  const std::vector<uint16_t> trueLinks = LinkWords();
  uint16_t minutes = 0, distance = 0, sharedMinutes = 0, sharedDistance = 0;
  LinkIndex* alt = workspace.alternatives().Next(start, dest, 30, &minutes, &distance, &sharedMinutes, &sharedDistance);
  ASSERT_NE(alt, nullptr) << "the grid must offer an alternative";
  const std::vector<LinkIndex> expected = RouteVector(alt);
  FreeRoute(main);
  const long idle = LiveWithoutRouting();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    long n = 1;
    for (; n < MAX_STEPS; ++n) {
      FreshRouting();
      RouteLinks m = ComputeReportedRoute(*workspace, start, dest);
      ASSERT_NE(m, nullptr);
      TableAllocFailAt(n, mode.fromThenOn);
      LinkIndex* a =
          workspace.alternatives().Next(start, dest, 30, &minutes, &distance, &sharedMinutes, &sharedDistance);
      TableAllocReset();
      FreeRoute(m);
      ASSERT_EQ(LinkWords(), trueLinks) << "a link kept its penalised length, n = " << n;
      if (a) {
        EXPECT_EQ(RouteVector(a), expected);
        break;
      }
      ASSERT_EQ(LiveWithoutRouting(), idle) << "n = " << n;
    }
    EXPECT_GE(n, 2);
    workspace.alternatives().Clear();
  }
}

TEST_F(RouteAllocTest, BuildLogoListWithoutMemoryLeavesTheSlotEmpty) {
  // Ankara (0,0) to Bolu (3,0) passes the brand station at (2,0).
  RouteSlot slot{};
  slot.links = ComputeReportedRoute(*workspace, start, Node(GRID_W - 1, 0));
  ASSERT_NE(slot.links, nullptr);
  const uint16_t stops =
      BuildStops(*workspace, Results().stopTable, start, Node(GRID_W - 1, 0), slot.links, StopOptions{true, false});
  ASSERT_GT(stops, 0);
  FitStopTexts(Results().stopTable, 0, stops);  // sets the brand flags
  const long before = TableLiveCount();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    TableAllocFailAt(1, mode.fromThenOn);
    BuildLogoList(workspace.network(), Results().stopTable, &slot);
    TableAllocReset();
    EXPECT_EQ(slot.logos.logoCount, 0);
    EXPECT_EQ(slot.logos.entries, nullptr);
    EXPECT_EQ(TableLiveCount(), before);
  }
  BuildLogoList(workspace.network(), Results().stopTable, &slot);
  ASSERT_EQ(slot.logos.logoCount, 1);
  EXPECT_EQ(slot.logos.entries[0].node, Node(2, 0));
  ReleaseLogoList(&slot);
  FreeRoute(slot.links);
}

}  // namespace
