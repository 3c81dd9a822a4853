// The route search on a country-sized network: 65,535 nodes on a perturbed grid with about three
// links a node and a mix of road classes. Measured in one run: loading the network, a fresh query
// between random nodes, a query answered from a kept tree, and a full tree; beside the full tree,
// on the same graph and the same link costs, Boost Graph Library's dijkstra_shortest_paths, a
// plain binary-heap Dijkstra and the floor of one pass over the edges.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <queue>
#include <random>
#include <vector>

#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "bench/common/grid_network.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t GRID = BENCH_GRID;

struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("tarvik_bench_route_" + std::to_string(::getpid()));
  RoadNetwork network{dir.string()};  // written in the constructor
  RouteSearch search{network};
  NodeIndex isolated = NONODE;
  std::vector<NodeIndex> connected;  // nodes of the grid's main component
  Fixture() {
    fs::create_directories(dir);
    NetworkBuilder b;
    uint32_t lonely = AddBenchGrid(b);
    std::string error;
    if (b.Write(dir.c_str(), &error) != 0) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      std::abort();
    }
    isolated = b.FileNode(lonely);
    network.paramsWriteBack = false;
    if (!LoadNetwork(network, NET_LINKS | NET_ROUTING | NET_NODES)) std::abort();
    ComputeClassMultipliers(network);
    // The main component: what a search from the grid's centre settles.
    NodeIndex centre = b.FileNode(GRID * (GRID / 2) + GRID / 2);
    search.DiscardTree();
    search.Search(isolated, centre);
    for (uint32_t n = 0; n < network.NodeCount(); ++n)
      if (LabelState(search.Labels()[n]) == LABEL_SETTLED) connected.push_back(static_cast<NodeIndex>(n));
  }
  ~Fixture() {
    LoadNetwork(network, 0);
    fs::remove_all(dir);
  }
};

Fixture& Net() {
  static Fixture fixture;
  return fixture;
}

// The network as a forward adjacency (u -> v drivable, with the search's cost) reversed, so that a
// tree from the destination is grown as the route search grows it.
struct Reversed {
  std::vector<uint32_t> first;                       // CSR offsets
  std::vector<std::pair<uint32_t, uint32_t>> edges;  // (from, cost): drives from -> this node
};
const Reversed& ReversedGraph() {
  static Reversed graph = [] {
    Fixture& net = Net();
    const uint32_t n = net.network.NodeCount();
    Reversed g;
    g.first.assign(n + 1, 0);
    for (uint32_t d = 0; d < n; ++d) {
      LinkSpan span = net.network.LinkRange(static_cast<NodeIndex>(d));
      for (LinkIndex l = span.first; l < span.end; ++l)
        if (net.network.LinkBackward(l)) g.edges.push_back({net.network.LinkTarget(l), LinkCost(net.network, l)});
      g.first[d + 1] = static_cast<uint32_t>(g.edges.size());
    }
    return g;
  }();
  return graph;
}

void BM_LoadNetwork(benchmark::State& state) {
  Fixture& net = Net();
  LoadNetwork(net.network, 0);
  for (auto _ : state) {
    if (!LoadNetwork(net.network, NET_LINKS | NET_ROUTING | NET_NODES)) state.SkipWithError("load failed");
    state.PauseTiming();
    LoadNetwork(net.network, 0);
    state.ResumeTiming();
  }
  LoadNetwork(net.network, NET_LINKS | NET_ROUTING | NET_NODES);
  ComputeClassMultipliers(net.network);
  state.counters["nodes"] = net.network.NodeCount();
  state.counters["links"] = net.network.LinkCount();
  (void)net;
}

