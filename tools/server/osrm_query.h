// A request of the OSRM v1 API, parsed from its target:
//
//   /{service}/v1/{profile}/{coordinates}[.json][?option=value&...]
//
// coordinates: "lon,lat;lon,lat;..." or "polyline(...)" / "polyline6(...)" (Google's encoding,
// precision 5 or 6). Services: route, table, nearest. The parse checks everything that does not
// need the data set: the grammar, the option names and values, their counts against the number of
// coordinates, and the size limits. A refusal carries OSRM's error code and a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik::server {

struct LonLat {
  double lon = 0;
  double lat = 0;
};

enum class OsrmService { Route, Table, Nearest };
enum class GeometryEncoding { Polyline, Polyline6, GeoJson };
enum class Overview { Simplified, Full, None };

// Roads a request may exclude (OSRM's "exclude" with Tarvik's classes).
enum ExcludeClass : uint8_t {
  EXCLUDE_MOTORWAY = 1,
  EXCLUDE_FERRY = 2,
  EXCLUDE_UNPAVED = 4,
  EXCLUDE_TRACK = 8,
  EXCLUDE_MINOR = 16,
};

struct QueryLimits {
  size_t routeCoordinates = 100;
  size_t tableCoordinates = 1000;
  size_t nearestNumber = 100;
  size_t alternatives = 3;
};

struct OsrmQuery {
  OsrmService service = OsrmService::Route;
  std::string profile;
  std::vector<LonLat> coordinates;
  // Per coordinate: the snap radius in metres, none for "unlimited" or not given.
  std::vector<std::optional<double>> radiuses;
  uint8_t exclude = 0;  // ExcludeClass bits
  bool generateHints = true;
  bool skipWaypoints = false;

  // route
  unsigned alternatives = 0;  // at most this many alternatives besides the main route
  bool steps = false;
  GeometryEncoding geometries = GeometryEncoding::Polyline;
  Overview overview = Overview::Simplified;
  bool annotateDuration = false;
  bool annotateDistance = false;
  bool annotateNodes = false;
  bool annotateSpeed = false;
  std::optional<bool> continueStraight;
  std::vector<size_t> waypoints;  // indices of coordinates that end legs; empty: all

  // table: indices of the coordinates; empty means all of them
  std::vector<size_t> sources;
  std::vector<size_t> destinations;
  bool tableDurations = true;
  bool tableDistances = false;

  // nearest
  unsigned number = 1;
};

struct OsrmError {
  std::string code;  // InvalidUrl, InvalidService, InvalidVersion, InvalidOptions, InvalidQuery, ...
  std::string message;
};

using OsrmParse = std::variant<OsrmQuery, OsrmError>;

// Parses a request target (path and query as the request line gives them).
OsrmParse ParseOsrmTarget(std::string_view target, const QueryLimits& limits);

// Decodes Google's polyline encoding with 10^precision units; nullopt when the text is not one.
std::optional<std::vector<LonLat>> DecodePolyline(std::string_view text, int precision);

}  // namespace tarvik::server
