/*
 * Cuts road lines into straight segments on a flat km plane, files them in a grid of square cells,
 * and finds the segment nearest to a coordinate. The resulting snap, a link and a fraction along
 * it, is then turned into pieces of road that lead out of the point, into it, or straight from one
 * point to another. ChooseSnappedEnds prices these pieces, joins them with route searches and
 * keeps the cheapest combination. Fractions are relative to one link's direction, so the same
 * point lies at 1 - along on the reverse link.
 */
#include "network/road_snap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "network/cost_model.h"
#include "network/route_search.h"
#include "platform/geodesy.h"
#include "platform/segment_distance.h"

namespace tarvik {

namespace {

// A grid of at most this many cells, however large the extent.
constexpr double MAX_CELLS = 4.0e6;

// The point of a line at fraction t of its length.
size_t CutIndex(const std::vector<double>& cumulative, double km) {
  // Finds the first point strictly beyond km, so i - 1 and i bracket the position. The clamp keeps
  // both usable at the ends: for lengths 0, 100, 300 a km of 300 finds no later point and gives 2.
  // At least two entries are needed.
  const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), km);
  const size_t i = static_cast<size_t>(it - cumulative.begin());
  return std::clamp<size_t>(i, 1, cumulative.size() - 1);
}

GeoPosition Between(const GeoPosition& a, const GeoPosition& b, double t) {
  return GeoPosition{a.lat + (b.lat - a.lat) * t, a.lon + (b.lon - a.lon) * t};
}

}  // namespace

// Works in two passes: the first collects the lines and their extent, since the plane's origin and
// scale depend on it; the second cuts them into segments and fills the grid. The index keeps a
// reference to the network, which must outlive it. Without the needed parts or any line it stays
// empty and Nearest finds nothing.
RoadSnapIndex::RoadSnapIndex(const RoadNetwork& network, const LinkShapes& shapes, const GridProjection& projection)
    : network_(network) {
  if (!network.HasParts(NET_LINKS | NET_NODES)) return;
  const uint16_t skipClasses = 1;  // connectors join a place to the roads; nobody drives on them
  std::vector<std::pair<LinkIndex, std::vector<GeoPosition>>> lines;
  double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
  for (LinkIndex l = 0; l < network.LinkCount(); ++l) {
    if ((skipClasses >> network.LinkClass(l)) & 1) continue;
    const LinkIndex partner = network.ReverseLink(l);
    if (partner == NOROAD || partner < l) continue;  // each road once, through its lower link
    std::vector<GeoPosition> line = LinkLine(network, shapes, projection, l);
    for (const GeoPosition& p : line) {
      minLat = std::min(minLat, p.lat);
      maxLat = std::max(maxLat, p.lat);
      minLon = std::min(minLon, p.lon);
      maxLon = std::max(maxLon, p.lon);
    }
    lines.emplace_back(l, std::move(line));
  }
  if (lines.empty()) return;
  originLat_ = minLat;
  originLon_ = minLon;
  kmPerDegLat_ = projection.earthRadiusKm * DEG;
  // One east-west scale serves the whole plane, taken at the middle latitude of the extent;
  // Nearest corrects it for the latitude of its own point.
  kmPerDegLon_ = kmPerDegLat_ * std::cos((minLat + maxLat) / 2 * DEG);
  linkKm_.assign(network.LinkCount(), 0.0);
  double totalKm = 0;
  for (const auto& [l, line] : lines) {
    double along = 0;
    for (size_t i = 1; i < line.size(); ++i) {
      Segment s;
      s.link = l;
      double ax, ay, bx, by;
      ToPlane(line[i - 1], &ax, &ay);
      ToPlane(line[i], &bx, &by);
      s.ax = static_cast<float>(ax);
      s.ay = static_cast<float>(ay);
      s.bx = static_cast<float>(bx);
      s.by = static_cast<float>(by);
      s.startKm = static_cast<float>(along);
      s.lengthKm = static_cast<float>(std::hypot(bx - ax, by - ay));
      // Adds the length as rounded to float, so that the link's total in linkKm_ is the sum of the
      // very lengths its segments store.
      along += s.lengthKm;
      segments_.push_back(s);
    }
    linkKm_[l] = along;
    totalKm += along;
  }
  double width = 0, height = 0;
  ToPlane(GeoPosition{maxLat, maxLon}, &width, &height);
  // Cells about as long as a segment on average, so that a cell holds a few.
  const double mean = totalKm / static_cast<double>(std::max<size_t>(segments_.size(), 1));
  // The largest of three sizes wins: the mean segment length, a floor of 20 m, and the size that
  // holds the grid to about MAX_CELLS. An extent of 1000 by 1000 km needs at least sqrt(1e6 / 4e6)
  // = 0.5 km, about 2000 cells a side. The 1e-3 keeps a flat extent from zeroing the product.
  cellKm_ = std::max({mean, 0.02, std::sqrt(std::max(width, 1e-3) * std::max(height, 1e-3) / MAX_CELLS)});
  columns_ = static_cast<int32_t>(width / cellKm_) + 1;
  rows_ = static_cast<int32_t>(height / cellKm_) + 1;
  const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  // Each segment goes into the cells of its bounding box.
  auto forCells = [&](const Segment& s, auto visit) {
    // The clamps keep a segment on the far edge, or one pushed past it by float rounding, inside
    // the grid.
    const int32_t x0 = std::clamp(static_cast<int32_t>(std::min(s.ax, s.bx) / cellKm_), 0, columns_ - 1);
    const int32_t x1 = std::clamp(static_cast<int32_t>(std::max(s.ax, s.bx) / cellKm_), 0, columns_ - 1);
    const int32_t y0 = std::clamp(static_cast<int32_t>(std::min(s.ay, s.by) / cellKm_), 0, rows_ - 1);
    const int32_t y1 = std::clamp(static_cast<int32_t>(std::max(s.ay, s.by) / cellKm_), 0, rows_ - 1);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) visit(static_cast<size_t>(y) * static_cast<size_t>(columns_) + x);
  };
  // Counting sort in two passes. Counts go one place up, so that the running sum turns them into
  // starts: cells of 2, 0 and 3 segments give 0, 2, 2, 5, and cell c owns the entries from
  // cellStart_[c] up to cellStart_[c + 1].
  cellStart_.assign(cells + 1, 0);
  for (const Segment& s : segments_) forCells(s, [&](size_t c) { ++cellStart_[c + 1]; });
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellSegments_.assign(cellStart_[cells], 0);
  // A copy of the starts serves as write positions, since cellStart_ itself must stay as it is for
  // lookups. Filling in segment order leaves each cell's numbers ascending.
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (uint32_t i = 0; i < segments_.size(); ++i)
    forCells(segments_[i], [&](size_t c) { cellSegments_[fill[c]++] = i; });
}

