#include "tools/mkdata/road_generalisation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include "network/road_network.h"
#include "platform/segment_distance.h"
#include "tools/mkdata/parallel_for.h"

using namespace tarvik;

namespace tarvik {

// From the least to the most important class, each of 0 to 15 once. Importance turns position k
// into 15 - k, so class 14 ranks 15 and class 0 ranks 0; a class missing here would rank 16,
// behind all others.
const int CLASS_DROP_ORDER[16] = {14, 6, 13, 5, 12, 4, 11, 7, 3, 10, 2, 9, 1, 15, 8, 0};

namespace {

// Spans of more points than this split in their middle part when the farthest point lies near an
// end (SimplifyLine).
constexpr size_t SIMPLIFY_BALANCED_SPAN = 64;
constexpr uint32_t NONE = UINT32_MAX;
// The relative rounding of a squared distance, with a wide margin: a point whose squared distance
// is this much below the largest of its span lies nearer than the farthest point (SimplifyLine).
constexpr double SIMPLIFY_SQUARED_ROUNDING = 1e-9;
// BuildChains simplifies the edges it made once they hold this many points (a few MB), spread over
// the cores in pieces of at least this many edges a thread.
constexpr size_t SIMPLIFY_BATCH_POINTS = size_t{1} << 18;
constexpr size_t SIMPLIFY_EDGES_PER_THREAD = 16;

// Importance of a class: 0 for the most important (motorway).
int Importance(int roadClass) {
  for (int k = 0; k < 16; ++k)
    if (CLASS_DROP_ORDER[k] == roadClass) return 15 - k;
  return 16;
}

// Adjacency of the live edges: for each node the edges at it.
std::vector<std::vector<uint32_t>> Adjacency(const GeneralNetwork& net) {
  std::vector<std::vector<uint32_t>> adj(net.nodes.size());
  for (uint32_t e = 0; e < net.edges.size(); ++e) {
    adj[net.edges[e].a].push_back(e);
    // A loop is listed once at its node, so the list size counts edges and not edge ends.
    if (net.edges[e].b != net.edges[e].a) adj[net.edges[e].b].push_back(e);
  }
  return adj;
}

// Keeps only the nodes that edges use, numbered in their old order.
void Renumber(GeneralNetwork* net) {
  std::vector<uint32_t> map(net->nodes.size(), NONE);
  // The 0 is only a mark for "used"; the loop below replaces it by the new number.
  for (const GeneralEdge& e : net->edges) map[e.a] = map[e.b] = 0;
  std::vector<LonLat> nodes;
  std::vector<uint8_t> fixed;
  for (size_t n = 0; n < map.size(); ++n) {
    if (map[n] == NONE) continue;
    map[n] = static_cast<uint32_t>(nodes.size());
    nodes.push_back(net->nodes[n]);
    fixed.push_back(net->fixed[n]);
  }
  net->fixed = std::move(fixed);
  for (GeneralEdge& e : net->edges) {
    e.a = map[e.a];
    e.b = map[e.b];
  }
  net->nodes = std::move(nodes);
}

void Reverse(GeneralEdge* e) {
  std::swap(e->a, e->b);
  std::reverse(e->shape.begin(), e->shape.end());
  e->simplifiedKm = -1;
}

// Simplifies an edge's shape at the tolerance, unless it is known to be simplified at it already
// (simplifying a line that kept all its points keeps them all again).
void SimplifyShape(GeneralEdge* e, double toleranceKm) {
  if (e->simplifiedKm == toleranceKm) return;
  std::vector<LonLat> simple = SimplifyLine(e->shape, toleranceKm);
  e->simplifiedKm = simple.size() == e->shape.size() ? toleranceKm : -1;
  e->shape = std::move(simple);
}

// The edges not marked dead, in their order.
void DropDeadEdges(GeneralNetwork* net, const std::vector<bool>& dead) {
  std::vector<GeneralEdge> edges;
  for (size_t e = 0; e < net->edges.size(); ++e)
    if (!dead[e]) edges.push_back(std::move(net->edges[e]));
  net->edges = std::move(edges);
}

bool DropLoops(GeneralNetwork* net) {
  const size_t before = net->edges.size();
  net->edges.erase(
      std::remove_if(net->edges.begin(), net->edges.end(), [](const GeneralEdge& e) { return e.a == e.b; }),
      net->edges.end());
  return net->edges.size() != before;
}

// Edges between one pair of nodes: the two carriageways of a road (one-way, opposite, of one class
// and name and about one length) become one two-way edge of their mean length; an edge that a kept one of at most 3 %
// less length already serves in its directions is dropped.
bool MergeParallels(GeneralNetwork* net) {
  std::vector<uint32_t> order(net->edges.size());
  std::iota(order.begin(), order.end(), 0u);
  auto key = [&](uint32_t e) {
    const GeneralEdge& x = net->edges[e];
    return std::make_pair(std::min(x.a, x.b), std::max(x.a, x.b));
  };
  std::sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) {
    const auto kp = key(p), kq = key(q);
    return kp != kq ? kp < kq : net->edges[p].km < net->edges[q].km;
  });
  std::vector<bool> dead(net->edges.size(), false);
  bool changed = false;
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j < order.size() && key(order[j]) == key(order[i])) ++j;
    if (j - i > 1) {
      // Carriageway pairs first: the two halves of one road (its class and name), then halves of
      // nearly one length (within 2 %) whatever they are called. Two roads side by side (a
      // motorway and the old main road beside it) are not one road.
      for (int pass = 0; pass < 2; ++pass)
        for (size_t p = i; p < j; ++p) {
          GeneralEdge& f = net->edges[order[p]];
          if (dead[order[p]] || !f.oneway) continue;
          for (size_t q = p + 1; q < j; ++q) {
            GeneralEdge& g = net->edges[order[q]];
            if (dead[order[q]] || !g.oneway || g.a == f.a) continue;
            const bool sameRoad = f.roadClass == g.roadClass && f.name == g.name;
            if (pass == 0 && !sameRoad) continue;
            if (std::abs(f.km - g.km) > (pass == 0 ? 0.15 : 0.02) * std::max(f.km, g.km)) continue;
            f.km = (f.km + g.km) / 2;
            f.oneway = false;
            if (Importance(g.roadClass) < Importance(f.roadClass)) f.roadClass = g.roadClass;
            if (f.name == 0) f.name = g.name;
            dead[order[q]] = true;
            changed = true;
            break;
          }
        }
      std::vector<uint32_t> kept;
      for (size_t p = i; p < j; ++p) {
        const uint32_t e = order[p];
        if (dead[e]) continue;
        const GeneralEdge& x = net->edges[e];
        bool covered = false;
        for (uint32_t k : kept) {
          const GeneralEdge& y = net->edges[k];
          const bool serves = !y.oneway || (x.oneway && x.a == y.a);
          if (serves && x.km <= 1.03 * y.km) covered = true;
        }
        if (covered) {
          dead[e] = true;
          changed = true;
        } else {
          kept.push_back(e);
        }
      }
    }
    i = j;
  }
  if (!changed) return false;
  DropDeadEdges(net, dead);
  return true;
}

