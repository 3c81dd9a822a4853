#include "service/route_matrix.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "network/route_search.h"
#include "service/route_formats.h"

namespace tarvik {

namespace {

// A place as it is planned: at a node of its road, that node (as a route from it plans).
MatrixPlace Planned(const RoadNetwork& network, const MatrixPlace& place) {
  MatrixPlace p = place;
  if (p.snap) {
    const NodeIndex at = NodeAtSnap(network, *p.snap);
    if (at != NONODE) {
      p.node = at;
      p.snap.reset();
    }
  }
  return p;
}

bool SamePlace(const MatrixPlace& a, const MatrixPlace& b) {
  if (a.snap.has_value() != b.snap.has_value()) return false;
  if (!a.snap) return a.node == b.node;
  return a.snap->link == b.snap->link && a.snap->along == b.snap->along;
}

// The ways a route leaves a source (or reaches a destination): a node's is the node itself.
std::vector<SnapExit> Ways(const RoadNetwork& network, const MatrixPlace& place, bool out) {
  if (!place.snap) return {SnapExit{place.node, LinkPiece{NOROAD, 0, 0}}};
  return out ? WaysOut(network, *place.snap) : WaysIn(network, *place.snap);
}

// The best way between a source and a destination found so far, in the order the route's choice
// of ends takes them (its direct piece first, then each way in, each way out), a tie keeping the first.
struct Choice {
  double cost = std::numeric_limits<double>::infinity();
  uint32_t minutes = 0, distance = 0;    // the search's totals between the nodes
  double pieceMinutes = 0, pieceKm = 0;  // the pieces of road (0.1 km)
};

}  // namespace

bool ComputeMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                   std::vector<std::vector<MatrixCell>>* cells) {
  std::vector<MatrixPlace> nodes;
  for (NodeIndex n : places) nodes.push_back(MatrixPlace{n, std::nullopt});
  return ComputeTable(session, nodes, nodes, cells);
}

bool ComputeTable(RouteSession& session, const std::vector<MatrixPlace>& sources,
                  const std::vector<MatrixPlace>& destinations, std::vector<std::vector<MatrixCell>>* cells) {
  RouteSearch& search = session.search;
  const RoadNetwork& network = search.Network();
  std::vector<MatrixPlace> from, to;
  for (const MatrixPlace& p : sources) from.push_back(Planned(network, p));
  for (const MatrixPlace& p : destinations) to.push_back(Planned(network, p));
  std::vector<std::vector<SnapExit>> outs;
  for (const MatrixPlace& p : from) outs.push_back(Ways(network, p, true));
  auto cost = [&](const LinkPiece& p) { return p.link == NOROAD ? 0.0 : p.Cost(network); };
  auto km = [&](const LinkPiece& p) { return p.link == NOROAD ? 0.0 : p.Length(network); };
  auto minutes = [&](const LinkPiece& p) { return p.link == NOROAD ? 0.0 : p.Minutes(network); };
  cells->assign(from.size(), std::vector<MatrixCell>(to.size()));
  std::vector<Choice> best(from.size());
  for (size_t j = 0; j < to.size(); ++j) {
    for (size_t i = 0; i < from.size(); ++i) {
      best[i] = Choice();
      if (from[i].snap && to[j].snap)
        if (std::optional<LinkPiece> direct = DirectPiece(network, *from[i].snap, *to[j].snap))
          best[i] = Choice{cost(*direct), 0, 0, minutes(*direct), km(*direct)};
    }
    // A tree a way into the destination: every way out of every source reads its distance.
    for (const SnapExit& in : Ways(network, to[j], false)) {
      for (size_t i = 0; i < from.size(); ++i) {
        if (SamePlace(from[i], to[j])) continue;
        for (const SnapExit& o : outs[i]) {
          Choice c;
          if (o.node != in.node) {
            // The first source grows the tree toward the way in; every further one resumes it.
            const SearchResult found = search.Search(o.node, in.node);
            if (found == SearchResult::NoMemory) return false;
            if (found != SearchResult::Found) continue;
            uint16_t distance = 0;
            search.RouteTotals(o.node, &c.minutes, &distance);
            c.distance = distance;
            c.cost = search.SettledDistance(o.node);
          } else {
            c.cost = 0;
          }
          c.cost += cost(o.piece) + cost(in.piece);
          c.pieceMinutes = minutes(o.piece) + minutes(in.piece);
          c.pieceKm = km(o.piece) + km(in.piece);
          if (c.cost < best[i].cost) best[i] = c;
        }
      }
    }
    for (size_t i = 0; i < from.size(); ++i) {
      MatrixCell& cell = (*cells)[i][j];
      if (SamePlace(from[i], to[j])) {
        cell.reachable = true;
        continue;
      }
      if (!(best[i].cost < std::numeric_limits<double>::infinity())) continue;
      cell.reachable = true;
      cell.minutes = best[i].minutes + static_cast<uint32_t>(std::lround(best[i].pieceMinutes));
      cell.distance = best[i].distance + static_cast<uint32_t>(std::lround(best[i].pieceKm));
    }
  }
  return true;
}

std::string MatrixCsv(const std::vector<std::string>& names, const std::vector<std::vector<MatrixCell>>& cells) {
  std::string out = "origin";
  for (const std::string& name : names) out += "," + CsvField(name + " min") + "," + CsvField(name + " km");
  out += "\n";
  for (size_t i = 0; i < cells.size(); ++i) {
    out += CsvField(names[i]);
    for (const MatrixCell& cell : cells[i]) {
      if (!cell.reachable) {
        out += ",-,-";
        continue;
      }
      char figures[48];
      std::snprintf(figures, sizeof figures, ",%u,%.1f", static_cast<unsigned>(cell.minutes), cell.distance / 10.0);
      out += figures;
    }
    out += "\n";
  }
  return out;
}

std::string MatrixJson(const std::vector<std::string>& names, const std::vector<NodeIndex>& nodes,
                       const std::vector<std::vector<MatrixCell>>& cells) {
  using json = nlohmann::ordered_json;
  json places = json::array();
  for (size_t i = 0; i < names.size(); ++i) places.push_back(json{{"name", names[i]}, {"node", nodes[i]}});
  json minutes = json::array(), km = json::array();
  for (const auto& row : cells) {
    json m = json::array(), d = json::array();
    for (const MatrixCell& cell : row) {
      m.push_back(cell.reachable ? json(cell.minutes) : json(nullptr));
      d.push_back(cell.reachable ? json(cell.distance / 10.0) : json(nullptr));
    }
    minutes.push_back(std::move(m));
    km.push_back(std::move(d));
  }
  json j = {{"places", std::move(places)}, {"minutes", std::move(minutes)}, {"distance_km", std::move(km)}};
  return j.dump() + "\n";
}

}  // namespace tarvik
