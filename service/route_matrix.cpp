#include "service/route_matrix.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "network/route_search.h"
#include "service/route_formats.h"

namespace tarvik {

bool ComputeMatrix(RouteSession& session, const std::vector<NodeIndex>& places,
                   std::vector<std::vector<MatrixCell>>* cells) {
  const size_t n = places.size();
  cells->assign(n, std::vector<MatrixCell>(n));
  for (size_t j = 0; j < n; ++j) {
    for (size_t i = 0; i < n; ++i) {
      MatrixCell& cell = (*cells)[i][j];
      if (places[i] == places[j]) {
        cell.reachable = true;
        continue;
      }
      // The first origin grows the tree from places[j]; every further one resumes it.
      const SearchResult found = session.search.Search(places[i], places[j]);
      if (found == SearchResult::NoMemory) return false;
      if (found != SearchResult::Found) continue;
      uint16_t distance = 0;
      session.search.RouteTotals(places[i], &cell.minutes, &distance);
      cell.distance = distance;
      cell.reachable = true;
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
