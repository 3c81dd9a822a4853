// The route tool's output formats. Every format shows the same routes: the main route first, then
// the alternatives, each with its legs, its stops and its line.
//
//   text     the listing F8 writes, with UTF-8 names, LF line ends, no form feed, a final newline
//   dos      the listing file's exact bytes (ISO 8859-1, CRLF, a form feed after each route)
//   json     {from, to, vias, type, avoid, routes: [{alternative, distance_km, duration_min, legs,
//             stops, geometry}]}
//   geojson  a FeatureCollection: a LineString per route, a Point per stop
//   gpx      GPX 1.1: a <rte> of the stops and a <trk> of the line per route
//   csv      the stop table with a header row, one row per stop of every route
//
// Coordinates are WGS84 with 5 decimals, [lon, lat] in JSON and GeoJSON. A route's line follows the
// roads' shapes (the data set's shape file), straight from node to node where it has none. They
// come from the data set's sidecar; without it JSON and CSV leave them out (null, empty) and GeoJSON and GPX cannot be
// written. Names are UTF-8 as the data set's sources wrote them where the sidecar has them.
#pragma once

#include <string>
#include <vector>

#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "service/place_resolver.h"
#include "service/route_plan.h"
#include "service/route_request.h"

namespace tarvik {

struct RouteReport {
  std::vector<NodeIndex> places;  // from, vias..., to
  PlanAnswer plan;
  std::string routeType;  // "time", "distance", "weighted"
  std::vector<std::string> avoided;
  const DataSetSidecar* sidecar = nullptr;     // null: no coordinates
  const LinkShapes* shapes = nullptr;          // the roads' lines; null or none loaded: straight lines
  std::vector<std::optional<RoadSnap>> snaps;  // by place: where a position snapped onto a road
  const PlaceBook* book = nullptr;
  const RoadNetwork* network = nullptr;
};

// The listing (ISO 8859-1 bytes as the file holds them) as the text format shows it.
std::string TextFromDosListing(const std::string& dos);
// The same with the sources' names of the stops (Şanlıurfa for Sanliurfa) where the sidecar has
// them and they take as many characters, so that every column stays in place.
std::string TextListing(const RouteReport& report, const std::string& dos);

std::string FormatJson(const RouteReport& report);
std::string FormatGeoJson(const RouteReport& report);
std::string FormatGpx(const RouteReport& report);
std::string FormatCsv(const RouteReport& report);

// The kind of a stop: "via", "place", "station" (a brand station), "minor", "junction" (a
// change of road where no place is) or "position" (a point on a road between its nodes).
std::string StopKind(const PlaceBook& book, const PlannedStop& stop);

// One CSV field, quoted when it holds a comma, a quote or a line break; a control character other
// than tab and the line ends becomes U+FFFD.
std::string CsvField(const std::string& text);

}  // namespace tarvik