// Gives km east and north of the extent's south-west corner; negative for points west or south of
// it. FromPlane is the exact reverse mapping, so both must use the same origin and scales.
void RoadSnapIndex::ToPlane(GeoPosition p, double* x, double* y) const {
  *x = (p.lon - originLon_) * kmPerDegLon_;
  *y = (p.lat - originLat_) * kmPerDegLat_;
}

GeoPosition RoadSnapIndex::FromPlane(double x, double y) const {
  return GeoPosition{originLat_ + y / kmPerDegLat_, originLon_ + x / kmPerDegLon_};
}

// Scans the cells in square rings around the point and stops once no further ring can hold
// anything nearer. Two candidates are tracked: the nearest segment of all, and the nearest spot
// close to an end of a road, which is preferred when it is almost as near.
std::optional<RoadSnap> RoadSnapIndex::Nearest(GeoPosition p, uint16_t skipClasses) const {
  if (segments_.empty()) return std::nullopt;
  double px, py;
  ToPlane(p, &px, &py);
  // East-west km shrink with the cosine of the latitude: near the point they are measured at its own.
  const double sx =
      std::clamp(std::cos(std::clamp(p.lat, -89.0, 89.0) * DEG) * kmPerDegLat_ / kmPerDegLon_, 0.01, 100.0);
  // The search starts at the cell of the point moved into the grid's extent; a segment in ring r
  // around it is at least (r - 1) cells from the moved point, and so from the point itself.
  const double cx = std::clamp(px, 0.0, columns_ * cellKm_), cy = std::clamp(py, 0.0, rows_ * cellKm_);
  const int32_t col = std::clamp(static_cast<int32_t>(cx / cellKm_), 0, columns_ - 1);
  const int32_t row = std::clamp(static_cast<int32_t>(cy / cellKm_), 0, rows_ - 1);
  double best = std::numeric_limits<double>::infinity();
  uint32_t bestSegment = 0;
  double bestT = 0;
  // The nearest point at a node (an end of a road's line): a position at a node lies there, not on
  // another road whose line passes as near.
  constexpr double AT_NODE_KM = AT_NODE_METRES / 1000;
  double bestEnd = std::numeric_limits<double>::infinity();
  uint32_t bestEndSegment = 0;
  double bestEndAlong = 0;  // 0 or 1
  auto visit = [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
    const size_t c = static_cast<size_t>(y) * static_cast<size_t>(columns_) + x;
    for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
      const Segment& s = segments_[cellSegments_[k]];
      if ((skipClasses >> network_.LinkClass(s.link)) & 1) continue;
      // Moves the query point to the origin and rescales x to its latitude. Both ends are scaled
      // alike, so the fraction t found here also holds in the unscaled plane.
      const double ax = (s.ax - px) * sx, ay = s.ay - py, bx = (s.bx - px) * sx, by = s.by - py;
      const SegmentFoot foot = NearestOnSegment(-ax, -ay, bx - ax, by - ay);
      const double t = foot.t, d = foot.distance;
      // Equal distances go to the lower segment number, so the answer does not depend on the order
      // of the cells. A segment filed in several cells is met again without effect.
      if (d < best || (d == best && cellSegments_[k] < bestSegment)) {
        best = d;
        bestSegment = cellSegments_[k];
        bestT = t;
      }
      if (d <= AT_NODE_KM && (d < bestEnd || (d == bestEnd && cellSegments_[k] < bestEndSegment))) {
        const double km = s.startKm + t * s.lengthKm;
        // Distance is counted along the whole link, not the segment, so a bend inside a line is no
        // node. On a 0.8 km line, a foot at 0.7995 km is 0.5 m from the end and counts as end 1.
        if (km <= AT_NODE_KM || linkKm_[s.link] - km <= AT_NODE_KM) {
          bestEnd = d;
          bestEndSegment = cellSegments_[k];
          bestEndAlong = km <= AT_NODE_KM ? 0.0 : 1.0;
        }
      }
    }
  };
  // Enough rings to reach the opposite edge from any starting cell; visit ignores cells outside
  // the grid.
  const int32_t rings = std::max(columns_, rows_);
  for (int32_t r = 0; r <= rings; ++r) {
    // Rings 0 and 1 are scanned in any case, as the point may lie right at a cell's edge. With 0.5
    // km cells, sx 1 and a best of 0.7 km, ring 2 (at least 0.5 km away) is scanned and ring 3 (1
    // km) ends the search. A sx below 1 shortens east-west distances, and the bound must shrink
    // with it.
    if (r > 1 && (r - 1) * cellKm_ * std::min(sx, 1.0) > best) break;
    if (r == 0) {
      visit(col, row);
      continue;
    }
    // The top and bottom rows include the corners and the side columns below leave them out, so no
    // cell is visited twice.
    for (int32_t x = col - r; x <= col + r; ++x) {
      visit(x, row - r);
      visit(x, row + r);
    }
    for (int32_t y = row - r + 1; y <= row + r - 1; ++y) {
      visit(col - r, y);
      visit(col + r, y);
    }
  }
  if (!(best < std::numeric_limits<double>::infinity())) return std::nullopt;  // every road of a skipped class
  RoadSnap snap;
  if (bestEnd <= best + AT_NODE_KM) {
    // At the node: the end of the road's line (a link's segments lie one after another).
    uint32_t k = bestEndSegment;
    const LinkIndex link = segments_[k].link;
    if (bestEndAlong == 0)
      while (k > 0 && segments_[k - 1].link == link) --k;
    else
      while (k + 1 < segments_.size() && segments_[k + 1].link == link) ++k;
    const Segment& s = segments_[k];
    snap.link = link;
    // Exactly 0 or 1, so NodeAtSnap recognizes the node whatever length the network gives the
    // link.
    snap.along = bestEndAlong;
    snap.point = bestEndAlong == 0 ? FromPlane(s.ax, s.ay) : FromPlane(s.bx, s.by);
  } else {
    const Segment& s = segments_[bestSegment];
    snap.link = s.link;
    const double km = linkKm_[s.link];
    // A line of zero length has no fraction and counts as its start; the clamp absorbs float
    // rounding at the far end.
    snap.along = km > 0 ? std::clamp((s.startKm + bestT * s.lengthKm) / km, 0.0, 1.0) : 0.0;
    snap.point = FromPlane(s.ax + bestT * (s.bx - s.ax), s.ay + bestT * (s.by - s.ay));
  }
  snap.metres = DistanceMetres(p, snap.point);
  return snap;
}

