// Networks and searches are values: two searches over one network keep their own trees, and two
// networks loaded in one process answer from their own files.
#include <vector>

#include "network/alternatives.h"
#include "network/cost_model.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

using RouteObjectsTest = NetworkTest;

// The links of a route, in order.
std::vector<LinkIndex> Links(RouteLinks route) {
  std::vector<LinkIndex> links;
  for (size_t i = 0; route && route[i] != NOROAD; ++i) links.push_back(route[i]);
  return links;
}

// The route of an outcome, which the test then owns (empty when there is none).
std::vector<LinkIndex> Take(RouteOutcome outcome) {
  std::vector<LinkIndex> links = Links(outcome.links);
  FreeRoute(outcome.links);
  return links;
}

// A ladder of two rails, 0-2-4-6 and 1-3-5-7, with rungs 0-1, 2-3, 4-5, 6-7. All links class 1.
NetworkBuilder Ladder(uint16_t railLength, uint16_t rungLength) {
  NetworkBuilder b;
  for (uint16_t i = 0; i < 4; ++i) {
    b.AddNode(static_cast<uint16_t>(100 * i), 0);
    b.AddNode(static_cast<uint16_t>(100 * i), 50);
  }
  for (uint32_t i = 0; i + 2 < 8; i += 2) {
    b.AddRoad(i, i + 2, 1, railLength);
    b.AddRoad(i + 1, i + 3, 1, railLength);
  }
  for (uint32_t i = 0; i < 8; i += 2) b.AddRoad(i, i + 1, 1, rungLength);
  return b;
}

TEST_F(RouteObjectsTest, TwoSearchesOverOneNetworkKeepTheirOwnTrees) {
  NetworkBuilder b = Ladder(100, 10);
  Write(b);
  RoadNetwork net(dirName());
  net.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(net, NET_LINKS | NET_ROUTING | NET_NODES));
  RouteSearch toEast(net), toWest(net);
  const NodeIndex west = b.FileNode(0), east = b.FileNode(7);

  const std::vector<LinkIndex> eastbound = Take(toEast.ComputeRoute(west, east));
  ASSERT_FALSE(eastbound.empty());
  const std::vector<LinkIndex> westbound = Take(toWest.ComputeRoute(east, west));
  ASSERT_FALSE(westbound.empty());
  // Each search keeps the tree toward its own destination: the second did not disturb the first.
  EXPECT_EQ(toEast.Origin(), east);
  EXPECT_EQ(toWest.Origin(), west);
  EXPECT_EQ(LabelState(toEast.Labels()[east]), LABEL_SETTLED);
  EXPECT_EQ(LabelDistance(toEast.Labels()[east]), 0);
  EXPECT_EQ(LabelDistance(toWest.Labels()[west]), 0);
  // Three rails and a rung, driven as the same roads in the two directions.
  EXPECT_EQ(eastbound.size(), 4u);
  EXPECT_EQ(westbound.size(), 4u);
  uint32_t eastMinutes = 0, westMinutes = 0;
  uint16_t eastDistance = 0, westDistance = 0;
  toEast.RouteTotals(west, &eastMinutes, &eastDistance);
  toWest.RouteTotals(east, &westMinutes, &westDistance);
  EXPECT_EQ(eastDistance, 310);  // 31.0 km: three rails of 10.0 km and a rung of 1.0 km
  EXPECT_EQ(westDistance, 310);
  EXPECT_EQ(eastMinutes, 20u);  // 31.0 km at 90 km/h is 20 min 40 s
  // A query on one search that resumes its tree answers from it; the other search still answers
  // from its own.
  EXPECT_EQ(Take(toEast.ComputeRoute(west, east)), eastbound);
  EXPECT_EQ(Take(toWest.ComputeRoute(east, west)), westbound);
  // Alternatives over one search leave the other's tree alone, and every length as it was.
  std::vector<uint16_t> lengths;
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) lengths.push_back(net.LinkLength(l));
  {
    AlternativeRoutes alternatives(toEast);
    FreeRoute(toEast.ComputeRoute(west, east).links);
    uint16_t distance = 0;
    ASSERT_NE(alternatives.Next(west, east, 50, nullptr, &distance, nullptr, nullptr), nullptr);
    EXPECT_EQ(distance, 310);  // the same length by another rung
  }
  EXPECT_EQ(Take(toWest.ComputeRoute(east, west)), westbound);
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) EXPECT_EQ(net.LinkLength(l), lengths[l]) << "link " << l;
}

TEST_F(RouteObjectsTest, TwoNetworksInOneProcessAnswerFromTheirOwnFiles) {
  // The same ladder twice: in one the rails are long and the rungs short, in the other the other
  // way round, so the cheapest way from corner 0 to corner 7 differs.
  const fs::path a = dir / "a", b = dir / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  NetworkBuilder longRails = Ladder(100, 10), shortRails = Ladder(10, 100);
  std::string error;
  ASSERT_EQ(longRails.Write(a.c_str(), &error), 0) << error;
  ASSERT_EQ(shortRails.Write(b.c_str(), &error), 0) << error;

  RoadNetwork first(a.string()), second(b.string());
  first.paramsWriteBack = second.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(first, NET_LINKS | NET_ROUTING | NET_NODES));
  ASSERT_TRUE(LoadNetwork(second, NET_LINKS | NET_ROUTING | NET_NODES));
  RouteSearch inFirst(first), inSecond(second);
  const NodeIndex from = longRails.FileNode(0), to = longRails.FileNode(7);
  ASSERT_EQ(from, shortRails.FileNode(0));
  ASSERT_EQ(to, shortRails.FileNode(7));

  uint16_t firstDistance = 0, secondDistance = 0;
  ASSERT_FALSE(Take(inFirst.ComputeRoute(from, to)).empty());
  ASSERT_FALSE(Take(inSecond.ComputeRoute(from, to)).empty());
  inFirst.RouteTotals(from, nullptr, &firstDistance);
  inSecond.RouteTotals(from, nullptr, &secondDistance);
  EXPECT_EQ(firstDistance, 310);   // three rails of 10.0 km and one rung of 1.0 km
  EXPECT_EQ(secondDistance, 130);  // three rails of 1.0 km and one rung of 10.0 km

  // Releasing one network leaves the other whole.
  LoadNetwork(first, 0);
  EXPECT_EQ(first.LoadedParts(), 0);
  EXPECT_EQ(inFirst.ComputeRoute(from, to).status, RouteStatus::NoQuery);
  EXPECT_EQ(second.NodeCount(), 8);
  ASSERT_FALSE(Take(inSecond.ComputeRoute(from, to)).empty());
  inSecond.RouteTotals(from, nullptr, &secondDistance);
  EXPECT_EQ(secondDistance, 130);
  // Reloaded, the first answers again, from a fresh tree.
  ASSERT_TRUE(LoadNetwork(first, NET_LINKS | NET_ROUTING));
  ASSERT_FALSE(Take(inFirst.ComputeRoute(from, to)).empty());
  inFirst.RouteTotals(from, nullptr, &firstDistance);
  EXPECT_EQ(firstDistance, 310);
}

}  // namespace
