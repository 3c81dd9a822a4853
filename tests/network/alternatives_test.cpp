// Alternatives by penalised lengths: the penalty, the used-link list, the restore of every true
// length and the shared measures.
#include <gtest/gtest.h>

#include <vector>

#include "network/alternatives.h"
#include "network/route_search.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

struct PenaltyCase {
  uint16_t length;
  uint16_t percent;
  uint16_t penalised;
};

TEST(PenalisedLength, RoundsFromTheTrueLengthAndStaysInTheLengthField) {
  const PenaltyCase cases[] = {
      {1, 11, 1},       {10, 11, 11}, {100, 11, 111}, {922, 11, 1023},
      {923, 11, 1023},  // 1025 would wrap to 1 in the 10-bit field
      {1023, 11, 1023}, {0, 11, 0},   {100, 0, 100},  {500, 100, 1001},
  };
  for (const PenaltyCase& c : cases) {
    EXPECT_EQ(PenalisedLength(c.length, c.percent), c.penalised) << c.length << " +" << c.percent;
  }
}

// S to T over M: two ways from S to M (by a, 100, and by b, 105) and two from M to T (the
// direct road, 800, and by c, 900). The main route is S-a-M-T; with S-a, a-M and M-T penalised
// the way by b is cheaper; with S-b and b-M penalised too, the main route comes back. Were the
// direct road penalised twice (once for each route it lies on), the way by c would win instead.
class AlternativesTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    S = builder.AddNode(100, 1000);
    a = builder.AddNode(200, 1100);
    b = builder.AddNode(200, 900);
    M = builder.AddNode(300, 1000);
    c = builder.AddNode(400, 1200);
    T = builder.AddNode(500, 1000);
    Sa = builder.AddRoad(S, a, 1, 50);
    aM = builder.AddRoad(a, M, 1, 50);
    Sb = builder.AddRoad(S, b, 1, 52);
    bM = builder.AddRoad(b, M, 1, 53);
    MT = builder.AddRoad(M, T, 1, 800);
    Mc = builder.AddRoad(M, c, 1, 450);
    cT = builder.AddRoad(c, T, 1, 450);
    // The longest link of the class sets its multiplier; at 1023 no penalised length saturates.
    uint32_t far1 = builder.AddNode(30000, 30000), far2 = builder.AddNode(30100, 30000);
    builder.AddRoad(far1, far2, 1, 1023);
    Write(builder);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
    workspace.alternatives().Clear();
    for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l)
      trueLengths.push_back(workspace.network().LinkLength(l));
  }
  void TearDown() override {
    if (workspace.Holds()) workspace.alternatives().Clear();
    NetworkTest::TearDown();
  }

  void ExpectTrueLengths() {
    for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l) {
      EXPECT_EQ(workspace.network().LinkLength(l), trueLengths[l]) << "link " << l;
    }
  }

  std::vector<LinkIndex> Links(const LinkIndex* route) {
    std::vector<LinkIndex> links;
    for (size_t i = 0; route != nullptr && route[i] != NOROAD; ++i) links.push_back(route[i]);
    return links;
  }

  std::vector<LinkIndex> Forward(std::initializer_list<uint32_t> roads) {
    std::vector<LinkIndex> links;
    for (uint32_t r : roads) links.push_back(builder.ForwardLink(r));
    return links;
  }

  uint16_t Minutes(std::initializer_list<uint16_t> lengths) {
    float t = 0;
    for (uint16_t len : lengths)
      t = static_cast<float>(t + static_cast<double>(len) / workspace.network().ClassSpeed(1) * 6.0);
    return static_cast<uint16_t>(t);
  }

  NetworkBuilder builder;
  uint32_t S, a, b, M, c, T;
  uint32_t Sa, aM, Sb, bM, MT, Mc, cT;
  std::vector<uint16_t> trueLengths;
};

TEST_F(AlternativesTest, FirstAlternativeAvoidsThePenalisedWayAndCountsWhatItShares) {
  RouteLinks main = Route(builder.FileNode(S), builder.FileNode(T));
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(Links(main), Forward({Sa, aM, MT}));
  FreeRoute(main);

  uint16_t minutes = 1, distance = 1, sharedMinutes = 1, sharedDistance = 1;
  LinkIndex* alt = workspace.alternatives().Next(builder.FileNode(S), builder.FileNode(T), 11, &minutes, &distance,
                                                 &sharedMinutes, &sharedDistance);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(Links(alt), Forward({Sb, bM, MT}));
  EXPECT_EQ(distance, 52 + 53 + 800);
  EXPECT_EQ(sharedDistance, 800);  // exactly its links on the main route
  EXPECT_EQ(minutes, Minutes({52, 53, 800}));
  EXPECT_EQ(sharedMinutes, Minutes({800}));

  // The list holds the main route, each link once, with its true length.
  ASSERT_EQ(workspace.alternatives().UsedLinks().size(), 3);
  const std::vector<LinkIndex> mainLinks = Forward({Sa, aM, MT});
  const uint16_t mainLengths[] = {50, 50, 800};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(workspace.alternatives().UsedLinks().data()[i].link, mainLinks[i]);
    EXPECT_EQ(workspace.alternatives().UsedLinks().data()[i].length, mainLengths[i]);
  }
  ExpectTrueLengths();
  EXPECT_EQ(workspace.search().Origin(), NONODE);
}