void BM_FreshQuery(benchmark::State& state) {
  Fixture& net = Net();
  std::mt19937 rng(7);
  uint64_t links = 0;
  for (auto _ : state) {
    NodeIndex a = net.connected[rng() % net.connected.size()], b = net.connected[rng() % net.connected.size()];
    net.search.DiscardTree();
    RouteLinks route = net.search.ComputeRoute(a, b).links;
    for (size_t i = 0; route && route[i] != NOROAD; ++i) ++links;
    FreeRoute(route);
  }
  state.counters["links/route"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
  state.counters["queueBlocks"] = net.search.Queue().blockCount;
}

// The answer from a kept tree that already settled the start: SearchRoute returns at once.
void BM_KeptTreeAnswer(benchmark::State& state) {
  Fixture& net = Net();
  NodeIndex dest = net.connected[net.connected.size() / 3];
  net.search.DiscardTree();
  net.search.Search(net.isolated, dest);  // the whole tree
  std::mt19937 rng(11);
  for (auto _ : state) {
    NodeIndex a = net.connected[rng() % net.connected.size()];
    benchmark::DoNotOptimize(net.search.Search(a, dest));
  }
}

// The same, with the route read off into its array as the program does.
void BM_KeptTreeRoute(benchmark::State& state) {
  Fixture& net = Net();
  NodeIndex dest = net.connected[net.connected.size() / 3];
  net.search.DiscardTree();
  net.search.Search(net.isolated, dest);
  std::mt19937 rng(11);
  uint64_t links = 0;
  for (auto _ : state) {
    NodeIndex a = net.connected[rng() % net.connected.size()];
    if (a == dest) continue;
    RouteLinks route = net.search.ComputeRoute(a, dest).links;
    for (size_t i = 0; route && route[i] != NOROAD; ++i) ++links;
    FreeRoute(route);
  }
  state.counters["links/route"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
}

void BM_FullTree(benchmark::State& state) {
  Fixture& net = Net();
  std::mt19937 rng(3);
  uint64_t blocksBefore = net.search.Queue().blockCount;
  for (auto _ : state) {
    net.search.DiscardTree();
    benchmark::DoNotOptimize(net.search.Search(net.isolated, net.connected[rng() % net.connected.size()]));
  }
  state.counters["nodes"] = net.network.NodeCount();
  // What the loop works on a node: a label and a lap count (the read-off compares unwrapped
  // distances), the distance it compares and the node's first arc (8 bytes), its place in the order
  // settled (2 bytes); and the search's arc table, 4 bytes an arc (a link the node is reached along).
  state.counters["searchBytes/node"] = sizeof(SearchLabel) + sizeof(uint16_t) + 8 + sizeof(NodeIndex);
  uint64_t arcs = 0;
  for (uint32_t n = 0; n < net.network.NodeCount(); ++n) {
    const LinkSpan span = net.network.LinkRange(static_cast<NodeIndex>(n));
    for (LinkIndex l = span.first; l < span.end; ++l) arcs += net.network.LinkBackward(l);
  }
  state.counters["arcBytes/node"] = 4.0 * static_cast<double>(arcs) / net.network.NodeCount();
  state.counters["queueBlocks"] = net.search.Queue().blockCount;
  state.counters["blocksAddedInRun"] = static_cast<double>(net.search.Queue().blockCount - blocksBefore);
}

// The first tree of a search made anew over the loaded network: with its labels, its own node
// numbers and its arc table made first (what one query of a process pays once).
void BM_FirstFullTree(benchmark::State& state) {
  Fixture& net = Net();
  std::mt19937 rng(3);
  for (auto _ : state) {
    RouteSearch search{net.network};
    benchmark::DoNotOptimize(search.Search(net.isolated, net.connected[rng() % net.connected.size()]));
  }
}

void BM_BoostDijkstraFullTree(benchmark::State& state) {
  Fixture& net = Net();
  const Reversed& g = ReversedGraph();
  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, uint32_t>>;
  const uint32_t n = net.network.NodeCount();
  Graph graph(n);
  for (uint32_t v = 0; v < n; ++v)
    for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e)
      boost::add_edge(v, g.edges[e].first, g.edges[e].second, graph);
  std::vector<uint32_t> dist(n);
  std::vector<Graph::vertex_descriptor> pred(n);
  std::mt19937 rng(3);
  for (auto _ : state) {
    uint32_t source = net.connected[rng() % net.connected.size()];
    boost::dijkstra_shortest_paths(graph, source, boost::predecessor_map(pred.data()).distance_map(dist.data()));
    benchmark::DoNotOptimize(dist.data());
  }
}

void BM_BinaryHeapDijkstraFullTree(benchmark::State& state) {
  Fixture& net = Net();
  const Reversed& g = ReversedGraph();
  const uint32_t n = net.network.NodeCount();
  std::vector<uint32_t> dist(n);
  using Item = std::pair<uint32_t, uint32_t>;
  std::vector<Item> storage;
  storage.reserve(g.edges.size() + 1);
  std::mt19937 rng(3);
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), UINT32_MAX);
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap(std::greater<Item>(), std::move(storage));
    uint32_t source = net.connected[rng() % net.connected.size()];
    dist[source] = 0;
    heap.push({0, source});
    while (!heap.empty()) {
      auto [d, v] = heap.top();
      heap.pop();
      if (d != dist[v]) continue;
      for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e) {
        auto [u, c] = g.edges[e];
        if (d + c < dist[u]) heap.push({dist[u] = d + c, u});
      }
    }
    benchmark::DoNotOptimize(dist.data());
    storage = std::vector<Item>();
    storage.reserve(g.edges.size() + 1);
  }
}

// The floor of any search over these edges: one pass over the flat array of the same edges as
// the peers search (reversed, with their costs), each edge read once: what reading them alone
// costs, with no queue, no labels and no settling order.
void BM_FlatEdgePassFloor(benchmark::State& state) {
  const Reversed& g = ReversedGraph();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto& [from, cost] : g.edges) sum += from ^ cost;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["edges"] = static_cast<double>(g.edges.size());
}

BENCHMARK(BM_LoadNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptTreeAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptTreeRoute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostDijkstraFullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryHeapDijkstraFullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatEdgePassFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
