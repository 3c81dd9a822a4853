// The order in which the search settles nodes. The read-off and the kept tree depend on it (ties
// are broken by the LIFO buckets and the ascending link order), so the fast search must settle
// exactly the nodes a plain restatement of the algorithm settles, in the same order, with the same
// labels. The restatement below keeps its buckets as vectors of node numbers and is written for
// clarity only.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "network/cost_model.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

// How a search prices its links: the network's multipliers and link table unless given, with the
// classes of `excluded` left out.
struct Pricing {
  uint16_t excluded = 0;
  const LinkRecord* links = nullptr;      // the search's UseLinkTable, or the network's
  const uint16_t* multipliers = nullptr;  // [16], the search's own route type, or the network's
};

class ReferenceSearch {
 public:
  // Starts from the search's labels in memory (a new tree keeps the distance bits of every node),
  // over the search's network.
  explicit ReferenceSearch(const RouteSearch& search, Pricing pricing = {})
      : net_(search.Network()),
        pricing_(pricing),
        labels_(search.Labels(), search.Labels() + search.Network().NodeCount()),
        distances_(search.Network().NodeCount(), 0) {}

  // Grows or resumes the tree from dest until start is settled, as SearchRoute does.
  SearchResult Search(NodeIndex start, NodeIndex dest) {
    if (dest == origin_) {
      if (frontier_ == NONODE || Result(start) == SearchResult::Found) return Result(start);
    } else {
      for (auto& bucket : buckets_) bucket.clear();
      current_ = 0;
      origin_ = dest;
      for (SearchLabel& label : labels_)
        label = static_cast<SearchLabel>((label & ~LABEL_STATE_MASK) | LABEL_UNVISITED);
      labels_[dest] = MakeLabel(0, LABEL_SETTLED);
      distances_[dest] = 0;
      frontier_ = dest;
    }
    NodeIndex d = frontier_;
    while (d != start && d != NONODE) {
      const uint16_t v = LabelDistance(labels_[d]);
      const LinkSpan span = net_.LinkRange(d);
      for (LinkIndex l = span.first; l < span.end; ++l) {
        const uint16_t attributes = Record(l).attributes;
        if (!(attributes & LINK_BACKWARD) || ((pricing_.excluded >> (attributes & LINK_CLASS_MASK)) & 1)) continue;
        const NodeIndex f = Record(l).target;
        const uint16_t cost = Cost(l);
        const uint16_t reached = (v + cost) % LABEL_DISTANCE_MODULUS;
        if (State(f) == LABEL_QUEUED) {
          // Every queued distance lies at most 2048 above v, also where the 14-bit distances wrap.
          const uint16_t m = LabelDistance(labels_[f]);
          const uint16_t excess = static_cast<uint16_t>((m + LABEL_DISTANCE_MODULUS - v) % LABEL_DISTANCE_MODULUS);
          if (cost < excess) {
            std::vector<NodeIndex>& from = buckets_[m % QUEUE_BUCKETS];
            auto top = std::find(from.rbegin(), from.rend(), f);
            if (top != from.rend()) from.erase(std::next(top).base());
            buckets_[reached % QUEUE_BUCKETS].push_back(f);
            labels_[f] = MakeLabel(reached, LABEL_QUEUED);
            distances_[f] = distances_[d] + cost;
          }
        } else if (State(f) == LABEL_UNVISITED) {
          buckets_[reached % QUEUE_BUCKETS].push_back(f);
          labels_[f] = MakeLabel(reached, LABEL_QUEUED);
          distances_[f] = distances_[d] + cost;
        }
      }
      d = Take();
      if (d != NONODE) labels_[d] = MakeLabel(LabelDistance(labels_[d]), LABEL_SETTLED);
      order_.push_back(d);
    }
    frontier_ = d;
    return Result(start);
  }

  const std::vector<SearchLabel>& Labels() const { return labels_; }
  NodeIndex Frontier() const { return frontier_; }
  // Every node settled so far by the searches since construction, NONODE where the queue ran dry.
  const std::vector<NodeIndex>& Order() const { return order_; }
  // The unwrapped distance of a node settled by this object's searches.
  uint32_t Distance(NodeIndex n) const { return distances_[n]; }

