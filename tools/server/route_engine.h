// One loaded data set as the service answers from it: snapping positions to the network, routes
// through waypoints with alternatives and excluded roads, tables, the nearest roads, and the
// planner's own answers by place names (completion, the route tool's JSON, the listing) and the
// isochrones of a search tree. The route code of a data set answers one query at a time; the
// engine takes that turn itself, so it may be called from every thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/server/osrm_answer.h"
#include "tools/server/osrm_query.h"
#include "tools/server/route_path.h"

namespace tarvik::server {

enum class EngineStatus { Ok, NoSegment, NoRoute, BadPlace, NoMemory };

struct EngineAnswer {
  EngineStatus status = EngineStatus::Ok;
  std::string message;                  // why not, for the error body
  std::vector<std::string> candidates;  // an ambiguous or unknown name's candidates
};

struct PlaceHit {
  std::string name;      // UTF-8, as the source wrote it
  std::string province;  // UTF-8, may be empty
  LonLat location;
  uint32_t node = 0;
};

struct NamedRouteOptions {
  std::vector<std::string> places;  // from, vias..., to (UTF-8 names, "lat,lon" positions)
  bool alternatives = false;
  bool longDescription = false;
  bool miles = false;
  bool roadsOnly = false;
  uint8_t exclude = 0;
};

class RouteEngine {
 public:
  // Loads the data set of a directory; null with the reason when it cannot be used (a damaged or
  // mismatched file, no dataset.json: the service needs its coordinates).
  static std::unique_ptr<RouteEngine> Load(const std::string& directory, std::string* error);
  ~RouteEngine();
  RouteEngine(const RouteEngine&) = delete;
  RouteEngine& operator=(const RouteEngine&) = delete;

  const std::string& Id() const;
  const std::string& Directory() const;
  size_t NodeCount() const;
  // How far a position may lie from the network and still snap (metres), unless a request's
  // radius says less.
  double SnapLimit() const;

  // The nearest point on a road of a class not excluded (OSRM's exclude bits), within radius (or
  // the snap limit), and its nearer node; none beyond.
  std::optional<Waypoint> Snap(LonLat position, std::optional<double> radius, uint8_t exclude) const;
  // The nearest point on a road (as Snap finds it), then the nearest nodes with roads of a class
  // not excluded: `number` in all, nearest first; none when the position does not snap.
  std::vector<Waypoint> Nearest(LonLat position, unsigned number, std::optional<double> radius, uint8_t exclude) const;

  // A route through the waypoints (legs between consecutive ones), and with alternatives (two
  // waypoints only) up to that many more. Segment durations add up to each leg's.
  EngineAnswer Route(const std::vector<Waypoint>& stops, unsigned alternatives, uint8_t exclude,
                     std::vector<RoutePath>* routes);
  // Durations (s) and distances (m) from every source to every destination, each what Route gives
  // between the two (from the snapped points, their pieces of road included).
  EngineAnswer Table(const std::vector<Waypoint>& sources, const std::vector<Waypoint>& destinations, uint8_t exclude,
                     TableCells* cells);

  // Place names that begin with the typed text (as the entry field completes), at most limit.
  EngineAnswer Complete(const std::string& utf8, size_t limit, std::vector<PlaceHit>* hits);
  // The route tool's answer for places by name: its JSON, or the listing (text, or the file's bytes).
  EngineAnswer RouteByNames(const NamedRouteOptions& options, std::string* json);
  EngineAnswer Listing(const NamedRouteOptions& options, bool dos, size_t alternative, std::string* text);
  // Polygons (GeoJSON MultiPolygon geometries, one per limit) of where the roads of the classes not
  // excluded lead within each number of minutes from the position.
  EngineAnswer Isochrone(LonLat position, const std::vector<unsigned>& minutes, uint8_t exclude,
                         std::vector<std::string>* polygons);

  struct Data;

 private:
  explicit RouteEngine(std::unique_ptr<Data> data);
  std::unique_ptr<Data> d_;
};

}  // namespace tarvik::server
