#include <algorithm>
#include <cstring>
#include <queue>
#include <random>

#include "network/cost_model.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

// The network tests' fixture with the search tests' helpers over its workspace.
class RouteSearchTest : public NetworkTest {
 protected:
  // Loads the written network with links and routing, prices it, then puts the given multipliers
  // in place (class k gets multipliers[k]) so that the tests choose the link costs.
  void LoadWithMultipliers(const std::vector<uint16_t>& multipliers) {
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
    ComputeClassMultipliers(workspace.network());
    for (size_t k = 0; k < multipliers.size(); ++k) workspace.network().classes[k].multiplier = multipliers[k];
    workspace.search().DiscardTree();
  }

  // The plain Dijkstra oracle: the cheapest cost of driving from every node to dest, over the links'
  // forward bits, in 64-bit distances; the classes of `excluded` (bit c: class c) have no links.
  std::vector<uint64_t> CostsToDestination(NodeIndex dest, uint16_t excluded = 0) {
    const uint32_t n = workspace.network().NodeCount();
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> into(n);  // v -> (u, cost) for a drive u -> v
    for (uint32_t u = 0; u < n; ++u) {
      LinkSpan span = workspace.network().LinkRange(static_cast<NodeIndex>(u));
      for (LinkIndex l = span.first; l < span.end; ++l)
        if (workspace.network().LinkForward(l) && !((excluded >> workspace.network().LinkClass(l)) & 1))
          into[workspace.network().LinkTarget(l)].push_back({u, LinkCost(workspace.network(), l)});
    }
    const uint64_t inf = UINT64_MAX;
    std::vector<uint64_t> dist(n, inf);
    using Item = std::pair<uint64_t, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    dist[dest] = 0;
    heap.push({0, dest});
    while (!heap.empty()) {
      auto [d, v] = heap.top();
      heap.pop();
      if (d != dist[v]) continue;
      for (auto [u, c] : into[v])
        if (d + c < dist[u]) heap.push({dist[u] = d + c, u});
    }
    return dist;
  }

  // Checks that route is a drivable chain of links from start to dest and returns its cost.
  uint64_t RouteCost(RouteLinks route, NodeIndex start, NodeIndex dest) {
    uint64_t cost = 0;
    NodeIndex at = start;
    size_t i = 0;
    for (; route[i] != NOROAD; ++i) {
      LinkSpan span = workspace.network().LinkRange(at);
      EXPECT_TRUE(span.first <= route[i] && route[i] < span.end) << "link " << i << " not owned by " << at;
      EXPECT_TRUE(workspace.network().LinkForward(route[i])) << "link " << i << " driven against its direction";
      cost += LinkCost(workspace.network(), route[i]);
      at = workspace.network().LinkTarget(route[i]);
      if (i > workspace.network().NodeCount()) break;
    }
    EXPECT_EQ(at, dest);
    return cost;
  }
};

TEST_F(RouteSearchTest, QueueTakesTheLowestBucketAndTheLastPushedFirst) {
  ASSERT_TRUE(workspace.search().QueueCreate());
  workspace.search().QueueReset();
  EXPECT_EQ(workspace.search().QueueTake(), NONODE);
  ASSERT_TRUE(workspace.search().QueueInsert(10, 5));
  ASSERT_TRUE(workspace.search().QueueInsert(11, 7));
  ASSERT_TRUE(workspace.search().QueueInsert(12, 5));
  ASSERT_TRUE(workspace.search().QueueInsert(13, 5 + 2048));  // a different bucket from 5
  EXPECT_EQ(workspace.search().QueueTake(), 12);
  EXPECT_EQ(workspace.search().Queue().current, 5u);
  ASSERT_TRUE(workspace.search().QueueInsert(14, 6));
  workspace.search().QueueMove(14, 6, 4100);  // bucket 4, behind the current one: reached only after wrapping round
  EXPECT_EQ(workspace.search().QueueTake(), 10);
  EXPECT_EQ(workspace.search().QueueTake(), 11);
  EXPECT_EQ(workspace.search().QueueTake(), 13);
  EXPECT_EQ(workspace.search().QueueTake(), 14);
  EXPECT_EQ(workspace.search().QueueTake(), NONODE);
  // 5 entries fit one block; 150 need a second, and after a reset the blocks are reused.
  EXPECT_EQ(workspace.search().Queue().blockCount, 1u);
  for (NodeIndex i = 0; i < 150; ++i) ASSERT_TRUE(workspace.search().QueueInsert(i, i));
  EXPECT_EQ(workspace.search().Queue().blockCount, 2u);
  workspace.search().QueueReset();
  for (NodeIndex i = 0; i < 200; ++i) ASSERT_TRUE(workspace.search().QueueInsert(i, static_cast<uint16_t>(i * 7)));
  EXPECT_EQ(workspace.search().Queue().blockCount, 2u);
  workspace.search().QueueRelease();
  EXPECT_EQ(workspace.search().Queue().buckets, nullptr);
}

