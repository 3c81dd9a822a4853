#include "tools/mkdata/network_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "names/name_fold.h"
#include "network/road_network.h"
#include "tools/mkdata/compiler_refusal.h"

namespace tarvik {

namespace {

constexpr size_t MAX_NODES = 65535;  // node numbers are 16-bit, 0xFFFF means none

// The ASCII letter an ISO 8859-1 letter is based on, keeping its case ("Ç" -> "C"); for the
// province tag of a duplicate name, which is then typed easily on any keyboard.
std::string AsciiTag(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c == 0xDF) {
      out += "ss";
      continue;
    }
    const uint8_t f = FOLD[c];
    if (f == 0) continue;
    const bool upper = c >= 0xC0 && c <= 0xDE;
    out += static_cast<char>(upper ? f - 0x20 : f);
  }
  return out;
}

// A stretch of a road between two nodes, before it is cut into links.
struct Stretch {
  uint32_t a, b;
  std::vector<LonLat> path;
  int road;
};

class Compiler {
 public:
  // `sources` names the input files, for the faults of the whole set.
  Compiler(CompilerSettings settings, Input input, std::string sources)
      : s_(std::move(settings)), in_(std::move(input)), sources_(std::move(sources)) {}

  void Build();
  CompiledNetwork Take() &&;

 private:
  GridPoint Project(const LonLat& p, const std::string& where) const;
  void ChooseProjection();
  uint32_t NewNode(const GridPoint& g, const LonLat& pos);
  void AddStretch(uint32_t a, uint32_t b, std::vector<LonLat> path, int road, int roadClass, double detour, bool oneway,
                  const std::string& where);
  void AddLink(uint32_t a, uint32_t b, int roadClass, uint16_t length, bool oneway, int road,
               std::vector<LonLat> shape);
  void AttachPlaces();
  void NamePlaces();

  CompilerSettings s_;
  Input in_;
  std::string sources_;
  double kmPerDegLon_ = 0, kmPerDegLat_ = 0;
  std::vector<CompiledNode> nodes_;
  std::vector<CompiledEdge> edges_;
  std::set<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<std::string> placeNames_;  // final names, by place
  std::vector<uint32_t> placeNode_;      // node of each place
  uint32_t connectors_ = 0, splitLinks_ = 0, roadNodes_ = 0;
  double exactKm_ = 0;  // the unrounded length of the links AddStretch makes now
  std::vector<BoundarySegment> segments_;
};

void Compiler::ChooseProjection() {
  if (!s_.hasProjection) {
    double minLon = 180, minLat = 90, maxLat = -90, maxLon = -180;
    auto see = [&](const LonLat& p) {
      minLon = std::min(minLon, p.lon);
      maxLon = std::max(maxLon, p.lon);
      minLat = std::min(minLat, p.lat);
      maxLat = std::max(maxLat, p.lat);
    };
    for (const PlaceIn& p : in_.places) see(p.pos);
    for (const RoadIn& r : in_.roads)
      for (const auto& part : r.parts)
        for (const LonLat& p : part) see(p);
    for (const BoundaryIn& b : in_.boundaries)
      for (const auto& l : b.lines)
        for (const LonLat& p : l) see(p);
    if (minLat > maxLat) minLon = minLat = maxLat = maxLon = 0;
    s_.projection.originLon = minLon;
    s_.projection.originLat = minLat;
    s_.projection.meanLat = (minLat + maxLat) / 2;
    s_.projection.unitsPerKm = 10;
    if (s_.fitUnitsPerKm > 0) {
      // The finest grid that holds the extent with a margin, in whole units a km.
      const double kmLat = EARTH_RADIUS_KM * DEG;
      const double widthKm = (maxLon - minLon) * kmLat * std::cos(s_.projection.meanLat * DEG);
      const double heightKm = (maxLat - minLat) * kmLat;
      const double units = std::floor(0.98 * GRID_MAX / std::max({widthKm, heightKm, 1e-3}));
      s_.projection.unitsPerKm = std::clamp(units, 1.0, s_.fitUnitsPerKm);
    }
  }
  kmPerDegLat_ = KM_PER_DEG;
  kmPerDegLon_ = kmPerDegLat_ * std::cos(s_.projection.meanLat * DEG);
}