 private:
  uint16_t State(NodeIndex n) const { return LabelState(labels_[n]); }
  const LinkRecord& Record(LinkIndex l) const { return pricing_.links ? pricing_.links[l] : net_.links[l]; }
  uint16_t Cost(LinkIndex l) const {
    const uint16_t attributes = Record(l).attributes;
    const uint16_t roadClass = attributes & LINK_CLASS_MASK;
    return LinkCostOf(pricing_.multipliers ? pricing_.multipliers[roadClass] : net_.classes[roadClass].multiplier,
                      (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT);
  }
  SearchResult Result(NodeIndex start) const {
    return start < labels_.size() && State(start) == LABEL_SETTLED ? SearchResult::Found : SearchResult::Unreachable;
  }
  NodeIndex Take() {
    for (uint32_t step = 0; step < QUEUE_BUCKETS; ++step) {
      std::vector<NodeIndex>& bucket = buckets_[(current_ + step) % QUEUE_BUCKETS];
      if (bucket.empty()) continue;
      current_ = (current_ + step) % QUEUE_BUCKETS;
      NodeIndex n = bucket.back();
      bucket.pop_back();
      return n;
    }
    return NONODE;
  }

  const RoadNetwork& net_;
  Pricing pricing_;
  std::vector<SearchLabel> labels_;
  std::vector<uint32_t> distances_;
  std::vector<std::vector<NodeIndex>> buckets_ = std::vector<std::vector<NodeIndex>>(QUEUE_BUCKETS);
  uint32_t current_ = 0;
  NodeIndex origin_ = NONODE;
  NodeIndex frontier_ = NONODE;
  std::vector<NodeIndex> order_;
};

struct Shape {
  const char* name;
  uint32_t columns, rows;  // a perturbed grid of roads to right and upper neighbours
  unsigned oneWayIn;       // one road in this many is one-way (0: none)
  uint16_t multiplierTop;  // random class multipliers below this; one class saturates
  bool longChain;          // a chain of costly roads through all nodes, for wrapping distances
};

// Nodes keep a random y within their grid row, so neighbours are not numbered in order; some roads
// are doubled, some nodes have no road, one class costs 2048 on most of its links.
void ShapedNetwork(NetworkBuilder& b, std::mt19937& rng, const Shape& shape) {
  const uint32_t count = shape.columns * shape.rows;
  for (uint32_t i = 0; i < count; ++i)
    b.AddNode(static_cast<uint16_t>((i % shape.columns) * 10 + rng() % 8),
              static_cast<uint16_t>((i / shape.columns) * 10 + rng() % 8));
  auto road = [&](uint32_t p, uint32_t q) {
    bool oneWay = shape.oneWayIn && rng() % shape.oneWayIn == 0;
    uint16_t roadClass = static_cast<uint16_t>(rng() % 16);
    uint16_t length = static_cast<uint16_t>(rng() % 1024);
    if (rng() % 2) std::swap(p, q);
    b.AddRoad(p, q, roadClass, length, oneWay);
    if (rng() % 40 == 0) b.AddRoad(p, q, roadClass, length);  // a parallel road of the same cost
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (rng() % 30 == 0) continue;  // a node without roads to its neighbours
    if ((i + 1) % shape.columns && rng() % 5) road(i, i + 1);
    if (i + shape.columns < count && rng() % 5) road(i, i + shape.columns);
  }
  if (shape.longChain)
    for (uint32_t i = 1; i < count; ++i) b.AddRoad(i - 1, i, 15, static_cast<uint16_t>(500 + rng() % 500));
}

void PriceRandomly(RouteWorkspace& data, std::mt19937& rng, const Shape& shape) {
  ComputeClassMultipliers(data.network);
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k)
    data.network.classes[k].multiplier = static_cast<uint16_t>(rng() % shape.multiplierTop);
  data.network.classes[rng() % 15].multiplier = 65535;
  if (shape.longChain) data.network.classes[15].multiplier = 128;  // 2048 on most chain links
  data.search.DiscardTree();
}

bool SameLabels(const RouteSearch& search, const ReferenceSearch& reference) {
  return std::memcmp(reference.Labels().data(), search.Labels(), search.Network().NodeCount() * sizeof(SearchLabel)) ==
         0;
}

using RouteSearchOrderTest = NetworkTest;