TEST_F(RouteSearchTest, RoutesFollowTheDirectionsOfOneWayRoads) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  LoadWithMultipliers({});
  // 1 -> 4 is one-way: from 4 there is no way out, into 4 only from 1.
  NodeIndex n0 = b.FileNode(0), n1 = b.FileNode(1), n3 = b.FileNode(3), n4 = b.FileNode(4);
  RouteLinks route = Route(n3, n4);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(RouteCost(route, n3, n4), CostsToDestination(n4)[n3]);
  size_t count = 0;
  while (route[count] != NOROAD) ++count;
  EXPECT_EQ(route[count - 1], b.ForwardLink(5));
  FreeRoute(route);

  EXPECT_EQ(Route(n4, n0), nullptr);
  EXPECT_EQ(lastOutcome.status, RouteStatus::Unreachable);
  // The exhausted tree answers the same query at once, with the same outcome.
  EXPECT_EQ(workspace.search().Frontier(), NONODE);
  EXPECT_EQ(Route(n4, n0), nullptr);
  EXPECT_EQ(lastOutcome.status, RouteStatus::Unreachable);
  (void)n1;
}

TEST_F(RouteSearchTest, AOneLinkRouteAndTheCasesWithoutASearch) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  LoadWithMultipliers({0, 32});  // class 1 costs length + 1, the others 1
  RouteLinks route = Route(b.FileNode(1), b.FileNode(4));
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route[0], b.ForwardLink(5));
  EXPECT_EQ(route[1], NOROAD);
  uint32_t minutes = 0;
  uint16_t distance = 0;
  workspace.search().RouteTotals(b.FileNode(1), &minutes, &distance);
  EXPECT_EQ(distance, 50);
  EXPECT_EQ(minutes, 3u);  // 5.0 km at 90 km/h take 3 min 20 s: whole minutes
  workspace.search().RouteTotals(b.FileNode(1), nullptr, nullptr);
  FreeRoute(route);

  NodeIndex origin = workspace.search().Origin();
  for (auto [start, dest] : {std::pair<NodeIndex, NodeIndex>{2, 2}, {NONODE, 1}, {1, NONODE}}) {
    EXPECT_EQ(Route(start, dest), nullptr);
    EXPECT_EQ(lastOutcome.status, RouteStatus::NoQuery);
    EXPECT_EQ(workspace.search().Origin(), origin);  // no search ran
  }
}

// A chain 0 - 1 - ... - 29 with equal costs: the search from 0 stops at the start.
class KeptTreeTest : public RouteSearchTest {
 protected:
  void SetUp() override {
    RouteSearchTest::SetUp();
    NetworkBuilder b;
    for (uint16_t i = 0; i < 30; ++i) b.AddNode(i, i);
    for (uint32_t i = 0; i + 1 < 30; ++i) b.AddRoad(i, i + 1, 1, 10);
    b.AddRoad(3, b.AddNode(3, 100), 1, 10);  // 30: a branch off the chain
    Write(b);
    LoadWithMultipliers({0, 32});
  }
};