// A node where exactly two edges of one road meet (same class and name, both two-way, or one-way
// through it) is contracted: the two become one edge with the summed length.
bool ContractChains(GeneralNetwork* net, double simplifyKm) {
  auto adj = Adjacency(*net);
  std::vector<bool> dead(net->edges.size(), false);
  bool changed = false;
  for (uint32_t n = 0; n < adj.size(); ++n) {
    auto& list = adj[n];
    list.erase(std::remove_if(list.begin(), list.end(), [&](uint32_t e) { return dead[e]; }), list.end());
    if (list.size() != 2 || net->fixed[n]) continue;
    const uint32_t e1 = list[0], e2 = list[1];
    GeneralEdge& x = net->edges[e1];
    GeneralEdge& y = net->edges[e2];
    const uint32_t u = x.a == n ? x.b : x.a, w = y.a == n ? y.b : y.a;
    if (u == n || w == n || u == w) continue;
    if (x.roadClass != y.roadClass || x.name != y.name || x.oneway != y.oneway) continue;
    if (x.oneway && !((x.b == n && y.a == n) || (y.b == n && x.a == n))) continue;
    // Orient x as u -> n and y as n -> w (one-way: x is the edge into n).
    GeneralEdge* into = &x;
    GeneralEdge* out = &y;
    uint32_t intoIndex = e1, outIndex = e2;
    if (x.oneway && x.a == n) {
      std::swap(into, out);
      std::swap(intoIndex, outIndex);
    }
    if (!into->oneway) {
      if (into->b != n) Reverse(into);
      if (out->a != n) Reverse(out);
    }
    into->shape.insert(into->shape.end(), out->shape.begin() + 1, out->shape.end());
    into->simplifiedKm = -1;
    into->km += out->km;
    into->b = out->b;
    dead[outIndex] = true;
    changed = true;
    // The far end of the dropped edge now meets the merged one.
    for (uint32_t& e : adj[into->b])
      if (e == outIndex) e = intoIndex;
    list.clear();
  }
  if (!changed) return false;
  std::vector<GeneralEdge> edges;
  for (size_t e = 0; e < net->edges.size(); ++e) {
    if (dead[e]) continue;
    GeneralEdge& x = net->edges[e];
    SimplifyShape(&x, simplifyKm);
    edges.push_back(std::move(x));
  }
  net->edges = std::move(edges);
  return true;
}

