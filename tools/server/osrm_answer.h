// The JSON bodies of the OSRM v1 API: route, table and nearest answers, and errors
// ({"code": ..., "message": ...}). Lengths are metres, durations seconds, locations [lon, lat].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/server/osrm_query.h"
#include "tools/server/route_path.h"

namespace tarvik::server {

// A coordinate of the request as it snapped onto the network.
struct Waypoint {
  LonLat location;      // the snapped position
  double distance = 0;  // metres from the requested coordinate
  std::string name;     // the road there
  uint32_t node = 0;    // the nearer node of that road
  // The point on the road: link `link` at `along` (0 at its owner, 1 at its target).
  bool onRoad = false;
  uint32_t link = 0;
  double along = 0;
};

std::string OsrmErrorBody(const OsrmError& error);

// routes: the main route first, then the alternatives. waypoints: one per waypoint of the request.
std::string RouteAnswer(const OsrmQuery& query, const std::vector<RoutePath>& routes,
                        const std::vector<Waypoint>& waypoints);

// Rows per source, columns per destination; none where there is no route.
struct TableCells {
  std::vector<std::vector<std::optional<double>>> durations;  // seconds
  std::vector<std::vector<std::optional<double>>> distances;  // metres
};
std::string TableAnswer(const OsrmQuery& query, const std::vector<Waypoint>& sources,
                        const std::vector<Waypoint>& destinations, const TableCells& cells);

std::string NearestAnswer(const OsrmQuery& query, const std::vector<Waypoint>& waypoints);

// The points of a route's overview: all of them (full), or those that a line within
// about 100 m of the full one keeps (simplified, Douglas-Peucker).
std::vector<LonLat> OverviewPoints(const RoutePath& route, Overview overview);

}  // namespace tarvik::server