TEST_F(KeptTreeTest, ASettledStartIsAnsweredWithoutSettlingMore) {
  RouteLinks first = Route(20, 0);
  ASSERT_NE(first, nullptr);
  FreeRoute(first);
  EXPECT_EQ(workspace.search().Frontier(), 20);
  std::vector<SearchLabel> before(workspace.search().Labels(), workspace.search().Labels() + 31);
  RouteLinks again = Route(7, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(RouteCost(again, 7, 0), 7u * 11u);
  FreeRoute(again);
  EXPECT_EQ(std::vector<SearchLabel>(workspace.search().Labels(), workspace.search().Labels() + 31), before);
  EXPECT_EQ(workspace.search().Frontier(), 20);
}

TEST_F(KeptTreeTest, AStartBeyondTheStoppingPointContinuesTheSearch) {
  FreeRoute(Route(10, 0));
  const NodeIndex branch = 30;  // nodes keep their numbers: y ascends with x
  ASSERT_EQ(LabelState(workspace.search().Labels()[branch]), LABEL_SETTLED);
  ASSERT_EQ(LabelState(workspace.search().Labels()[25]), LABEL_UNVISITED);
  // Mark a settled node off the route: a resumed search never touches it, a new tree sets it afresh.
  workspace.search().MutableLabels()[branch] = MakeLabel(1234, LABEL_SETTLED);
  RouteLinks route = Route(25, 0);
  ASSERT_NE(route, nullptr);
  FreeRoute(route);
  EXPECT_EQ(workspace.search().Labels()[branch], MakeLabel(1234, LABEL_SETTLED));
  EXPECT_EQ(LabelDistance(workspace.search().Labels()[25]), 25 * 11);
  EXPECT_EQ(workspace.search().Frontier(), 25);
  // Another destination starts a new tree.
  FreeRoute(Route(25, 1));
  EXPECT_EQ(workspace.search().Origin(), 1);
  EXPECT_EQ(LabelDistance(workspace.search().Labels()[branch]), 3 * 11);
}

TEST_F(KeptTreeTest, AmongEqualPredecessorsTheLowestLinkIsTaken) {
  // A second road 3 - 4 of the same cost: the read-off takes the lower-numbered link of node 4.
  workspace.Fresh(dir.c_str());
  NetworkBuilder b;
  for (uint16_t i = 0; i < 6; ++i) b.AddNode(i, i);
  uint32_t a = b.AddRoad(4, 5, 1, 10);
  uint32_t c = b.AddRoad(4, 5, 2, 10);
  Write(b);
  LoadWithMultipliers({0, 32, 32});
  RouteLinks route = Route(4, 5);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route[0], std::min(b.ForwardLink(a), b.ForwardLink(c)));
  FreeRoute(route);
}

// Dest at 0; u and d both at cost distance `level` from it along separate chains; the start s is
// joined to u by a cost-2048 road and to d by a cost-1 road. When u is settled first, s is queued
// at exactly level + 2048 before d offers level + 1.
void BuildWindowEdge(NetworkBuilder& b, uint16_t level, bool uFirst) {
  b.AddNode(0, 0);  // 0: dest
  uint32_t s = b.AddNode(0, 1);
  auto chain = [&](uint16_t x) {
    uint32_t at = 0;
    for (uint16_t left = level; left > 0;) {
      uint16_t step = std::min<uint16_t>(left, 1024);
      uint32_t next = b.AddNode(x, static_cast<uint16_t>(2 + b.NodeCount()));
      b.AddRoad(at, next, 1, static_cast<uint16_t>(step - 1));  // class 1: cost length + 1
      at = next;
      left = static_cast<uint16_t>(left - step);
    }
    return at;
  };
  uint32_t first = chain(1), second = chain(2);
  uint32_t u = uFirst ? first : second, d = uFirst ? second : first;
  b.AddRoad(u, s, 2, 1000);  // class 2: saturates, cost 2048
  b.AddRoad(d, s, 3, 1000);  // class 3: cost 1
}

TEST_F(RouteSearchTest, QueuedDistanceAtTheTopOfTheWindowIsStillImproved) {
  for (uint16_t level : std::initializer_list<uint16_t>{14336, 16383, 16384, 2048, 100})
    for (bool uFirst : {false, true}) {
      SCOPED_TRACE("distance " + std::to_string(level) + (uFirst ? " u first" : " d first"));
      workspace.Fresh(dir.c_str());
      NetworkBuilder b;
      BuildWindowEdge(b, level, uFirst);
      Write(b);
      LoadWithMultipliers({0, 32, 100, 0});
      ASSERT_EQ(LinkCostOf(100, 1000), 2048);
      NodeIndex s = b.FileNode(1), dest = b.FileNode(0);
      RouteLinks route = Route(s, dest);
      ASSERT_NE(route, nullptr);
      EXPECT_EQ(RouteCost(route, s, dest), level + 1u);
      FreeRoute(route);
    }
}