// A two-way edge shorter than foldKm from a crossing (four roads or more) to a junction of fewer
// roads, at most three (a side street a few metres past a crossing, a street across the second
// carriageway of a road), becomes part of the crossing: the roads at the other junction take the
// edge, its line and its length, and begin at the crossing. A route along the edge is as long as
// before, one that turns at the other junction between its own roads is twice the edge's length
// longer (to the crossing and back), none is shorter (each new edge is a way along the old ones),
// and the crossing's own roads are not touched. Stored, the edge would weigh at least 0.1 km, a
// block's length. One edge at a node a round.
bool FoldShortEdges(GeneralNetwork* net, double foldKm) {
  if (foldKm <= 0) return false;
  const auto adj = Adjacency(*net);
  std::vector<uint32_t> order;
  for (uint32_t e = 0; e < net->edges.size(); ++e) {
    const GeneralEdge& x = net->edges[e];
    if (!x.oneway && x.a != x.b && x.km < foldKm) order.push_back(e);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t p, uint32_t q) { return net->edges[p].km < net->edges[q].km; });
  std::vector<bool> dead(net->edges.size(), false), touched(net->nodes.size(), false);
  bool changed = false;
  for (uint32_t e : order) {
    uint32_t u = net->edges[e].a, v = net->edges[e].b;
    if (touched[u] || touched[v] || adj[u].size() < 2 || adj[v].size() < 2) continue;
    if (adj[v].size() > adj[u].size()) std::swap(u, v);  // u: the crossing
    if (adj[u].size() < 4 || adj[v].size() > 3) continue;
    touched[u] = touched[v] = true;
    dead[e] = true;
    changed = true;
    GeneralEdge& x = net->edges[e];
    std::vector<LonLat> piece = x.shape;  // from the crossing to v
    if (x.a != u) std::reverse(piece.begin(), piece.end());
    for (uint32_t f : adj[v]) {
      if (f == e) continue;
      GeneralEdge& y = net->edges[f];
      if (y.a == v) {
        std::vector<LonLat> shape = piece;
        shape.insert(shape.end(), y.shape.begin() + 1, y.shape.end());
        y.shape = std::move(shape);
        y.km += x.km;
        y.a = u;
      }
      if (y.b == v) {
        y.shape.pop_back();
        y.shape.insert(y.shape.end(), piece.rbegin(), piece.rend());
        y.km += x.km;
        y.b = u;
      }
      y.simplifiedKm = -1;
    }
    net->fixed[u] |= net->fixed[v];
  }
  if (!changed) return false;
  DropDeadEdges(net, dead);
  return true;
}