// The invariant of a label-setting search over the search's settled nodes: no settled node lies
// further from the destination than the drive over one link to a settled neighbour and on from
// there (SettledDistance(v) <= SettledDistance(u) + cost of the link v -> u). The exact order
// test pins down how ties fall; this states what any correct order must keep.
::testing::AssertionResult SettledLabelsAreTight(const RouteSearch& search) {
  const RoadNetwork& net = search.Network();
  const SearchLabel* labels = search.Labels();
  uint32_t settled = 0;
  for (uint32_t v = 0; v < net.NodeCount(); ++v) {
    if (LabelState(labels[v]) != LABEL_SETTLED) continue;
    ++settled;
    const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(v));
    for (LinkIndex l = span.first; l < span.end; ++l) {
      const NodeIndex u = net.LinkTarget(l);
      if (!net.LinkForward(l) || LabelState(labels[u]) != LABEL_SETTLED) continue;
      const uint32_t viaU = search.SettledDistance(u) + LinkCost(net, l);
      if (search.SettledDistance(static_cast<NodeIndex>(v)) > viaU)
        return ::testing::AssertionFailure()
               << "node " << v << " at " << search.SettledDistance(static_cast<NodeIndex>(v)) << ", over link " << l
               << " to node " << u << " only " << viaU;
    }
  }
  if (settled < 2) return ::testing::AssertionFailure() << "too few settled nodes to check";
  return ::testing::AssertionSuccess();
}

const Shape kShapes[] = {
    {"two-way grid", 24, 20, 0, 300, false},
    {"one-way roads", 20, 16, 4, 200, false},
    {"cheap links, many ties", 18, 18, 6, 3, false},
    {"wrapping distances", 16, 12, 0, 2000, true},
    {"more than one node block", 90, 50, 8, 400, false},
};

// Each resumed search asks for the node the reference settles next, so every single step of the
// tree is compared: the node settled, all labels, and the result.
TEST_F(RouteSearchOrderTest, EveryStepOfAResumedTreeMatchesThePlainSearch) {
  std::mt19937 rng(4711);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    workspace.Fresh(dir.c_str());
    NetworkBuilder b;
    ShapedNetwork(b, rng, shape);
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
    PriceRandomly(*workspace, rng, shape);
    ASSERT_TRUE(workspace.search().Prepare());
    const uint32_t n = workspace.network().NodeCount();
    for (int tree = 0; tree < 2; ++tree) {
      // The whole order first, from the labels as they are, toward a destination in the network's
      // main part.
      NodeIndex dest = NONODE;
      std::vector<NodeIndex> order;
      for (int pick = 0; pick < 50 && order.size() <= n / 2; ++pick) {
        dest = static_cast<NodeIndex>(rng() % n);
        ReferenceSearch whole(workspace.search());
        whole.Search(NONODE, dest);
        order = whole.Order();
        ASSERT_EQ(order.back(), NONODE);
        order.pop_back();
      }
      ASSERT_GT(order.size(), n / 2) << workspace.network().LinkCount() << " links";
      SCOPED_TRACE("destination " + std::to_string(dest));

      ReferenceSearch reference(workspace.search());
      uint32_t compared = 0;
      for (NodeIndex next : order) {
        const SearchResult expected = reference.Search(next, dest);
        ASSERT_EQ(workspace.search().Search(next, dest), expected) << "step " << compared;
        ASSERT_EQ(workspace.search().Frontier(), reference.Frontier()) << "step " << compared;
        ASSERT_TRUE(SameLabels(workspace.search(), reference)) << "step " << compared;
        ++compared;
      }
      // Past the last reachable node the queue runs dry; the tree then answers at once.
      const NodeIndex unreachable =
          static_cast<NodeIndex>(std::find_if(workspace.search().Labels(), workspace.search().Labels() + n,
                                              [](SearchLabel l) { return LabelState(l) != LABEL_SETTLED; }) -
                                 workspace.search().Labels());
      if (unreachable < n) {
        EXPECT_EQ(workspace.search().Search(unreachable, dest), reference.Search(unreachable, dest));
        EXPECT_EQ(workspace.search().Frontier(), NONODE);
        EXPECT_EQ(reference.Frontier(), NONODE);
        EXPECT_TRUE(SameLabels(workspace.search(), reference));
      }
      EXPECT_EQ(compared, order.size());
      EXPECT_TRUE(SettledLabelsAreTight(workspace.search()));
    }
  }
}

