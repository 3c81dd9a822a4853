// Alternatives by penalised lengths: the penalty, the used-link list, the restore of every true
// length, the shared measures, and the acceptance test of the result screen.
#include <gtest/gtest.h>

#include <vector>

#include "network/alternatives.h"
#include "network/route_search.h"
#include "platform/table_alloc.h"
#include "presentation/result_screen.h"
#include "tests/presentation/fixture.h"
#include "presentation/route_query.h"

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

struct AcceptanceCase {
  uint16_t distance;
  uint16_t shared;
  bool accepted;
};

TEST(AlternativeAccepted, NeedsMoreThanFiveKmAndATenthOnNewRoads) {
  const AcceptanceCase cases[] = {
      {905, 800, true},  {1000, 900, false},  // exactly a tenth new
      {1000, 899, true}, {600, 550, false},   // exactly 5 km new
      {600, 545, false},                      // more than 5 km, less than a tenth
      {600, 539, true},  {40, 30, true},      // below 5 km the first difference wraps: only the tenth counts
      {40, 36, false},   {0, 0, false},      {65535, 0, true},
  };
  for (const AcceptanceCase& c : cases) {
    EXPECT_EQ(AlternativeAccepted(c.distance, c.shared), c.accepted) << c.distance << " with " << c.shared << " shared";
  }
}

// S to T over M: two ways from S to M (by a, 100, and by b, 105) and two from M to T (the
// direct road, 800, and by c, 900). The main route is S-a-M-T; with S-a, a-M and M-T penalised
// the way by b is cheaper; with S-b and b-M penalised too, the main route comes back. Were the
// direct road penalised twice (once for each route it lies on), the way by c would win instead.
class AlternativesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    S = f.Node(100, 1000, "S");
    a = f.Node(200, 1100);
    b = f.Node(200, 900);
    M = f.Node(300, 1000, "M");
    c = f.Node(400, 1200);
    T = f.Node(500, 1000, "T");
    Sa = f.Road(S, a, 1, 50, "D1");
    aM = f.Road(a, M, 1, 50, "D1");
    Sb = f.Road(S, b, 1, 52, "D2");
    bM = f.Road(b, M, 1, 53, "D2");
    MT = f.Road(M, T, 1, 800, "D3");
    Mc = f.Road(M, c, 1, 450, "D4");
    cT = f.Road(c, T, 1, 450, "D4");
    // The longest link of the class sets its multiplier; at 1023 no penalised length saturates.
    uint32_t far1 = f.Node(30000, 30000), far2 = f.Node(30100, 30000);
    f.Road(far1, far2, 1, 1023);
    ASSERT_TRUE(f.Load());
    f.Data().alternatives.Clear();
    for (LinkIndex l = 0; l < f.Data().network.LinkCount(); ++l) trueLengths.push_back(f.Data().network.LinkLength(l));
  }
  void TearDown() override {
    f.Data().alternatives.Clear();
    TableAllocReset();
  }

  void ExpectTrueLengths() {
    for (LinkIndex l = 0; l < f.Data().network.LinkCount(); ++l) {
      EXPECT_EQ(f.Data().network.LinkLength(l), trueLengths[l]) << "link " << l;
    }
  }

  std::vector<LinkIndex> Links(const LinkIndex* route) {
    std::vector<LinkIndex> links;
    for (size_t i = 0; route != nullptr && route[i] != NOROAD; ++i) links.push_back(route[i]);
    return links;
  }

  std::vector<LinkIndex> Forward(std::initializer_list<uint32_t> roads) {
    std::vector<LinkIndex> links;
    for (uint32_t r : roads) links.push_back(f.ForwardLink(r));
    return links;
  }

  uint16_t Minutes(std::initializer_list<uint16_t> lengths) {
    float t = 0;
    for (uint16_t len : lengths)
      t = static_cast<float>(t + static_cast<double>(len) / f.Data().network.ClassSpeed(1) * 6.0);
    return static_cast<uint16_t>(t);
  }

  Fixture f;
  uint32_t S, a, b, M, c, T;
  uint32_t Sa, aM, Sb, bM, MT, Mc, cT;
  std::vector<uint16_t> trueLengths;
};

TEST_F(AlternativesTest, FirstAlternativeAvoidsThePenalisedWayAndCountsWhatItShares) {
  RouteLinks main = ComputeReportedRoute(f.Data(), f.FileNode(S), f.FileNode(T));
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(Links(main), Forward({Sa, aM, MT}));
  FreeRoute(main);

  uint16_t minutes = 1, distance = 1, sharedMinutes = 1, sharedDistance = 1;
  LinkIndex* alt = f.Data().alternatives.Next(f.FileNode(S), f.FileNode(T), 11, &minutes, &distance, &sharedMinutes,
                                              &sharedDistance);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(Links(alt), Forward({Sb, bM, MT}));
  EXPECT_EQ(distance, 52 + 53 + 800);
  EXPECT_EQ(sharedDistance, 800);  // exactly its links on the main route
  EXPECT_EQ(minutes, Minutes({52, 53, 800}));
  EXPECT_EQ(sharedMinutes, Minutes({800}));

  // The list holds the main route, each link once, with its true length.
  ASSERT_EQ(f.Data().alternatives.UsedLinks().size(), 3);
  const std::vector<LinkIndex> mainLinks = Forward({Sa, aM, MT});
  const uint16_t mainLengths[] = {50, 50, 800};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.Data().alternatives.UsedLinks().data()[i].link, mainLinks[i]);
    EXPECT_EQ(f.Data().alternatives.UsedLinks().data()[i].length, mainLengths[i]);
  }
  ExpectTrueLengths();
  EXPECT_EQ(f.Data().search.Origin(), NONODE);
}