GridPoint Compiler::Project(const LonLat& p, const std::string& where) const {
  const CompilerProjection& pr = s_.projection;
  const double x = pr.originX + (p.lon - pr.originLon) * kmPerDegLon_ * pr.unitsPerKm;
  const double y = pr.originY + (p.lat - pr.originLat) * kmPerDegLat_ * pr.unitsPerKm;
  const double gx = std::floor(x + 0.5), gy = std::floor(y + 0.5);
  if (!(gx >= 0 && gx <= GRID_MAX && gy >= 0 && gy <= GRID_MAX)) {
    std::ostringstream msg;
    msg.precision(10);
    msg << "position " << p.lon << ", " << p.lat << " falls outside the grid 0..32767 (at " << gx << ", " << gy
        << "); the grid is " << (GRID_MAX + 1) / pr.unitsPerKm
        << " km a side: a smaller \"unitsPerKm\" or another origin in the settings' \"projection\" makes it fit";
    Refuse(where, msg.str());
  }
  return {static_cast<int32_t>(gx), static_cast<int32_t>(gy)};
}

uint32_t Compiler::NewNode(const GridPoint& g, const LonLat& pos) {
  nodes_.push_back(CompiledNode{g, pos, -1, 3});
  return static_cast<uint32_t>(nodes_.size() - 1);
}

uint32_t GridKey(const GridPoint& g) { return (static_cast<uint32_t>(g.x) << 16) | static_cast<uint32_t>(g.y); }

double PathKm(const std::vector<LonLat>& path) {
  double km = 0;
  double cosLat = path.empty() ? 0 : CosLat(path[0]);  // each point's cosine taken once
  for (size_t i = 1; i < path.size(); ++i) {
    const double next = CosLat(path[i]);
    km += GeodesicKm(path[i - 1], cosLat, path[i], next);
    cosLat = next;
  }
  return km;
}

// The point at distance km along path, and the path cut there into its two halves.
LonLat PointAlong(const std::vector<LonLat>& path, double km, std::vector<LonLat>* before, std::vector<LonLat>* after) {
  double walked = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    const double step = GeodesicKm(path[i - 1], path[i]);
    if (walked + step >= km || i + 1 == path.size()) {
      const double t = step > 0 ? std::clamp((km - walked) / step, 0.0, 1.0) : 0.0;
      const LonLat p{path[i - 1].lon + (path[i].lon - path[i - 1].lon) * t,
                     path[i - 1].lat + (path[i].lat - path[i - 1].lat) * t};
      before->assign(path.begin(), path.begin() + static_cast<long>(i));
      before->push_back(p);
      after->assign(1, p);
      after->insert(after->end(), path.begin() + static_cast<long>(i), path.end());
      return p;
    }
    walked += step;
  }
  *before = path;
  *after = {path.back()};
  return path.back();
}

void Compiler::AddLink(uint32_t a, uint32_t b, int roadClass, uint16_t length, bool oneway, int road,
                       std::vector<LonLat> shape) {
  edges_.push_back(CompiledEdge{a, b, static_cast<uint16_t>(roadClass), std::max<uint16_t>(length, 1), oneway, road,
                                std::move(shape), exactKm_});
  pairs_.insert({std::min(a, b), std::max(a, b)});
}

// Cuts a stretch into links: equal parts where it is longer than a link can be, and parts with
// nodes of their own where it would double a node pair or return to its own node.
void Compiler::AddStretch(uint32_t a, uint32_t b, std::vector<LonLat> path, int road, int roadClass, double detour,
                          bool oneway, const std::string& where) {
  const double km = PathKm(path);
  const long units = std::lround(km * detour * 10.0);
  exactKm_ = km * detour;
  long parts = (units + LINK_MAX_LENGTH - 1) / LINK_MAX_LENGTH;
  if (parts < 1) parts = 1;
  if (parts == 1 && a == b) parts = 3;
  if (parts == 1 && pairs_.count({std::min(a, b), std::max(a, b)})) parts = 2;
  if (parts == 1) {
    AddLink(a, b, roadClass, static_cast<uint16_t>(units), oneway, road, std::move(path));
    return;
  }
  splitLinks_ += static_cast<uint32_t>(parts - 1);
  exactKm_ = km * detour / static_cast<double>(parts);
  std::vector<LonLat> rest = std::move(path);
  uint32_t from = a;
  long given = 0;
  double walked = 0;
  for (long k = 1; k <= parts; ++k) {
    const long share = units * k / parts - given;
    given += share;
    if (k == parts) {
      AddLink(from, b, roadClass, static_cast<uint16_t>(share), oneway, road, std::move(rest));
      break;
    }
    std::vector<LonLat> before, after;
    const double at = km * static_cast<double>(k) / static_cast<double>(parts) - walked;
    const LonLat p = PointAlong(rest, at, &before, &after);
    walked += at;
    const uint32_t mid = NewNode(Project(p, where), p);
    AddLink(from, mid, roadClass, static_cast<uint16_t>(share), oneway, road, std::move(before));
    from = mid;
    rest = std::move(after);
  }
}

