// The distance matrix: driving minutes and kilometres between every pair of a list of places. The
// search runs backwards from a destination, so one tree per destination answers every origin: the
// tree is kept and resumed until each origin is settled, and each cell is what a single query of
// that pair gives (the labels of settled nodes never change, so the read-off is the same).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/route_session.h"
#include "network/road_network.h"

namespace tarvik {

struct MatrixCell {
  bool reachable = false;
  uint32_t minutes = 0;
  uint32_t distance = 0;  // 0.1 km
};

// cells[i][j]: from places[i] to places[j]. False when the search ran out of memory.
bool ComputeMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                   std::vector<std::vector<MatrixCell>>* cells);

// CSV: a header row "origin" and, per destination, "NAME min" and "NAME km"; then a row per origin.
// Unreachable cells are "-".
std::string MatrixCsv(const std::vector<std::string>& names, const std::vector<std::vector<MatrixCell>>& cells);
// JSON: {"places": [...], "minutes": [[...]], "distance_km": [[...]]}, null where unreachable.
std::string MatrixJson(const std::vector<std::string>& names, const std::vector<NodeIndex>& nodes,
                       const std::vector<std::vector<MatrixCell>>& cells);

}  // namespace tarvik