// A random connected network: a chain with shortcuts, random classes and lengths. With `local` the
// shortcuts join near neighbours along the chain, so that routes are long; otherwise any two nodes.
// With `oneWays` some roads are one-way, and a last node can be entered from node 0 but never left.
void RandomNetwork(NetworkBuilder& b, std::mt19937& rng, uint32_t nodes, bool oneWays, bool local) {
  for (uint32_t i = 0; i < nodes; ++i)
    b.AddNode(static_cast<uint16_t>(rng() % 1000), static_cast<uint16_t>(rng() % 30000));
  auto road = [&](uint32_t p, uint32_t q, unsigned oneWayIn) {
    b.AddRoad(p, q, static_cast<uint16_t>(rng() % 16), static_cast<uint16_t>(rng() % 1024),
              oneWays && rng() % oneWayIn == 0);
  };
  for (uint32_t i = 1; i < nodes; ++i) {
    road(i - 1, i, 4);
    for (int extra = static_cast<int>(rng() % 3); extra > 0; --extra) {
      uint32_t j = local ? static_cast<uint32_t>(i - std::min<uint32_t>(i, static_cast<uint32_t>(1 + rng() % 6)))
                         : static_cast<uint32_t>(rng() % nodes);
      road(i, j, 3);
    }
  }
  if (oneWays) b.AddRoad(0, b.AddNode(0, 0), 1, 10, true);
}

std::vector<uint16_t> RandomMultipliers(std::mt19937& rng, uint16_t top) {
  std::vector<uint16_t> m(16);
  for (int k = 0; k < 16; ++k) m[k] = static_cast<uint16_t>(rng() % top);
  m[rng() % 16] = 65535;  // this class's links cost 2048 from length 32 on
  m[rng() % 16] = 64;     // up to 2047
  return m;
}

// Every route is a cheapest one, against the plain Dijkstra, over fresh trees, kept trees answered
// at once and kept trees resumed, on random networks of each kind:
//   - two-way roads with distances far beyond 16384 (the 14-bit labels wrap);
//   - one-way roads within a cost range where the 14-bit labels are unambiguous for the read-off,
//     the node that cannot be left asked for now and then;
//   - one-way roads with distances far beyond 16384: the read-off compares unwrapped distances.
// An unreachable destination gives no route, told by the status Unreachable.
TEST_F(RouteSearchTest, RoutesAreCheapestOnRandomNetworks) {
  enum class Unreachable { Never, Sometimes, Either };
  struct Case {
    const char* what;
    uint32_t seed;
    int rounds;
    uint32_t nodes, nodeSpread;  // nodes + rng() % nodeSpread nodes a network
    bool oneWay, wrapping;
    bool cheapLinks;  // multipliers 0..3 (link costs up to 128) instead of RandomMultipliers
    int destinations, queries;
    bool askTheDeadEnd;  // the first query of a destination starts at the last node
    uint64_t longestAbove;
    size_t foundAbove;
    Unreachable unreachable;
  };
  const Case cases[] = {
      {"two-way, wrapping", 20240601, 12, 300, 400, false, true, false, 4, 12, false, 3u * 16384u, 400,
       Unreachable::Never},
      {"one-way", 77, 12, 60, 60, true, false, true, 5, 10, true, 0, 100, Unreachable::Sometimes},
      {"one-way, wrapping", 4711, 8, 300, 300, true, true, false, 4, 12, false, 2u * 16384u, 150, Unreachable::Either},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(c.seed);
    uint64_t longest = 0;
    size_t found = 0, unreachable = 0;
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      workspace.Fresh(dir.c_str());
      NetworkBuilder b;
      RandomNetwork(b, rng, c.nodes + static_cast<uint32_t>(rng() % c.nodeSpread), c.oneWay, c.wrapping);
      Write(b);
      if (c.cheapLinks) {
        std::vector<uint16_t> m(16);
        for (auto& v : m) v = static_cast<uint16_t>(rng() % 4);
        LoadWithMultipliers(m);
      } else {
        LoadWithMultipliers(RandomMultipliers(rng, 400));
      }
      const uint32_t n = workspace.network().NodeCount();
      for (int dests = 0; dests < c.destinations; ++dests) {
        NodeIndex dest = static_cast<NodeIndex>(rng() % n);
        std::vector<uint64_t> oracle = CostsToDestination(dest);
        for (int q = 0; q < c.queries; ++q) {
          NodeIndex start = static_cast<NodeIndex>(c.askTheDeadEnd && q == 0 ? n - 1 : rng() % n);
          if (start == dest) continue;
          RouteLinks route = Route(start, dest);
          if (oracle[start] == UINT64_MAX) {
            EXPECT_EQ(route, nullptr) << "start " << start << " dest " << dest;
            EXPECT_EQ(lastOutcome.status, RouteStatus::Unreachable) << "start " << start << " dest " << dest;
            ++unreachable;
            continue;
          }
          ASSERT_NE(route, nullptr) << "start " << start << " dest " << dest;
          if (!c.wrapping) {
            ASSERT_LT(oracle[start], 14336u);
          }
          ASSERT_EQ(RouteCost(route, start, dest), oracle[start]) << "start " << start << " dest " << dest;
          longest = std::max(longest, oracle[start]);
          ++found;
          FreeRoute(route);
        }
      }
    }
    EXPECT_GT(longest, c.longestAbove);
    EXPECT_GT(found, c.foundAbove);
    if (c.unreachable == Unreachable::Never) {
      EXPECT_EQ(unreachable, 0u);
    } else if (c.unreachable == Unreachable::Sometimes) {
      EXPECT_GT(unreachable, 0u);
    }
  }
}

