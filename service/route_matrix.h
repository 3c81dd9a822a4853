// The distance matrix: driving minutes and kilometres between every pair of a list of places. The
// search runs backwards from a destination, so one tree per destination answers every origin: the
// tree is kept and resumed until each origin is settled, and each cell is what a single query of
// that pair gives (the labels of settled nodes never change, so the read-off is the same). A
// position on a road counts from its point as a route from it does: the way out of it or into it
// along its road (a tree for each way into a destination), the ends chosen as the route chooses
// them, and the pieces of road in the totals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataset/route_session.h"
#include "network/road_network.h"
#include "network/road_snap.h"

namespace tarvik {

struct MatrixCell {
  bool reachable = false;
  uint32_t minutes = 0;
  uint32_t distance = 0;  // 0.1 km
};

// A place of a matrix: a node (a place by name or number), or a position with the point on a road
// it snapped onto (node: the nearer end of that road, as the place resolver gives it).
struct MatrixPlace {
  NodeIndex node = NONODE;
  std::optional<RoadSnap> snap;
};

// cells[i][j]: from places[i] to places[j]. False when the search ran out of memory.
bool ComputeMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                   std::vector<std::vector<MatrixCell>>* cells);
// cells[i][j]: from sources[i] to destinations[j], each what the route between the two gives (its
// minutes and 0.1 km: the search's totals between the chosen nodes with the pieces of road rounded
// in); a place to itself 0. The session's search prices and filters as it is set. False when the
// search ran out of memory.
bool ComputeTable(RouteSession& session, const std::vector<MatrixPlace>& sources,
                  const std::vector<MatrixPlace>& destinations, std::vector<std::vector<MatrixCell>>* cells);

// CSV: a header row "origin" and, per destination, "NAME min" and "NAME km"; then a row per origin.
// Unreachable cells are "-".
std::string MatrixCsv(const std::vector<std::string>& names, const std::vector<std::vector<MatrixCell>>& cells);
// JSON: {"places": [...], "minutes": [[...]], "distance_km": [[...]]}, null where unreachable.
std::string MatrixJson(const std::vector<std::string>& names, const std::vector<NodeIndex>& nodes,
                       const std::vector<std::vector<MatrixCell>>& cells);

}  // namespace tarvik