// Fresh trees toward random starts stop at the same node with the same labels and the same queue,
// which the next resumed query then shows.
TEST_F(RouteSearchOrderTest, FreshTreesStopWhereThePlainSearchStops) {
  std::mt19937 rng(1990);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    workspace.Fresh(dir.c_str());
    NetworkBuilder b;
    ShapedNetwork(b, rng, shape);
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
    PriceRandomly(*workspace, rng, shape);
    ASSERT_TRUE(workspace.search().Prepare());
    const uint32_t n = workspace.network().NodeCount();
    for (int query = 0; query < 30; ++query) {
      const NodeIndex start = static_cast<NodeIndex>(rng() % n), dest = static_cast<NodeIndex>(rng() % n);
      const NodeIndex later = static_cast<NodeIndex>(rng() % n);
      SCOPED_TRACE("from " + std::to_string(start) + " to " + std::to_string(dest));
      workspace.search().DiscardTree();
      ReferenceSearch reference(workspace.search());
      ASSERT_EQ(workspace.search().Search(start, dest), reference.Search(start, dest));
      ASSERT_EQ(workspace.search().Frontier(), reference.Frontier());
      ASSERT_TRUE(SameLabels(workspace.search(), reference));
      ASSERT_EQ(workspace.search().Search(later, dest), reference.Search(later, dest));
      ASSERT_EQ(workspace.search().Frontier(), reference.Frontier());
      ASSERT_TRUE(SameLabels(workspace.search(), reference));
    }
  }
}

// One tree toward dest under the search's pricing, checked against the plain search three ways:
// resumed one settled node at a time (the frontier after each step is the node the plain search
// settles next, so the whole settling order is compared), then grown again in one call; each time
// with every label and every settled node's unwrapped distance (its laps) compared.
::testing::AssertionResult SameTreeAsThePlainSearch(RouteSearch& search, const Pricing& pricing, NodeIndex dest) {
  const uint32_t n = search.Network().NodeCount();
  if (!search.Prepare()) return ::testing::AssertionFailure() << "no labels";
  search.DiscardTree();
  ReferenceSearch whole(search, pricing);
  whole.Search(NONODE, dest);
  std::vector<NodeIndex> order = whole.Order();
  if (order.empty() || order.back() != NONODE) return ::testing::AssertionFailure() << "the plain search did not end";
  order.pop_back();
  auto unsettled = [&] {
    for (uint32_t v = 0; v < n; ++v)
      if (LabelState(whole.Labels()[v]) != LABEL_SETTLED) return static_cast<NodeIndex>(v);
    return NONODE;
  };
  const NodeIndex beyond = unsettled();
  auto sameLabels = [&](const char* how) -> ::testing::AssertionResult {
    if (std::memcmp(whole.Labels().data(), search.Labels(), n * sizeof(SearchLabel)) != 0)
      return ::testing::AssertionFailure() << how << ": the labels differ";
    for (uint32_t v = 0; v < n; ++v)
      if (LabelState(whole.Labels()[v]) == LABEL_SETTLED &&
          search.SettledDistance(static_cast<NodeIndex>(v)) != whole.Distance(static_cast<NodeIndex>(v)))
        return ::testing::AssertionFailure()
               << how << ": node " << v << " at " << search.SettledDistance(static_cast<NodeIndex>(v))
               << ", the plain search " << whole.Distance(static_cast<NodeIndex>(v));
    return ::testing::AssertionSuccess();
  };

  for (size_t step = 0; step < order.size(); ++step) {
    if (search.Search(order[step], dest) != SearchResult::Found || search.Frontier() != order[step])
      return ::testing::AssertionFailure() << "step " << step << " of " << order.size() << ": settled "
                                           << search.Frontier() << ", the plain search " << order[step];
  }
  if (beyond != NONODE) {
    if (search.Search(beyond, dest) != SearchResult::Unreachable || search.Frontier() != NONODE)
      return ::testing::AssertionFailure() << "the queue did not run dry after the last reachable node";
  }
  if (auto same = sameLabels("resumed"); !same) return same;

  search.DiscardTree();
  const NodeIndex last = beyond != NONODE ? beyond : order.empty() ? dest : order.back();
  const SearchResult expected = beyond != NONODE ? SearchResult::Unreachable : SearchResult::Found;
  if (search.Search(last, dest) != expected) return ::testing::AssertionFailure() << "one call: wrong result";
  if (search.Frontier() != (beyond != NONODE ? NONODE : last))
    return ::testing::AssertionFailure() << "one call: stopped at " << search.Frontier();
  return sameLabels("one call");
}