// A kept tree that answers query after query reads each route off through the links it keeps; they
// are always those of the plain read-off from the labels (the lowest-numbered of equal
// predecessors): on a resumed tree, on a new tree to another destination or without a class, and
// after the labels, their origin or the link table changed under the kept tree.
TEST_F(RouteSearchTest, AKeptTreeReadsOffTheRoutesOfItsLabels) {
  // The plain read-off, and whether it ends at the destination.
  auto plainRoute = [this](NodeIndex start, NodeIndex dest, bool* reaches) {
    std::vector<LinkIndex> links;
    NodeIndex n = start;
    while (links.size() <= workspace.network().NodeCount()) {
      const LinkIndex l = workspace.search().PredecessorLink(n);
      if (l == NOROAD) break;
      links.push_back(l);
      n = workspace.network().LinkTarget(l);
    }
    *reaches = n == dest;
    return links;
  };
  enum Change { NewTree, NewDestination, ExcludedClass, OriginMoved, LabelChanged, OtherLinkTable };
  std::mt19937 rng(8080);
  size_t compared = 0, changedRoutes = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    workspace.Fresh(dir.c_str());
    NetworkBuilder b;
    RandomNetwork(b, rng, 150 + static_cast<uint32_t>(rng() % 150), round % 2 == 1, round % 4 >= 2);
    Write(b);
    LoadWithMultipliers(RandomMultipliers(rng, 400));
    const uint32_t n = workspace.network().NodeCount();
    std::vector<LinkRecord> longer(workspace.network().links.get(),
                                   workspace.network().links.get() + workspace.network().LinkCount());
    for (size_t i = 0; i < longer.size(); i += 3)
      longer[i].attributes = static_cast<uint16_t>(longer[i].attributes | (700u << LINK_LENGTH_SHIFT));
    NodeIndex dest = static_cast<NodeIndex>(rng() % n);
    std::vector<LinkIndex> last;  // the last route found
    for (Change change : {NewTree, NewDestination, OriginMoved, LabelChanged, OtherLinkTable, ExcludedClass}) {
      SCOPED_TRACE("change " + std::to_string(change));
      if (change == NewDestination) dest = static_cast<NodeIndex>(rng() % n);
      if (change == ExcludedClass) workspace.search().SetExcludedClasses(uint16_t(1u << (1 + rng() % 15)));
      // A node on the last route is the origin of the labels for a while, or is no longer settled.
      if ((change == LabelChanged || change == OriginMoved) && last.size() >= 2) {
        FreeRoute(
            workspace.search().ComputeRoute(workspace.network().LinkTarget(last[0]), dest).links);  // links kept first
        const NodeIndex on = workspace.network().LinkTarget(last[last.size() / 2 - 1]);
        if (change == LabelChanged)
          workspace.search().MutableLabels()[on] =
              MakeLabel(LabelDistance(workspace.search().Labels()[on]), LABEL_UNVISITED);
        else
          workspace.search().SetLabelOrigin(on);
      }
      if (change == OtherLinkTable) workspace.search().UseLinkTable(longer.data());
      for (int q = 0; q < 60; ++q) {
        const NodeIndex start =
            static_cast<NodeIndex>(q < 3 && last.size() >= 2 ? workspace.network().LinkTarget(last[0]) : rng() % n);
        if (start == dest) continue;
        const RouteOutcome outcome = workspace.search().ComputeRoute(start, dest);
        bool reaches = false;
        const std::vector<LinkIndex> expected = LabelState(workspace.search().Labels()[start]) == LABEL_SETTLED
                                                    ? plainRoute(start, dest, &reaches)
                                                    : std::vector<LinkIndex>();
        ASSERT_EQ(outcome.status, reaches ? RouteStatus::Found : RouteStatus::Unreachable)
            << "start " << start << " dest " << dest;
        if (!reaches) {
          changedRoutes += change >= OriginMoved;
          continue;
        }
        const std::span<const LinkIndex> route = RouteSpan(outcome.links);
        EXPECT_EQ(std::vector<LinkIndex>(route.begin(), route.end()), expected)
            << "start " << start << " dest " << dest;
        if (change < OriginMoved) last = expected;
        FreeRoute(outcome.links);
        ++compared;
      }
      if (change == OriginMoved) workspace.search().SetLabelOrigin(dest);
    }
    workspace.search().SetExcludedClasses(0);
    workspace.search().UseLinkTable(nullptr);
    workspace.search().DiscardTree();
  }
  EXPECT_GT(compared, 1500u);
  EXPECT_GT(changedRoutes, 0u);
}