TEST_F(AlternativesTest, PenaltiesDoNotCompoundAndTheMainRouteAgainEndsTheSeries) {
  RouteLinks main = ComputeReportedRoute(f.Data(), f.FileNode(S), f.FileNode(T));
  ASSERT_NE(main, nullptr);
  FreeRoute(main);
  uint16_t minutes, distance, sharedMinutes, sharedDistance;
  ASSERT_NE(f.Data().alternatives.Next(f.FileNode(S), f.FileNode(T), 11, &minutes, &distance, &sharedMinutes,
                                       &sharedDistance),
            nullptr);
  // The direct road lies on both earlier routes but is penalised once: the main route wins again,
  // which brings no new link, so nothing is returned and the list is emptied.
  EXPECT_EQ(f.Data().alternatives.Next(f.FileNode(S), f.FileNode(T), 11, &minutes, &distance, &sharedMinutes,
                                       &sharedDistance),
            nullptr);
  EXPECT_EQ(distance, 50 + 50 + 800);
  EXPECT_EQ(sharedDistance, distance);
  EXPECT_EQ(f.Data().alternatives.UsedLinks().size(), 0);
  ExpectTrueLengths();
  EXPECT_EQ(f.Data().search.Origin(), NONODE);
}

TEST_F(AlternativesTest, NoMemoryGivesNothingAndRestoresEveryLength) {
  RouteLinks main = ComputeReportedRoute(f.Data(), f.FileNode(S), f.FileNode(T));
  ASSERT_NE(main, nullptr);
  FreeRoute(main);
  // Each of the first three allocations of a call (the re-read route, the grown list, the new
  // route) failing in turn.
  for (long failAt = 1; failAt <= 3; ++failAt) {
    f.Data().alternatives.Clear();
    // A series of alternatives starts right after the main route's search: the labels of an
    // earlier iteration's penalised search give no route.
    main = ComputeReportedRoute(f.Data(), f.FileNode(S), f.FileNode(T));
    ASSERT_NE(main, nullptr);
    FreeRoute(main);
    TableAllocFailAt(failAt, false);
    uint16_t minutes, distance, sharedMinutes, sharedDistance;
    EXPECT_EQ(f.Data().alternatives.Next(f.FileNode(S), f.FileNode(T), 11, &minutes, &distance, &sharedMinutes,
                                         &sharedDistance),
              nullptr)
        << failAt;
    TableAllocFailAt(0, false);
    ExpectTrueLengths();
    // The list holds the main route only once it could grow.
    EXPECT_EQ(f.Data().alternatives.UsedLinks().size(), failAt <= 2 ? 0 : 3) << failAt;
    // The main route's labels are untouched until the list has grown, so the next call succeeds
    // where the failure came before the penalised search.
    if (failAt <= 2) {
      EXPECT_NE(f.Data().alternatives.Next(f.FileNode(S), f.FileNode(T), 11, &minutes, &distance, &sharedMinutes,
                                           &sharedDistance),
                nullptr)
          << failAt;
    }
  }
}

// Two parallel roads between A and B, of 10.0 and 10.5 km (and a one-way road beside them, so
// that each node's links to the other are not all partners of one another). Every penalty must
// land on the road it is meant for in both directions and be taken back from exactly there.
TEST(ParallelRoads, AlternativesPenaliseAndRestoreEachRoadInBothDirections) {
  Fixture f;
  uint32_t A = f.Node(100, 100, "A"), B = f.Node(200, 100, "B");
  uint32_t shorter = f.Road(A, B, 1, 100, "D1");
  uint32_t longer = f.Road(A, B, 1, 105, "D2");
  f.Road(B, A, 1, 300, "D3", true);
  uint32_t far1 = f.Node(30000, 30000), far2 = f.Node(30100, 30000);
  f.Road(far1, far2, 1, 1023);
  ASSERT_TRUE(f.Load());
  f.Data().alternatives.Clear();
  std::vector<uint16_t> fileLengths;
  for (LinkIndex l = 0; l < f.Data().network.LinkCount(); ++l) fileLengths.push_back(f.Data().network.LinkLength(l));

  const NodeIndex a = f.FileNode(A), b = f.FileNode(B);
  RouteLinks main = ComputeReportedRoute(f.Data(), a, b);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main[0], f.ForwardLink(shorter));
  FreeRoute(main);
  uint16_t minutes = 0, distance = 0;
  LinkIndex* alt = f.Data().alternatives.Next(a, b, 11, &minutes, &distance, nullptr, nullptr);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt[0], f.ForwardLink(longer));
  EXPECT_EQ(distance, 105);
  // Both roads penalised once: the shorter one wins again and brings nothing new.
  EXPECT_EQ(f.Data().alternatives.Next(a, b, 11, &minutes, &distance, nullptr, nullptr), nullptr);
  EXPECT_EQ(distance, 100);
  f.Data().alternatives.Clear();

  for (LinkIndex l = 0; l < f.Data().network.LinkCount(); ++l)
    EXPECT_EQ(f.Data().network.LinkLength(l), fileLengths[l]) << "link " << l;
  RouteLinks back = ComputeReportedRoute(f.Data(), b, a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], f.BackwardLink(shorter));
  EXPECT_EQ(back[1], NOROAD);
  FreeRoute(back);
  f.Data().alternatives.Clear();
  TableAllocReset();
}

}  // namespace