// Prices the search one of four ways, the k-th: by the network, with a few classes left out, by a
// route type of its own, or over a link table of other lengths (`table`, kept by the caller).
Pricing PriceSearch(RouteSearch& search, int k, std::mt19937& rng, std::vector<LinkRecord>& table,
                    uint16_t (&multipliers)[ROAD_CLASS_COUNT]) {
  const RoadNetwork& net = search.Network();
  search.SetExcludedClasses(0);
  search.ClearRouteType();
  search.UseLinkTable(nullptr);
  search.DiscardTree();
  Pricing pricing;
  switch (k % 4) {
    case 1:
      pricing.excluded = static_cast<uint16_t>((1u << (rng() % 16)) | (1u << (rng() % 16)));
      search.SetExcludedClasses(pricing.excluded);
      break;
    case 2: {
      const RouteType type = static_cast<RouteType>(rng() % 3);
      for (int c = 0; c < ROAD_CLASS_COUNT; ++c) multipliers[c] = net.classes[c].multiplier;
      ComputeMultipliersFor(net, type, multipliers);
      search.SetRouteType(type);
      pricing.multipliers = multipliers;
      break;
    }
    case 3:
      table.assign(net.links.get(), net.links.get() + net.LinkCount());
      for (LinkRecord& link : table)
        if (rng() % 3 == 0)
          link.attributes =
              static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) | ((rng() % 1024) << LINK_LENGTH_SHIFT));
      search.UseLinkTable(table.data());
      pricing.links = table.data();
      break;
    default:
      break;
  }
  return pricing;
}

// Many random networks: two-way and one-way roads, parallel roads, ties from cheap links, distances
// that wrap past 16384, nodes and parts the destination cannot reach, more than one node block;
// repriced between trees by writing the multipliers without a new version, as a caller may.
TEST_F(RouteSearchOrderTest, WholeTreesMatchThePlainSearchOnManyRandomNetworks) {
  std::mt19937 rng(26);
  const unsigned oneWays[] = {0, 2, 3, 5, 12};
  const uint16_t multiplierTops[] = {2, 3, 8, 60, 400, 3000};
  std::vector<LinkRecord> table;
  uint16_t multipliers[ROAD_CLASS_COUNT];
  for (int network = 0; network < 36; ++network) {
    const Shape random{"random",
                       static_cast<uint32_t>(4 + rng() % 40),
                       static_cast<uint32_t>(3 + rng() % 30),
                       oneWays[rng() % 5],
                       multiplierTops[rng() % 6],
                       rng() % 4 == 0};
    // The last two: more than one node block, and enough nodes for the search's own numbering.
    const Shape shape = network == 35   ? Shape{"two blocks", 100, 45, 6, 500, false}
                        : network == 34 ? Shape{"own numbers", 130, 130, 7, 400, false}
                                        : random;
    SCOPED_TRACE("network " + std::to_string(network) + ": " + std::to_string(shape.columns) + " x " +
                 std::to_string(shape.rows));
    workspace.Fresh(dir.c_str());
    NetworkBuilder b;
    ShapedNetwork(b, rng, shape);
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
    const uint32_t n = workspace.network().NodeCount();
    for (int tree = 0; tree < 8; ++tree) {
      if (tree % 3 == 0) PriceRandomly(*workspace, rng, shape);
      const Pricing pricing = PriceSearch(workspace.search(), tree, rng, table, multipliers);
      const NodeIndex dest = static_cast<NodeIndex>(rng() % n);
      SCOPED_TRACE("tree " + std::to_string(tree) + " to " + std::to_string(dest));
      ASSERT_TRUE(SameTreeAsThePlainSearch(workspace.search(), pricing, dest));
    }
    PriceSearch(workspace.search(), 0, rng, table, multipliers);
  }
}

#ifdef TARVIK_DATA_TR
// The bundled network, toward many destinations, priced as it is loaded and the other three ways.
TEST_F(RouteSearchOrderTest, WholeTreesMatchThePlainSearchOnTheBundledNetwork) {
  TestWorkspace turkey(TARVIK_DATA_TR);
  turkey.network().paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(turkey.network(), NET_LINKS | NET_ROUTING | NET_NODES), 0);
  ComputeClassMultipliers(turkey.network());
  const uint32_t n = turkey.network().NodeCount();
  ASSERT_GT(n, 1000u);
  std::mt19937 rng(2027);
  std::vector<LinkRecord> table;
  uint16_t multipliers[ROAD_CLASS_COUNT];
  for (int tree = 0; tree < 48; ++tree) {
    const Pricing pricing = PriceSearch(turkey.search(), tree % 6 < 3 ? 0 : tree, rng, table, multipliers);
    const NodeIndex dest = static_cast<NodeIndex>(rng() % n);
    SCOPED_TRACE("tree " + std::to_string(tree) + " to " + std::to_string(dest));
    ASSERT_TRUE(SameTreeAsThePlainSearch(turkey.search(), pricing, dest));
  }
  PriceSearch(turkey.search(), 0, rng, table, multipliers);
}
#endif

}  // namespace