// The strongly connected pieces of the road graph (a two-way edge leads both ways, a one-way one
// from a to b): by node, the number of its piece. Tarjan's algorithm with its own stack, so that a
// long chain of nodes cannot overflow the call stack.
std::vector<uint32_t> StrongPieces(const GeneralNetwork& net) {
  const uint32_t n = static_cast<uint32_t>(net.nodes.size());
  std::vector<uint32_t> start(n + 1, 0);
  for (const GeneralEdge& e : net.edges) {
    ++start[e.a + 1];
    if (!e.oneway) ++start[e.b + 1];
  }
  for (uint32_t i = 0; i < n; ++i) start[i + 1] += start[i];
  std::vector<uint32_t> next(start[n]);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const GeneralEdge& e : net.edges) {
      next[fill[e.a]++] = e.b;
      if (!e.oneway) next[fill[e.b]++] = e.a;
    }
  }
  std::vector<uint32_t> index(n, NONE), low(n, 0), piece(n, NONE), stack;
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // node, next arc to follow
  uint32_t counter = 0, pieces = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (index[root] != NONE) continue;
    calls.push_back({root, start[root]});
    index[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [v, arc] = calls.back();
      if (arc < start[v + 1]) {
        const uint32_t w = next[arc++];
        if (index[w] == NONE) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          calls.push_back({w, start[w]});
        } else if (piece[w] == NONE) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const uint32_t done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] == index[done]) {
        for (;;) {
          const uint32_t w = stack.back();
          stack.pop_back();
          piece[w] = pieces;
          if (w == done) break;
        }
        ++pieces;
      }
    }
  }
  return piece;
}

// Keeps the strongly connected piece with the most km of road: every node of it can be reached
// from every other, also over one-way roads. A one-way carriageway that leaves the extract, and
// whatever hangs on it alone, is left out.
uint32_t KeepLargestPiece(GeneralNetwork* net) {
  const std::vector<uint32_t> piece = StrongPieces(*net);
  std::unordered_map<uint32_t, double> km;
  for (const GeneralEdge& e : net->edges)
    if (piece[e.a] == piece[e.b]) km[piece[e.a]] += e.km;
  uint32_t best = NONE;
  double bestKm = -1;
  for (const auto& [p, k] : km)
    if (k > bestKm || (k == bestKm && p < best)) {
      best = p;
      bestKm = k;
    }
  const size_t before = net->edges.size();
  net->edges.erase(std::remove_if(net->edges.begin(), net->edges.end(),
                                  [&](const GeneralEdge& e) { return piece[e.a] != best || piece[e.b] != best; }),
                   net->edges.end());
  return static_cast<uint32_t>(before - net->edges.size());
}

}  // namespace

std::vector<LonLat> SimplifyLine(const std::vector<LonLat>& line, double toleranceKm) {
  if (line.size() <= 2 || toleranceKm <= 0) return line;
  // Local plane in km about the line's first point, computed once for every point.
  const double kx = EARTH_RADIUS_KM * DEG * std::cos(line[0].lat * DEG), ky = EARTH_RADIUS_KM * DEG;
  std::vector<double> px(line.size()), py(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    px[i] = line[i].lon * kx;
    py[i] = line[i].lat * ky;
  }
  std::vector<bool> keep(line.size(), false);
  keep.front() = keep.back() = true;
  std::vector<double> squared(line.size());  // by point: its squared distance from the span's chord
  std::vector<std::pair<size_t, size_t>> stack{{0, line.size() - 1}};
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    stack.pop_back();
    if (e <= s + 1) continue;
    const double ax = px[s], ay = py[s];
    const double bx = px[e] - ax, by = py[e] - ay;
    // The farthest point of the span, and the farthest of its middle part (all but an eighth at
    // each end) on a long span: first by the squared distances, then by the distance of the
    // points whose squared distance comes within rounding of the largest (only those can be the
    // farthest, and the first of the farthest is taken, as a scan by distance takes it).
    const size_t margin = e - s > SIMPLIFY_BALANCED_SPAN ? (e - s) / 8 : 0;
    double most = -1, middleMost = -1;
    for (size_t i = s + 1; i < e; ++i) {
      const double d2 = SquaredDistanceToSegment(px[i] - ax, py[i] - ay, bx, by);
      squared[i] = d2;
      most = std::max(most, d2);
      if (margin && i >= s + margin && i <= e - margin) middleMost = std::max(middleMost, d2);
    }
    const double near = 1 - SIMPLIFY_SQUARED_ROUNDING;
    double worst = -1, middleWorst = -1;
    size_t at = s, middleAt = s;
    for (size_t i = s + 1; i < e; ++i) {
      const bool candidate = squared[i] >= most * near;
      const bool middleCandidate = margin && i >= s + margin && i <= e - margin && squared[i] >= middleMost * near;
      if (!candidate && !middleCandidate) continue;
      const double d = NearestOnSegment(px[i] - ax, py[i] - ay, bx, by).distance;
      if (d > worst) {
        worst = d;
        at = i;
      }
      if (middleCandidate && d > middleWorst) {
        middleWorst = d;
        middleAt = i;
      }
    }
    if (worst > toleranceKm) {
      // Splitting a long span next to an end leaves nearly all of it to scan again, and a regular
      // zigzag does so at every step (quadratic work). Where the middle part is off the tolerance
      // too, the split goes there: every dropped point still lies within the tolerance of the kept
      // line, and the spans halve.
      if (margin && (at < s + margin || at > e - margin) && middleWorst > toleranceKm) at = middleAt;
      keep[at] = true;
      stack.push_back({s, at});
      stack.push_back({at, e});
    }
  }
  std::vector<LonLat> out;
  for (size_t i = 0; i < line.size(); ++i)
    if (keep[i]) out.push_back(line[i]);
  return out;
}