// In tenths of a km: the part from 0.25 to 0.75 of a link of length 12 is 6, or 0.6 km. It is not
// rounded.
double LinkPiece::Length(const RoadNetwork& network) const { return (to - from) * network.LinkLength(link); }

double LinkPiece::Minutes(const RoadNetwork& network) const {
  const uint16_t speed = network.ClassSpeed(network.LinkClass(link));
  // Links with either of these speeds add no time; 0 would also divide by zero below.
  if (speed == 0 || speed == 0xFFFF) return 0;
  // A tenth of a km at 1 km/h takes 6 minutes, so 50 tenths at 50 km/h give 50 * 6 / 50 = 6
  // minutes.
  return Length(network) * 6.0 / speed;  // tenths of a km at km/h, as the route totals count
}

double LinkPiece::Cost(const RoadNetwork& network) const { return (to - from) * LinkCost(network, link); }

// Places both fractions on the line by length, then copies the line's own points between them.
// With points at 0, 100 and 300 m, the piece from 0.25 to 0.5 starts at 75 m, passes the point at
// 100 m and ends at 150 m. When both cuts fall in one segment, only the two cut points are
// returned.
std::vector<GeoPosition> LinkPiece::Line(const RoadNetwork& network, const LinkShapes& shapes,
                                         const GridProjection& projection) const {
  const std::vector<GeoPosition> line = LinkLine(network, shapes, projection, link);
  std::vector<double> cumulative(line.size(), 0.0);
  for (size_t i = 1; i < line.size(); ++i)
    cumulative[i] = cumulative[i - 1] + DistanceMetres(line[i - 1], line[i], projection.earthRadiusKm);
  const double total = cumulative.back();
  auto at = [&](double t, size_t* index) {
    const double m = std::clamp(t, 0.0, 1.0) * total;
    const size_t i = CutIndex(cumulative, m);
    *index = i;
    // A zero step comes from repeated points; the first of the pair is then taken instead of
    // dividing by zero.
    const double step = cumulative[i] - cumulative[i - 1];
    return Between(line[i - 1], line[i], step > 0 ? (m - cumulative[i - 1]) / step : 0.0);
  };
  size_t first = 0, last = 0;
  const GeoPosition a = at(from, &first), b = at(to, &last);
  std::vector<GeoPosition> out{a};
  for (size_t i = first; i < last; ++i) out.push_back(line[i]);
  out.push_back(b);
  return out;
}

