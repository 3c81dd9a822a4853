// The route request: one model of a query for every front end (the route tool's command line, the
// HTTP service's URL, the browser build's calls). A front end parses its own syntax into a
// RouteRequest, asks Validate() whether the combination makes sense, and hands it to the service
// (route_service.h) with the route data and its session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "itinerary/number_format.h"
#include "network/road_network.h"

namespace tarvik {

enum class OutputFormat { Text, Dos, Json, GeoJson, Gpx, Csv };

// Whether a format needs coordinates (GeoJSON and GPX have no meaning without them).
bool FormatNeedsCoordinates(OutputFormat format);

// "text", "json", "geojson", "gpx", "csv" in any case (the listing file's bytes, Dos, have no name
// of their own).
std::optional<OutputFormat> ParseOutputFormat(const std::string& name);
// "time", "distance", "weighted", in any case.
std::optional<RouteType> ParseRouteType(const std::string& name);
// The name ParseRouteType takes for a route type ("time" for an unknown value, as it is priced).
const char* RouteTypeName(RouteType type);

// The road classes that the avoid words stand for: "motorway", "ferry", "unpaved", "track",
// "minor" in any case, each item a word or a comma-separated list of them. *names gets each word
// that added classes, once, in order and in lower case; an unknown word gives nullopt with the word in *bad.
std::optional<uint16_t> AvoidMask(const std::vector<std::string>& words, std::vector<std::string>* names,
                                  std::string* bad);

// What makes a request unanswerable; the reason is in the service's own words, and a front end may
// say it in its own (the route tool names its options).
enum class RequestFault {
  LinksWithOtherOutput,    // the link list with another format or the matrix
  MatrixFormat,            // a matrix in a format other than CSV and JSON
  MatrixWithRouteOptions,  // a matrix with alternatives or descriptions
  TooFewMatrixPlaces,
  NoStartOrDestination,
  AlternativesWithVias,
};
struct RequestProblem {
  RequestFault fault;
  std::string reason;
};

struct RouteRequest {
  // The places as given, from, vias..., to (for a matrix: every place): a UTF-8 name, a "lat,lon"
  // position, or with nodes set a node number (see PlaceBook::Resolve).
  std::vector<std::string> places;
  bool nodes = false;
  std::optional<RouteType> type;     // none: the data set's own
  uint16_t avoidMask = 0;            // road classes left out (AvoidMask)
  std::vector<std::string> avoided;  // the avoid words, for the answer and its messages
  DistanceUnit unit = DistanceUnit::Kilometres;
  bool longDescription = false;  // minor places among the stops
  bool roadsOnly = false;        // the stops are the road changes
  bool alternatives = false;     // the other routes F4 finds (two places only)
  bool matrix = false;           // the distance matrix of the places instead of a route
  bool links = false;            // the link list instead of a format
  OutputFormat format = OutputFormat::Text;

  // Why the combination of options cannot be answered (regardless of the places), or nullopt.
  std::optional<RequestProblem> ValidateForm() const;
  // ValidateForm, then whether there are places enough for the query: nullopt when it can be planned.
  std::optional<RequestProblem> Validate() const;
};

}  // namespace tarvik