GeneralNetwork BuildChains(const OsmExtract& x, double simplifyKm, const std::vector<uint32_t>& placeNodes) {
  std::vector<uint8_t> use(x.nodes.size(), 0);
  for (uint32_t n : placeNodes) use[n] = 10;
  for (const OsmRoadWay& r : x.roads) {
    for (uint32_t k = r.first; k < r.first + r.count; ++k)
      if ((k == r.first || x.refs[k] != x.refs[k - 1]) && use[x.refs[k]] < 9) ++use[x.refs[k]];
    use[x.refs[r.first]] = std::max<uint8_t>(use[x.refs[r.first]], 9);
    use[x.refs[r.first + r.count - 1]] = std::max<uint8_t>(use[x.refs[r.first + r.count - 1]], 9);
  }
  GeneralNetwork net;
  std::vector<uint32_t> junction(x.nodes.size(), NONE);
  auto nodeOf = [&](uint32_t ref) {
    if (junction[ref] == NONE) {
      junction[ref] = static_cast<uint32_t>(net.nodes.size());
      net.nodes.push_back(x.nodes[ref]);
      net.fixed.push_back(use[ref] == 10 ? 1 : 0);
    }
    return junction[ref];
  };
  // The edges' shapes are simplified in batches, each spread over the cores (an edge's shape is its
  // own), so that the unsimplified points of a few ways at most are held at once.
  size_t pendingPoints = 0, pendingFrom = 0;
  auto simplifyPending = [&] {
    ParallelFor(
        net.edges.size() - pendingFrom, [&](size_t i) { SimplifyShape(&net.edges[pendingFrom + i], simplifyKm); },
        SIMPLIFY_EDGES_PER_THREAD);
    pendingFrom = net.edges.size();
    pendingPoints = 0;
  };
  for (const OsmRoadWay& r : x.roads) {
    GeneralEdge e;
    e.roadClass = r.roadClass;
    e.oneway = r.oneway;
    e.name = r.name;
    e.way = r.id;
    e.file = r.file;
    e.a = nodeOf(x.refs[r.first]);
    e.shape = {x.nodes[x.refs[r.first]]};
    for (uint32_t k = r.first + 1; k < r.first + r.count; ++k) {
      const uint32_t ref = x.refs[k];
      if (ref == x.refs[k - 1]) continue;
      const LonLat& p = x.nodes[ref];
      e.km += x.refKm[k];
      e.shape.push_back(p);
      if (use[ref] < 2) continue;
      e.b = nodeOf(ref);
      pendingPoints += e.shape.size();
      net.edges.push_back(e);
      e.a = e.b;
      e.km = 0;
      e.shape = {p};
      e.simplifiedKm = -1;
    }
    if (pendingPoints >= SIMPLIFY_BATCH_POINTS) simplifyPending();
  }
  simplifyPending();
  return net;
}