namespace {

std::optional<SnapExit> Exit(NodeIndex node, LinkIndex link, double from, double to) {
  if (link == NOROAD || node == NONODE) return std::nullopt;
  return SnapExit{node, LinkPiece{link, from, to}};
}

}  // namespace

NodeIndex NearerNode(const RoadNetwork& network, const RoadSnap& snap) {
  const LinkIndex back = network.ReverseLink(snap.link);
  const NodeIndex target = network.LinkTarget(snap.link);
  // A link knows only its target, so its owner is read as the target of its partner. Without a
  // partner the target stands for both ends.
  const NodeIndex owner = back == NOROAD ? target : network.LinkTarget(back);
  return snap.along < 0.5 ? owner : target;
}

NodeIndex NodeAtSnap(const RoadNetwork& network, const RoadSnap& snap) {
  if (snap.link == NOROAD) return NONODE;
  // Link lengths come in steps of 100 m: on a link of length 3, a fraction of 0.003 is 0.9 m from
  // the end and names the node, 0.004 is 1.2 m and does not.
  const double metres = network.LinkLength(snap.link) * 100.0;  // 0.1 km
  const double along = std::min(snap.along, 1.0 - snap.along);
  if (along > 0 && along * metres > AT_NODE_METRES) return NONODE;
  return NearerNode(network, snap);
}

// For a point at 0.3, the way to the target is the link from 0.3 to 1, and the way to the owner is
// its partner from 0.7 to 1. A one-way road gives one way; a missing link or partner gives none.
std::vector<SnapExit> WaysOut(const RoadNetwork& network, const RoadSnap& snap) {
  std::vector<SnapExit> ways;
  const LinkIndex l = snap.link, back = network.ReverseLink(l);
  if (l == NOROAD || back == NOROAD) return ways;
  if (network.LinkForward(l))
    if (auto e = Exit(network.LinkTarget(l), l, snap.along, 1.0)) ways.push_back(*e);
  if (network.LinkBackward(l))
    if (auto e = Exit(network.LinkTarget(back), back, 1.0 - snap.along, 1.0)) ways.push_back(*e);
  return ways;
}