int ClassLevel(int roadClass) {
  switch (roadClass) {
    case 1:
    case 8:
    case 9:
      return 0;
    case 2:
    case 10:
    case 15:
      return 1;
    case 3:
    case 7:
    case 11:
      return 2;
    default:
      return 3;
  }
}

void Compiler::Build() {
  // Every place is a node of its own or takes a road node of its own: more places than nodes can
  // be numbered is refused before any of the work.
  if (in_.places.size() > MAX_NODES)
    Refuse("", "there are " + std::to_string(in_.places.size()) +
                   " places; each needs a node of its own, and at most 65,535 can be numbered");
  ChooseProjection();
  // Which grid points are nodes: road ends, points that roads pass more than once, places.
  std::unordered_map<uint32_t, int> visits;
  std::unordered_map<uint32_t, uint32_t> nodeAt;
  std::vector<std::vector<std::vector<GridPoint>>> grid(in_.roads.size());
  for (size_t r = 0; r < in_.roads.size(); ++r) {
    for (const auto& part : in_.roads[r].parts) {
      std::vector<GridPoint> g;
      for (const LonLat& p : part) g.push_back(Project(p, in_.roads[r].where));
      for (size_t i = 0; i < g.size() && !in_.roads[r].shapeOnly; ++i) {
        if (i > 0 && GridKey(g[i]) == GridKey(g[i - 1])) continue;
        visits[GridKey(g[i])] += 1;
      }
      visits[GridKey(g.front())] += 2;
      visits[GridKey(g.back())] += 2;
      grid[r].push_back(std::move(g));
    }
  }
  std::vector<GridPoint> placeGrid;
  for (const PlaceIn& p : in_.places) {
    placeGrid.push_back(Project(p.pos, p.where));
    auto it = visits.find(GridKey(placeGrid.back()));
    if (it != visits.end()) it->second += 2;
  }
  for (const BoundaryIn& b : in_.boundaries)
    for (const auto& line : b.lines)
      for (const LonLat& p : line) Project(p, b.where);

  auto nodeFor = [&](const GridPoint& g, const LonLat& pos) {
    auto it = nodeAt.find(GridKey(g));
    if (it != nodeAt.end()) return it->second;
    const uint32_t n = NewNode(g, pos);
    nodeAt.emplace(GridKey(g), n);
    return n;
  };

  for (size_t r = 0; r < in_.roads.size(); ++r) {
    const RoadIn& road = in_.roads[r];
    for (size_t k = 0; k < road.parts.size(); ++k) {
      const auto& pts = road.parts[k];
      const auto& g = grid[r][k];
      uint32_t from = nodeFor(g[0], pts[0]);
      std::vector<LonLat> path{pts[0]};
      bool moved = false;
      for (size_t i = 1; i < pts.size(); ++i) {
        path.push_back(pts[i]);
        if (GridKey(g[i]) != GridKey(g[i - 1])) moved = true;
        const bool last = i + 1 == pts.size();
        const bool repeat = !last && GridKey(g[i + 1]) == GridKey(g[i]);
        if (!last && (repeat || road.shapeOnly || visits[GridKey(g[i])] < 2)) continue;
        if (!moved) {  // a stretch that never leaves its grid point holds nothing
          path = {pts[i]};
          continue;
        }
        const uint32_t to = nodeFor(g[i], pts[i]);
        AddStretch(from, to, path, static_cast<int>(r), road.roadClass, road.detour, road.oneway, road.where);
        from = to;
        path = {pts[i]};
        moved = false;
      }
    }
  }
  roadNodes_ = static_cast<uint32_t>(nodes_.size());
  if (in_.places.empty()) Refuse(sources_, "there is no place: the program finds its routes between places");
  if (nodes_.size() > MAX_NODES)
    Refuse("", "the roads alone have " + std::to_string(nodes_.size()) + " nodes; at most 65,535 can be numbered");

  AttachPlaces();
  NamePlaces();

  for (const CompiledEdge& e : edges_) {
    const int level = ClassLevel(e.roadClass);
    nodes_[e.a].level = std::min(nodes_[e.a].level, level);
    nodes_[e.b].level = std::min(nodes_[e.b].level, level);
  }
  for (size_t p = 0; p < in_.places.size(); ++p)
    if (in_.places[p].level >= 0)
      nodes_[placeNode_[p]].level = std::min(nodes_[placeNode_[p]].level, in_.places[p].level);

  if (nodes_.size() > MAX_NODES)
    Refuse("", "the network has " + std::to_string(nodes_.size()) + " nodes; at most 65,535 can be numbered");

  for (const BoundaryIn& b : in_.boundaries) {
    for (const auto& line : b.lines) {
      for (size_t i = 1; i < line.size(); ++i) {
        const GridPoint p = Project(line[i - 1], b.where), q = Project(line[i], b.where);
        if (p.x == q.x && p.y == q.y) continue;
        segments_.push_back(BoundarySegment{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                                            static_cast<int16_t>(q.x), static_cast<int16_t>(q.y)});
      }
    }
  }
}

