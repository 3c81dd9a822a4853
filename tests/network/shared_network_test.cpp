// A search over a shared (const) network: priced by a route type of its own it finds what a network
// priced by that type finds, and neither it nor its alternatives change the network.
#include <cstdint>
#include <random>
#include <vector>

#include "network/alternatives.h"
#include "network/cost_model.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

using SharedNetworkTest = NetworkTest;

// A grid whose roads have every class, a few of them one-way, and lengths that differ.
NetworkBuilder MixedGrid(int side) {
  NetworkBuilder b;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) b.AddNode(static_cast<uint16_t>(200 * x), static_cast<uint16_t>(180 * y));
  uint32_t k = 0;
  auto road = [&](int a, int c) {
    b.AddRoad(static_cast<uint32_t>(a), static_cast<uint32_t>(c), static_cast<uint16_t>((k * 5) % 16),
              static_cast<uint16_t>(15 + (k * 53) % 300), k % 19 == 4);
    ++k;
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x + 1 < side; ++x) road(y * side + x, y * side + x + 1);
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x < side; ++x) road(y * side + x, (y + 1) * side + x);
  return b;
}

struct Answer {
  SearchResult result;
  std::vector<LinkIndex> links;
  uint32_t minutes = 0;
  uint16_t distance = 0;
  bool operator==(const Answer&) const = default;
};

Answer Ask(RouteSearch& search, NodeIndex from, NodeIndex to) {
  Answer a;
  a.result = search.Search(from, to);
  if (a.result != SearchResult::Found) return a;
  for (NodeIndex n = from; n != to && a.links.size() < 100000;) {
    const LinkIndex l = search.PredecessorLink(n);
    if (l == NOROAD) break;
    a.links.push_back(l);
    n = search.Network().LinkTarget(l);
  }
  search.RouteTotals(from, &a.minutes, &a.distance);
  return a;
}

TEST_F(SharedNetworkTest, AnOwnRouteTypeFindsWhatTheNetworkPricedByItFinds) {
  NetworkBuilder b = MixedGrid(14);
  Write(b);
  // The shared network keeps the type its parameters file names (by time).
  RoadNetwork shared(dir.string());
  shared.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(shared, NET_LINKS | NET_ROUTING | NET_NODES));
  ComputeClassMultipliers(shared);
  const RoadNetwork& readOnly = shared;
  RouteSearch own(readOnly);
  std::mt19937 rng(2027);
  const uint32_t n = shared.NodeCount();
  size_t differing = 0;
  for (RouteType type : {RouteType::ByDistance, RouteType::Weighted, RouteType::ByTime}) {
    SCOPED_TRACE(static_cast<int>(type));
    RoadNetwork priced(dir.string());
    priced.paramsWriteBack = false;
    ASSERT_TRUE(LoadNetwork(priced, NET_LINKS | NET_ROUTING | NET_NODES));
    priced.routeType = type;
    priced.costDirty = true;
    RouteSearch reference(priced);
    own.SetRouteType(type);
    for (int q = 0; q < 60; ++q) {
      const NodeIndex from = static_cast<NodeIndex>(rng() % n), to = static_cast<NodeIndex>(rng() % n);
      const Answer want = Ask(reference, from, to);
      const Answer got = Ask(own, from, to);
      EXPECT_EQ(got, want) << "from " << from << " to " << to;
    }
    // The types price differently: a route by distance is not always the one by time.
    RouteSearch byTime(readOnly);
    for (int q = 0; q < 60 && type == RouteType::ByDistance; ++q) {
      const NodeIndex from = static_cast<NodeIndex>(rng() % n), to = static_cast<NodeIndex>(rng() % n);
      differing += !(Ask(byTime, from, to) == Ask(own, from, to));
    }
  }
  EXPECT_GT(differing, 0u);
  // Back to the network's own multipliers: the search answers as a plain one.
  own.ClearRouteType();
  RouteSearch plain(readOnly);
  for (int q = 0; q < 30; ++q) {
    const NodeIndex from = static_cast<NodeIndex>(rng() % n), to = static_cast<NodeIndex>(rng() % n);
    EXPECT_EQ(Ask(own, from, to), Ask(plain, from, to));
  }
}

TEST_F(SharedNetworkTest, SearchesAndAlternativesLeaveTheNetworkAsLoaded) {
  NetworkBuilder b = MixedGrid(12);
  Write(b);
  RoadNetwork shared(dir.string());
  shared.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(shared, NET_LINKS | NET_ROUTING | NET_NODES));
  ComputeClassMultipliers(shared);
  std::vector<uint16_t> words;
  for (uint32_t l = 0; l < shared.LinkCount(); ++l) words.push_back(shared.links[l].attributes);
  const uint32_t version = shared.Version();
  const RoadNetwork& readOnly = shared;
  RouteSearch search(readOnly);
  AlternativeRoutes alternatives(search);
  const NodeIndex from = b.FileNode(0), to = b.FileNode(12 * 12 - 1);
  RouteOutcome main = search.ComputeRoute(from, to);
  ASSERT_EQ(main.status, RouteStatus::Found);
  const std::vector<LinkIndex> mainLinks(RouteSpan(main.links).begin(), RouteSpan(main.links).end());
  FreeRoute(main.links);
  size_t found = 0;
  for (int k = 0; k < 2; ++k) {
    uint16_t minutes = 0, distance = 0, shared1 = 0, shared2 = 0;
    const LinkIndex* route = alternatives.Next(from, to, 11, &minutes, &distance, &shared1, &shared2);
    if (route == nullptr) break;
    const std::vector<LinkIndex> links(RouteSpan(route).begin(), RouteSpan(route).end());
    EXPECT_NE(links, mainLinks) << "alternative " << k;
    EXPECT_EQ(shared.LinkTarget(links.back()), to);
    ++found;
  }
  EXPECT_GT(found, 0u);
  alternatives.Clear();
  std::vector<uint16_t> after;
  for (uint32_t l = 0; l < shared.LinkCount(); ++l) after.push_back(shared.links[l].attributes);
  EXPECT_EQ(after, words);
  EXPECT_EQ(shared.Version(), version);
  // A search after the alternatives finds the main route again, over the true lengths.
  RouteOutcome again = search.ComputeRoute(from, to);
  ASSERT_EQ(again.status, RouteStatus::Found);
  EXPECT_EQ(std::vector<LinkIndex>(RouteSpan(again.links).begin(), RouteSpan(again.links).end()), mainLinks);
  FreeRoute(again.links);
}

}  // namespace