// Mirrors WaysOut: for a point at 0.3, the link is driven from 0 to 0.3 from the owner, or the
// partner from 0 to 0.7 from the target.
std::vector<SnapExit> WaysIn(const RoadNetwork& network, const RoadSnap& snap) {
  std::vector<SnapExit> ways;
  const LinkIndex l = snap.link, back = network.ReverseLink(l);
  if (l == NOROAD || back == NOROAD) return ways;
  if (network.LinkForward(l))
    if (auto e = Exit(network.LinkTarget(back), l, 0.0, snap.along)) ways.push_back(*e);
  if (network.LinkBackward(l))
    if (auto e = Exit(network.LinkTarget(l), back, 0.0, 1.0 - snap.along)) ways.push_back(*e);
  return ways;
}

// Expresses both points as fractions of the start's link first, since the end may have been
// snapped to the partner. A start at 0.2 and an end at 0.3 on the partner become 0.2 and 0.7, a
// forward piece. Going back from 0.7 to 0.2 is the partner's piece from 0.3 to 0.8.
std::optional<LinkPiece> DirectPiece(const RoadNetwork& network, const RoadSnap& from, const RoadSnap& to) {
  const LinkIndex l = from.link, back = network.ReverseLink(l);
  if (l == NOROAD || back == NOROAD) return std::nullopt;
  double g;
  if (to.link == l)
    g = to.along;
  else if (to.link == back)
    g = 1.0 - to.along;
  else
    return std::nullopt;
  const double f = from.along;
  if (g >= f && network.LinkForward(l)) return LinkPiece{l, f, g};
  if (g <= f && network.LinkBackward(l)) return LinkPiece{back, 1.0 - f, 1.0 - g};
  return std::nullopt;
}

}  // namespace tarvik

namespace tarvik {

// Tries each way out with each way in and keeps the cheapest sum, with a direct piece as the first
// price to beat. An end given as a node joins in as one exit with a NOROAD piece, which costs
// nothing and leaves head or tail empty.
SnappedStatus ChooseSnappedEnds(RouteSearch& search, const RoadSnap* start, NodeIndex startNode, const RoadSnap* end,
                                NodeIndex endNode, SnappedEnds* out) {
  const RoadNetwork& network = search.Network();
  *out = SnappedEnds();
  std::vector<SnapExit> outs, ins;
  if (start)
    outs = WaysOut(network, *start);
  else
    outs.push_back(SnapExit{startNode, LinkPiece{NOROAD, 0, 0}});
  if (end)
    ins = WaysIn(network, *end);
  else
    ins.push_back(SnapExit{endNode, LinkPiece{NOROAD, 0, 0}});
  auto cost = [&](const LinkPiece& p) { return p.link == NOROAD ? 0.0 : p.Cost(network); };
  double best = std::numeric_limits<double>::infinity();
  if (start && end)
    if (std::optional<LinkPiece> direct = DirectPiece(network, *start, *end)) {
      best = cost(*direct);
      out->direct = direct;
    }
  bool noMemory = false;
  // A tree a destination: each way in is searched once, and every way out reads its distance.
  for (const SnapExit& in : ins) {
    for (const SnapExit& o : outs) {
      double between = 0;
      // Where both pieces meet at one node nothing lies between them and no search is needed.
      if (o.node != in.node) {
        const SearchResult result = search.Search(o.node, in.node);
        // A search that runs out of memory does not end the choice: another pair may still
        // succeed, and the failure is reported only if none does.
        if (result == SearchResult::NoMemory) noMemory = true;
        if (result != SearchResult::Found) continue;
        between = search.SettledDistance(o.node);
      }
      const double total = cost(o.piece) + between + cost(in.piece);
      // Strictly cheaper, so a tie keeps the direct piece or the pair found earlier.
      if (total < best) {
        best = total;
        // A result is either one direct piece or a pair of nodes with their pieces, so the direct
        // one must go once a pair beats it.
        out->direct.reset();
        out->from = o.node;
        out->to = in.node;
        out->head = o.piece.link == NOROAD ? std::nullopt : std::optional<LinkPiece>(o.piece);
        out->tail = in.piece.link == NOROAD ? std::nullopt : std::optional<LinkPiece>(in.piece);
      }
    }
  }
  if (out->direct) {
    out->from = out->to = NONODE;
    return SnappedStatus::Found;
  }
  if (best < std::numeric_limits<double>::infinity()) return SnappedStatus::Found;
  return noMemory ? SnappedStatus::NoMemory : SnappedStatus::Unreachable;
}

}  // namespace tarvik