TEST_F(AlternativesTest, PenaltiesDoNotCompoundAndTheMainRouteAgainEndsTheSeries) {
  RouteLinks main = Route(builder.FileNode(S), builder.FileNode(T));
  ASSERT_NE(main, nullptr);
  FreeRoute(main);
  uint16_t minutes, distance, sharedMinutes, sharedDistance;
  ASSERT_NE(workspace.alternatives().Next(builder.FileNode(S), builder.FileNode(T), 11, &minutes, &distance,
                                          &sharedMinutes, &sharedDistance),
            nullptr);
  // The direct road lies on both earlier routes but is penalised once: the main route wins again,
  // which brings no new link, so nothing is returned and the list is emptied.
  EXPECT_EQ(workspace.alternatives().Next(builder.FileNode(S), builder.FileNode(T), 11, &minutes, &distance,
                                          &sharedMinutes, &sharedDistance),
            nullptr);
  EXPECT_EQ(distance, 50 + 50 + 800);
  EXPECT_EQ(sharedDistance, distance);
  EXPECT_EQ(workspace.alternatives().UsedLinks().size(), 0);
  ExpectTrueLengths();
  EXPECT_EQ(workspace.search().Origin(), NONODE);
}

TEST_F(AlternativesTest, NoMemoryGivesNothingAndRestoresEveryLength) {
  RouteLinks main = Route(builder.FileNode(S), builder.FileNode(T));
  ASSERT_NE(main, nullptr);
  FreeRoute(main);
  // Each of the first three allocations of a call (the re-read route, the grown list, the new
  // route) failing in turn.
  for (long failAt = 1; failAt <= 3; ++failAt) {
    workspace.alternatives().Clear();
    // A series of alternatives starts right after the main route's search: the labels of an
    // earlier iteration's penalised search give no route.
    main = Route(builder.FileNode(S), builder.FileNode(T));
    ASSERT_NE(main, nullptr);
    FreeRoute(main);
    TableAllocFailAt(failAt, false);
    uint16_t minutes, distance, sharedMinutes, sharedDistance;
    EXPECT_EQ(workspace.alternatives().Next(builder.FileNode(S), builder.FileNode(T), 11, &minutes, &distance,
                                            &sharedMinutes, &sharedDistance),
              nullptr)
        << failAt;
    TableAllocFailAt(0, false);
    ExpectTrueLengths();
    // The list holds the main route only once it could grow.
    EXPECT_EQ(workspace.alternatives().UsedLinks().size(), failAt <= 2 ? 0 : 3) << failAt;
    // The main route's labels are untouched until the list has grown, so the next call succeeds
    // where the failure came before the penalised search.
    if (failAt <= 2) {
      EXPECT_NE(workspace.alternatives().Next(builder.FileNode(S), builder.FileNode(T), 11, &minutes, &distance,
                                              &sharedMinutes, &sharedDistance),
                nullptr)
          << failAt;
    }
  }
}

using ParallelRoads = NetworkTest;

// Two parallel roads between A and B, of 10.0 and 10.5 km (and a one-way road beside them, so
// that each node's links to the other are not all partners of one another). Every penalty must
// land on the road it is meant for in both directions and be taken back from exactly there.
TEST_F(ParallelRoads, AlternativesPenaliseAndRestoreEachRoadInBothDirections) {
  NetworkBuilder builder;
  uint32_t A = builder.AddNode(100, 100), B = builder.AddNode(200, 100);
  uint32_t shorter = builder.AddRoad(A, B, 1, 100);
  uint32_t longer = builder.AddRoad(A, B, 1, 105);
  builder.AddRoad(B, A, 1, 300, true);
  uint32_t far1 = builder.AddNode(30000, 30000), far2 = builder.AddNode(30100, 30000);
  builder.AddRoad(far1, far2, 1, 1023);
  Write(builder);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
  workspace.alternatives().Clear();
  std::vector<uint16_t> fileLengths;
  for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l)
    fileLengths.push_back(workspace.network().LinkLength(l));

  const NodeIndex a = builder.FileNode(A), b = builder.FileNode(B);
  RouteLinks main = Route(a, b);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main[0], builder.ForwardLink(shorter));
  FreeRoute(main);
  uint16_t minutes = 0, distance = 0;
  LinkIndex* alt = workspace.alternatives().Next(a, b, 11, &minutes, &distance, nullptr, nullptr);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt[0], builder.ForwardLink(longer));
  EXPECT_EQ(distance, 105);
  // Both roads penalised once: the shorter one wins again and brings nothing new.
  EXPECT_EQ(workspace.alternatives().Next(a, b, 11, &minutes, &distance, nullptr, nullptr), nullptr);
  EXPECT_EQ(distance, 100);
  workspace.alternatives().Clear();

  for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l)
    EXPECT_EQ(workspace.network().LinkLength(l), fileLengths[l]) << "link " << l;
  RouteLinks back = Route(b, a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], builder.BackwardLink(shorter));
  EXPECT_EQ(back[1], NOROAD);
  FreeRoute(back);
  workspace.alternatives().Clear();
}

}  // namespace