void Compiler::AttachPlaces() {
  const double unitsPerKm = s_.projection.unitsPerKm;
  const double radius = s_.attachKm * unitsPerKm;
  // The road nodes by grid cell, in a flat table (cell c holds cellNodes[cellStart[c] ..
  // cellStart[c + 1]), in node order), searched ring by ring outward from a place's cell.
  const int32_t cell = std::max<int32_t>(64, static_cast<int32_t>(std::ceil(radius)));
  const int32_t cells = GRID_MAX / cell + 1;  // per side
  auto cellOf = [&](int32_t v) { return std::clamp<int32_t>(v / cell, 0, cells - 1); };
  std::vector<uint32_t> cellStart(static_cast<size_t>(cells) * cells + 1, 0);
  for (uint32_t n = 0; n < roadNodes_; ++n)
    ++cellStart[static_cast<size_t>(cellOf(nodes_[n].g.y)) * cells + cellOf(nodes_[n].g.x) + 1];
  for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  std::vector<uint32_t> cellNodes(roadNodes_);
  {
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (uint32_t n = 0; n < roadNodes_; ++n)
      cellNodes[fill[static_cast<size_t>(cellOf(nodes_[n].g.y)) * cells + cellOf(nodes_[n].g.x)]++] = n;
  }
  auto gridDist2 = [&](const GridPoint& a, const GridPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
  };
  // The nearest road node within `reach` grid units that passes the test (the lowest number among
  // equally near ones); -1 when none. Ring r holds the cells r steps away from the place's cell;
  // every point in it is more than (r - 1) cells away, so the search stops when that exceeds the
  // best distance found (or the reach).
  auto nearest = [&](const GridPoint& g, double reach, bool needUnnamed) {
    long best = -1;
    double bestD = reach * reach;
    const int32_t cx = cellOf(g.x), cy = cellOf(g.y);
    auto visit = [&](int32_t x, int32_t y) {
      if (x < 0 || y < 0 || x >= cells || y >= cells) return;
      const size_t c = static_cast<size_t>(y) * cells + x;
      for (uint32_t i = cellStart[c]; i < cellStart[c + 1]; ++i) {
        const uint32_t n = cellNodes[i];
        if (needUnnamed && nodes_[n].place >= 0) continue;
        const double d = gridDist2(g, nodes_[n].g);
        if (d < bestD || (d == bestD && (best < 0 || n < static_cast<uint32_t>(best)))) {
          bestD = d;
          best = n;
        }
      }
    };
    for (int32_t r = 0; r <= cells; ++r) {
      const double inner = static_cast<double>(r - 1) * cell;
      if (r > 1 && inner * inner > bestD) break;
      if (r == 0) {
        visit(cx, cy);
        continue;
      }
      for (int32_t x = cx - r; x <= cx + r; ++x) {
        visit(x, cy - r);
        visit(x, cy + r);
      }
      for (int32_t y = cy - r + 1; y <= cy + r - 1; ++y) {
        visit(cx - r, y);
        visit(cx + r, y);
      }
    }
    return best;
  };
  placeNode_.assign(in_.places.size(), 0);
  for (size_t p = 0; p < in_.places.size(); ++p) {
    const PlaceIn& place = in_.places[p];
    const GridPoint g = Project(place.pos, place.where);
    long n = nearest(g, radius, true);
    if (n >= 0) {
      nodes_[n].place = static_cast<int>(p);
      placeNode_[p] = static_cast<uint32_t>(n);
      continue;
    }
    const uint32_t own = NewNode(g, place.pos);
    nodes_[own].place = static_cast<int>(p);
    placeNode_[p] = own;
    if (roadNodes_ == 0) continue;
    long to = nearest(g, 2.0 * (GRID_MAX + 1), false);
    if (to < 0) continue;
    ++connectors_;
    std::vector<LonLat> path{place.pos, nodes_[to].pos};
    AddStretch(own, static_cast<uint32_t>(to), path, -1, 0, 1.0, false, place.where);
  }
}