// Excluded classes are left out of the search as if their links did not exist: every route is a
// cheapest one of the network without them, uses none of them, and is unreachable exactly when the
// network without them has no route; a change of the set (also back to none) starts a new tree.
TEST_F(RouteSearchTest, ExcludedClassesAreNeverUsedAndTheRoutesStayCheapest) {
  std::mt19937 rng(1414);
  size_t found = 0, unreachable = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    workspace.Fresh(dir.c_str());
    NetworkBuilder b;
    RandomNetwork(b, rng, 80 + static_cast<uint32_t>(rng() % 120), round % 2 == 1, false);
    Write(b);
    LoadWithMultipliers(RandomMultipliers(rng, 60));
    const uint32_t n = workspace.network().NodeCount();
    for (int sets = 0; sets < 4; ++sets) {
      // One to four classes out, never the connectors; the last set of a round is none again.
      uint16_t mask = 0;
      if (sets < 3)
        for (int k = 0, count = 1 + static_cast<int>(rng() % 4); k < count; ++k)
          mask |= uint16_t(1u << (1 + rng() % 15));
      workspace.search().SetExcludedClasses(mask);
      NodeIndex dest = static_cast<NodeIndex>(rng() % n);
      std::vector<uint64_t> oracle = CostsToDestination(dest, mask);
      for (int q = 0; q < 12; ++q) {
        NodeIndex start = static_cast<NodeIndex>(rng() % n);
        if (start == dest) continue;
        RouteLinks route = Route(start, dest);
        if (oracle[start] == UINT64_MAX) {
          EXPECT_EQ(route, nullptr) << "start " << start << " dest " << dest << " mask " << mask;
          ++unreachable;
          continue;
        }
        ASSERT_NE(route, nullptr) << "start " << start << " dest " << dest << " mask " << mask;
        EXPECT_EQ(RouteCost(route, start, dest), oracle[start]);
        for (size_t i = 0; route[i] != NOROAD; ++i)
          EXPECT_EQ((mask >> workspace.network().LinkClass(route[i])) & 1, 0)
              << "link " << route[i] << " mask " << mask;
        ++found;
        FreeRoute(route);
      }
    }
  }
  EXPECT_GT(found, 200u);
  EXPECT_GT(unreachable, 0u);
}