void MergeJunctions(GeneralNetwork* net, double mergeKm) {
  if (mergeKm <= 0 || net->nodes.empty()) return;
  const auto adj = Adjacency(*net);
  std::vector<int> best(net->nodes.size(), 99);
  for (const GeneralEdge& e : net->edges) {
    best[e.a] = std::min(best[e.a], Importance(e.roadClass));
    best[e.b] = std::min(best[e.b], Importance(e.roadClass));
  }
  std::vector<uint32_t> order(net->nodes.size());
  std::iota(order.begin(), order.end(), 0u);
  // Centres first where three or more roads meet (a roundabout's node, a crossing), not where
  // one way just ends and the next begins (a carriageway meeting its slip road, which lies at the
  // edge of its junction); among them the most important road first.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) {
    const bool jp = adj[p].size() >= 3, jq = adj[q].size() >= 3;
    if (jp != jq) return jp;
    return best[p] != best[q] ? best[p] < best[q] : adj[p].size() > adj[q].size();
  });
  std::vector<uint32_t> cluster(net->nodes.size(), NONE);
  std::vector<LonLat> centres;
  std::vector<uint8_t> fixed;
  std::vector<uint32_t> queue;
  for (uint32_t c : order) {
    if (cluster[c] != NONE) continue;
    const uint32_t id = static_cast<uint32_t>(centres.size());
    cluster[c] = id;
    queue.assign(1, c);
    double lon = 0, lat = 0;
    uint8_t isFixed = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
      const uint32_t u = queue[q];
      isFixed |= net->fixed[u];
      lon += net->nodes[u].lon;
      lat += net->nodes[u].lat;
      for (uint32_t e : adj[u]) {
        const GeneralEdge& x = net->edges[e];
        if (x.km > mergeKm) continue;
        const uint32_t v = x.a == u ? x.b : x.a;
        if (cluster[v] != NONE || GeodesicKm(net->nodes[v], net->nodes[c]) > mergeKm) continue;
        cluster[v] = id;
        queue.push_back(v);
      }
    }
    centres.push_back({lon / static_cast<double>(queue.size()), lat / static_cast<double>(queue.size())});
    fixed.push_back(isFixed);
  }
  for (GeneralEdge& e : net->edges) {
    e.a = cluster[e.a];
    e.b = cluster[e.b];
    // A node alone in its cluster keeps its very position (its mean is itself), and an edge
    // between two such keeps its shape as it was simplified.
    const LonLat& from = centres[e.a];
    const LonLat& to = centres[e.b];
    if (e.shape.front().lon != from.lon || e.shape.front().lat != from.lat || e.shape.back().lon != to.lon ||
        e.shape.back().lat != to.lat)
      e.simplifiedKm = -1;
    e.shape.front() = from;
    e.shape.back() = to;
  }
  net->nodes = std::move(centres);
  net->fixed = std::move(fixed);
  DropLoops(net);
  Renumber(net);
}

uint32_t TidyNetwork(GeneralNetwork* net, double simplifyKm, double foldKm) {
  for (int round = 0; round < 100; ++round) {
    bool changed = DropLoops(net);
    changed = MergeParallels(net) || changed;
    changed = ContractChains(net, simplifyKm) || changed;
    changed = FoldShortEdges(net, foldKm) || changed;
    if (!changed) break;
  }
  const uint32_t dropped = KeepLargestPiece(net);
  Renumber(net);
  return dropped;
}

// Leaves the nodes in place, some perhaps without edges; TidyNetwork has to follow to rejoin the
// remaining roads and renumber.
void DropClass(GeneralNetwork* net, int roadClass) {
  net->edges.erase(std::remove_if(net->edges.begin(), net->edges.end(),
                                  [&](const GeneralEdge& e) { return e.roadClass == roadClass; }),
                   net->edges.end());
}

// Counts only nodes that edges use, so the result also holds before Renumber has run, and adds the
// nodes needed inside edges.
uint32_t CompiledNodeCount(const GeneralNetwork& net) {
  std::vector<bool> used(net.nodes.size(), false);
  uint64_t count = 0;
  std::map<std::pair<uint32_t, uint32_t>, int> pairs;
  for (const GeneralEdge& e : net.edges) {
    for (uint32_t n : {e.a, e.b})
      if (!used[n]) {
        used[n] = true;
        ++count;
      }
    // Lengths count in tenths of a kilometre, at least one: 3.27 km is 33 units and 0.02 km is 1.
    // An edge 2.5 times the longest link needs 3 parts and so 2 extra nodes.
    const double units = std::max(1.0, std::round(e.km * 10.0));
    const long parts = static_cast<long>(std::ceil(units / LINK_MAX_LENGTH));
    count += static_cast<uint64_t>(std::max(0L, parts - 1));
    // The first undivided edge between two nodes is free and each further one costs a node: three
    // such edges add 2. Divided edges already have nodes of their own in between and are left out.
    if (parts == 1 && pairs[{std::min(e.a, e.b), std::max(e.a, e.b)}]++ > 0) count += 1;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
}

}  // namespace tarvik