// A typed name finds the first place whose key begins with it, so places whose names agree but
// for case, accents, punctuation or the "+" of a minor place could not be told apart: they get "~"
// and their province, and a number where the province does not tell them apart either. Only a place
// of a higher map level than all the others of its group (a provincial capital beside villages of
// its name) keeps its name as it is, so that typing the name finds it.
void Compiler::NamePlaces() {
  std::map<std::string, std::vector<size_t>> byKey;
  for (size_t p = 0; p < in_.places.size(); ++p) byKey[SearchKey(in_.places[p].name)].push_back(p);
  placeNames_.resize(in_.places.size());
  for (auto& [key, list] : byKey) {
    if (list.size() == 1) {
      placeNames_[list[0]] = in_.places[list[0]].name;
      continue;
    }
    int top = 4, atTop = 0;
    for (size_t p : list) {
      const int level = in_.places[p].level < 0 ? 4 : in_.places[p].level;
      if (level < top) {
        top = level;
        atTop = 0;
      }
      if (level == top) ++atTop;
    }
    std::map<std::string, int> seen;
    for (size_t p : list) {
      const PlaceIn& place = in_.places[p];
      if (top < 4 && atTop == 1 && place.level == top) {
        placeNames_[p] = place.name;
        continue;
      }
      if (place.province.empty())
        Refuse(place.where, "the name " + Quoted(place.nameUtf8) + " is used " + std::to_string(list.size()) +
                                " times and this place has no \"province\" to tell it apart");
      std::string tagged = place.name + "~" + AsciiTag(place.province);
      const int n = ++seen[SearchKey(tagged)];
      if (n > 1) {
        char number[16];
        std::snprintf(number, sizeof number, " %d", n);
        tagged += number;
      }
      placeNames_[p] = tagged;
    }
  }
  std::set<std::string> unique;
  for (size_t p = 0; p < in_.places.size(); ++p) {
    if (placeNames_[p].size() > MAX_NAME_BYTES)
      Refuse(in_.places[p].where, "place name is " + std::to_string(placeNames_[p].size()) + " bytes long; at most " +
                                      std::to_string(MAX_NAME_BYTES));
    if (!unique.insert(SearchKey(placeNames_[p])).second)
      Refuse(in_.places[p].where, "the name " + Quoted(in_.places[p].nameUtf8) + " cannot be told apart from another");
  }
}

CompiledNetwork Compiler::Take() && {
  CompiledNetwork net;
  net.settings = std::move(s_);
  net.input = std::move(in_);
  net.nodes = std::move(nodes_);
  net.edges = std::move(edges_);
  net.placeNames = std::move(placeNames_);
  net.placeNode = std::move(placeNode_);
  net.connectors = connectors_;
  net.splitLinks = splitLinks_;
  net.segments = std::move(segments_);
  return net;
}

}  // namespace

CompiledNetwork BuildNetwork(CompilerSettings settings, Input input, std::string sources) {
  Compiler compiler(std::move(settings), std::move(input), std::move(sources));
  compiler.Build();
  return std::move(compiler).Take();
}

}  // namespace tarvik