TEST_F(RouteSearchTest, AQueuePoolThatCannotGrowEndsTheSearchForWantOfMemory) {
  // A star of 150 leaves around node 0 needs two entry blocks at once.
  NetworkBuilder b;
  uint32_t hub = b.AddNode(0, 0);
  std::vector<uint32_t> leaves;
  for (int i = 0; i < 150; ++i) leaves.push_back(b.AddNode(static_cast<uint16_t>(i), 1));
  for (uint32_t leaf : leaves) b.AddRoad(hub, leaf, 1, 10);
  uint32_t far = b.AddNode(0, 2);
  b.AddRoad(leaves.back(), far, 1, 500);
  Write(b);
  LoadWithMultipliers({0, 32});
  NodeIndex start = b.FileNode(far), dest = b.FileNode(hub);
  for (long failing : {1L, 2L}) {
    SCOPED_TRACE("block " + std::to_string(failing));
    workspace.search().DiscardTree();
    workspace.search().QueueRelease();
    ASSERT_TRUE(workspace.search().QueueCreate());
    ASSERT_TRUE(workspace.search().Prepare());  // the labels, so that only queue blocks are asked for
    TableAllocFailAt(failing, false);
    EXPECT_EQ(Route(start, dest), nullptr);
    TableAllocFailAt(0, false);
    EXPECT_EQ(lastOutcome.status, RouteStatus::NoMemory);
    EXPECT_EQ(lastOutcome.bytesWanted, static_cast<long>(sizeof(QueueBlock)));
    EXPECT_EQ(workspace.search().Queue().queued, 0u);
    EXPECT_EQ(workspace.search().Origin(), NONODE);
    for (uint32_t i = 0; i < workspace.network().NodeCount(); ++i)
      EXPECT_NE(LabelState(workspace.search().Labels()[i]), LABEL_QUEUED);
    // With memory again the same query is answered.
    RouteLinks route = Route(start, dest);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(RouteCost(route, start, dest), CostsToDestination(dest)[start]);
    FreeRoute(route);
  }
}

TEST_F(RouteSearchTest, NoMemoryForTheRouteArrayIsToldWithItsSize) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  LoadWithMultipliers({});
  ASSERT_EQ(workspace.search().Search(b.FileNode(3), b.FileNode(4)), SearchResult::Found);  // queue blocks exist now
  uint32_t nodes = workspace.search().CountRouteNodes(b.FileNode(3));
  TableAllocFailAt(1, false);
  EXPECT_EQ(Route(b.FileNode(3), b.FileNode(4)), nullptr);
  TableAllocFailAt(0, false);
  EXPECT_EQ(lastOutcome.status, RouteStatus::NoMemory);
  EXPECT_EQ(lastOutcome.bytesWanted, 4L * (nodes + 1));  // the route array
}

// Labels that lead round a ring (eight cost-2048 links make 16384, which the 14-bit distances
// cannot tell from 0) must not make the read-off walk for ever.
TEST_F(RouteSearchTest, AReadOffAroundARingEnds) {
  NetworkBuilder b;
  for (uint16_t i = 0; i < 9; ++i) b.AddNode(i, i);
  for (uint32_t i = 0; i < 8; ++i) b.AddRoad(i, (i + 1) % 8, 2, 1000, true);  // saturating, one way round
  Write(b);
  LoadWithMultipliers({0, 0, 100});
  ASSERT_TRUE(workspace.search().Prepare());
  for (uint32_t i = 0; i < 8; ++i)
    workspace.search().MutableLabels()[i] = MakeLabel(static_cast<uint16_t>((16384 - i * 2048) % 16384), LABEL_SETTLED);
  workspace.search().SetLabelOrigin(8);
  EXPECT_LE(workspace.search().CountRouteNodes(0), workspace.network().NodeCount() + 1u);
  uint32_t minutes = 0;
  uint16_t distance = 0;
  workspace.search().RouteTotals(0, &minutes, &distance);
  EXPECT_LE(distance, 9u * 1000u);
}

// Worked numbers: 30.0 km at 60 km/h, 12.0 km at 90 km/h and 4.5 km at 45 km/h are 30 + 8 + 6 = 44
// minutes and 46.5 km; each leg's share is kept in units of 1/65535 of a tenth of an hour, so the
// legs' fractions do not pile up into a lost minute.
TEST_F(RouteSearchTest, TotalsOfAWorkedRoute) {
  NetworkBuilder b;
  for (uint16_t i = 0; i < 4; ++i) b.AddNode(static_cast<uint16_t>(100 * i), 0);
  b.Params().classes[1].speed = 60;
  b.Params().classes[2].speed = 90;
  b.Params().classes[3].speed = 45;
  b.AddRoad(0, 1, 1, 300);
  b.AddRoad(1, 2, 2, 120);
  b.AddRoad(2, 3, 3, 45);
  Write(b);
  LoadWithMultipliers({});
  RouteLinks route = Route(b.FileNode(0), b.FileNode(3));
  ASSERT_NE(route, nullptr);
  uint32_t minutes = 0;
  uint16_t distance = 0;
  workspace.search().RouteTotals(b.FileNode(0), &minutes, &distance);
  EXPECT_EQ(minutes, 44u);
  EXPECT_EQ(distance, 465);
  FreeRoute(route);
}

TEST_F(RouteSearchTest, TotalsAddTheTimesOfTheRouteLinks) {
  std::mt19937 rng(5);
  NetworkBuilder b;
  RandomNetwork(b, rng, 200, false, false);
  for (int k = 0; k < 16; ++k) b.Params().classes[k].speed = static_cast<uint8_t>(5 + 7 * k);
  Write(b);
  LoadWithMultipliers(RandomMultipliers(rng, 300));
  for (int q = 0; q < 20; ++q) {
    NodeIndex start = static_cast<NodeIndex>(rng() % 200), dest = static_cast<NodeIndex>(rng() % 200);
    if (start == dest) continue;
    RouteLinks route = Route(start, dest);
    ASSERT_NE(route, nullptr);
    uint32_t acc = 0;
    uint16_t sum = 0;
    for (size_t i = 0; route[i] != NOROAD; ++i) {
      acc += workspace.network().LinkLength(route[i]) * 65535u / (5u + 7u * workspace.network().LinkClass(route[i]));
      sum = static_cast<uint16_t>(sum + workspace.network().LinkLength(route[i]));
    }
    uint32_t minutes = 0;
    uint16_t distance = 0;
    workspace.search().RouteTotals(start, &minutes, &distance);
    EXPECT_EQ(minutes, acc * 6u / 65535u);
    EXPECT_EQ(distance, sum);
    FreeRoute(route);
  }
}

}  // namespace

namespace {

// A one-way link whose target lies exactly 16384 minus its cost further from the destination
// matches the 14-bit label test as well as the true predecessor does:
//   D --(cost 21)-- n --(one-way, cost 11)--> w, a chain D ... w of ten two-way links costing
//   16394, and a chain of ten 102.3 km links from n to the start S.
// The route S -> D is the chain to n and then n -> D, 1024.0 km; leaving n by the one-way link
// and driving the long chain back to D would be 1842.7 km.
TEST_F(RouteSearchTest, TheReadOffFollowsOnlyLinksWhoseFullDistancesAgree) {
  NetworkBuilder b;
  uint32_t d = b.AddNode(0, 0), n = b.AddNode(10, 0), w = b.AddNode(20, 0);
  b.AddRoad(n, w, 2, 11, true);  // added first: the lower link number of n
  b.AddRoad(n, d, 1, 10);
  // Class 1 costs 2 x length + 1, class 2 costs length; the chain D ... w: eight links of 1023
  // (cost 2047) and two of 4 (cost 9), 16394 in all, 819.2 km.
  uint32_t at = d;
  const uint16_t chain[] = {1023, 1023, 1023, 1023, 4, 1023, 1023, 1023, 1023, 4};
  for (size_t i = 0; i < std::size(chain); ++i) {
    uint32_t next = i + 1 == std::size(chain) ? w : b.AddNode(static_cast<uint16_t>(30 + i), 5);
    b.AddRoad(at, next, 1, chain[i]);
    at = next;
  }
  at = n;
  for (int i = 0; i < 10; ++i) {
    uint32_t next = b.AddNode(static_cast<uint16_t>(100 + i), 10);
    b.AddRoad(next, at, 1, 1023);
    at = next;
  }
  const uint32_t s = at;
  Write(b);
  LoadWithMultipliers({0, 64, 30});
  ASSERT_EQ(LinkCostOf(64, 10), 21);
  ASSERT_EQ(LinkCostOf(30, 11), 11);
  const NodeIndex start = b.FileNode(s), dest = b.FileNode(d);
  RouteLinks route = Route(start, dest);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(RouteCost(route, start, dest), CostsToDestination(dest)[start]);
  uint16_t distance = 0;
  workspace.search().RouteTotals(start, nullptr, &distance);
  EXPECT_EQ(distance, 10240);
  EXPECT_EQ(workspace.search().CountRouteNodes(start), 12u);
  FreeRoute(route);
  // The same from a resumed tree: n's neighbours first, then the start.
  workspace.search().DiscardTree();
  ASSERT_EQ(workspace.search().Search(b.FileNode(n), dest), SearchResult::Found);
  route = Route(start, dest);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(RouteCost(route, start, dest), CostsToDestination(dest)[start]);
  FreeRoute(route);
}

}  // namespace
