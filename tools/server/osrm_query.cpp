#include "tools/server/osrm_query.h"

#include <algorithm>
#include <cmath>

#include "tools/server/url_text.h"

namespace tarvik::server {

namespace {

OsrmError Error(std::string code, std::string message) { return OsrmError{std::move(code), std::move(message)}; }

std::optional<bool> ParseBool(std::string_view v) {
  if (v == "true") return true;
  if (v == "false") return false;
  return std::nullopt;
}

// "lon,lat;lon,lat": each pair in range.
std::optional<OsrmError> ParseCoordinateList(std::string_view text, std::vector<LonLat>* out, size_t limit) {
  if (text.size() >= 9 && (text.substr(0, 9) == "polyline(" || text.substr(0, 10) == "polyline6(")) {
    const bool six = text.substr(0, 10) == "polyline6(";
    const size_t open = six ? 10 : 9;
    if (text.back() != ')') return Error("InvalidUrl", "URL string malformed: polyline( without its ')'");
    std::optional<std::vector<LonLat>> points = DecodePolyline(text.substr(open, text.size() - open - 1), six ? 6 : 5);
    if (!points) return Error("InvalidUrl", "URL string malformed: the polyline cannot be decoded");
    if (points->size() > limit) return Error("TooBig", "Too many coordinates: at most " + std::to_string(limit));
    *out = std::move(*points);
  } else {
    // The count is checked before the pairs are parsed, so that a list of a million pieces is
    // refused without a vector of a million points.
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ';')) + 1;
    if (count > limit) return Error("TooBig", "Too many coordinates: at most " + std::to_string(limit));
    for (std::string_view pair : SplitText(text, ';')) {
      const size_t comma = pair.find(',');
      std::optional<double> lon, lat;
      if (comma != std::string_view::npos) {
        lon = ParseDecimal(pair.substr(0, comma));
        lat = ParseDecimal(pair.substr(comma + 1));
      }
      if (!lon || !lat)
        return Error("InvalidUrl", "URL string malformed: '" + Printable(pair) + "' is not a lon,lat pair");
      out->push_back({*lon, *lat});
    }
  }
  for (const LonLat& p : *out) {
    if (!(p.lon >= -180 && p.lon <= 180 && p.lat >= -90 && p.lat <= 90))
      return Error("InvalidValue", "Invalid coordinate value.");
  }
  return std::nullopt;
}

// "0;2;5" (or "all" where allowed): indices below `count`.
std::optional<OsrmError> ParseIndexList(const std::string& key, std::string_view value, size_t count, bool allowAll,
                                        std::vector<size_t>* out) {
  out->clear();
  if (allowAll && value == "all") return std::nullopt;
  for (std::string_view piece : SplitText(value, ';')) {
    std::optional<uint64_t> index = ParseUnsigned(piece, 1u << 30);
    if (!index) return Error("InvalidQuery", "Query string malformed: " + key + "=" + Printable(value));
    if (*index >= count)
      return Error("InvalidOptions",
                   key + ": index " + std::to_string(*index) + " is not below the number of coordinates");
    out->push_back(static_cast<size_t>(*index));
  }
  return std::nullopt;
}

// A list with one piece per coordinate (radiuses, bearings, hints, approaches).
std::optional<OsrmError> CheckPerCoordinate(const std::string& key, const std::vector<std::string_view>& pieces,
                                            size_t count) {
  if (pieces.size() != count)
    return Error("InvalidOptions", "Number of " + key + " does not match the number of coordinates");
  return std::nullopt;
}

class OptionParser {
 public:
  OptionParser(OsrmQuery* q, size_t count, const QueryLimits& limits) : q_(q), count_(count), limits_(limits) {}

  std::optional<OsrmError> Apply(const std::string& key, const std::string& value) {
    if (!IsValidUtf8(value) || !IsValidUtf8(key)) return Malformed(key, value);
    const bool route = q_->service == OsrmService::Route;
    const bool table = q_->service == OsrmService::Table;
    if (key == "radiuses") return Radiuses(value);
    if (key == "bearings") return Bearings(value);
    if (key == "hints") return CheckPerCoordinate(key, SplitText(value, ';'), count_);
    if (key == "approaches") return Approaches(value);
    if (key == "exclude") return Exclude(value);
    if (key == "generate_hints") return Bool(key, value, &q_->generateHints);
    if (key == "skip_waypoints") return Bool(key, value, &q_->skipWaypoints);
    if (key == "snapping") return OneOf(key, value, {"default", "any"});
    if (route && key == "alternatives") return Alternatives(value);
    if (route && key == "steps") return Bool(key, value, &q_->steps);
    if (route && key == "geometries") return Geometries(value);
    if (route && key == "overview") return OverviewOf(value);
    if (route && key == "annotations") return RouteAnnotations(value);
    if (route && key == "continue_straight") return ContinueStraight(value);
    if (route && key == "waypoints") return Waypoints(value);
    if (table && key == "sources") return ParseIndexList(key, value, count_, true, &q_->sources);
    if (table && key == "destinations") return ParseIndexList(key, value, count_, true, &q_->destinations);
    if (table && key == "annotations") return TableAnnotations(value);
    if (table && key == "fallback_speed") return Positive(key, value);
    if (table && key == "fallback_coordinate") return OneOf(key, value, {"input", "snapped"});
    if (table && key == "scale_factor") return Positive(key, value);
    if (q_->service == OsrmService::Nearest && key == "number") return Number(value);
    return Error("InvalidQuery", "Query string malformed: unknown option '" + Printable(key) + "'");
  }

 private:
  static std::optional<OsrmError> OneOf(const std::string& key, const std::string& value,
                                        std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (value == w) return std::nullopt;
    return Malformed(key, value);
  }

  static OsrmError Malformed(const std::string& key, const std::string& value) {
    return Error("InvalidQuery", "Query string malformed: " + Printable(key) + "=" + Printable(value));
  }

  std::optional<OsrmError> Bool(const std::string& key, const std::string& value, bool* out) {
    std::optional<bool> b = ParseBool(value);
    if (!b) return Malformed(key, value);
    *out = *b;
    return std::nullopt;
  }

  std::optional<OsrmError> Positive(const std::string& key, const std::string& value) {
    std::optional<double> v = ParseDecimal(value);
    if (!v || *v <= 0) return Malformed(key, value);
    return std::nullopt;
  }

  std::optional<OsrmError> Radiuses(const std::string& value) {
    const std::vector<std::string_view> pieces = SplitText(value, ';');
    if (auto e = CheckPerCoordinate("radiuses", pieces, count_)) return e;
    q_->radiuses.assign(count_, std::nullopt);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].empty() || pieces[i] == "unlimited") continue;
      std::optional<double> r = ParseDecimal(pieces[i]);
      if (!r || *r < 0) return Malformed("radiuses", value);
      q_->radiuses[i] = *r;
    }
    return std::nullopt;
  }

  std::optional<OsrmError> Bearings(const std::string& value) {
    const std::vector<std::string_view> pieces = SplitText(value, ';');
    if (auto e = CheckPerCoordinate("bearings", pieces, count_)) return e;
    for (std::string_view piece : pieces) {
      if (piece.empty()) continue;
      const size_t comma = piece.find(',');
      if (comma == std::string_view::npos) return Malformed("bearings", value);
      std::optional<uint64_t> bearing = ParseUnsigned(piece.substr(0, comma), 360);
      std::optional<uint64_t> range = ParseUnsigned(piece.substr(comma + 1), 180);
      if (!bearing || !range) return Malformed("bearings", value);
    }
    return std::nullopt;
  }

  std::optional<OsrmError> Approaches(const std::string& value) {
    const std::vector<std::string_view> pieces = SplitText(value, ';');
    if (auto e = CheckPerCoordinate("approaches", pieces, count_)) return e;
    for (std::string_view piece : pieces)
      if (!piece.empty() && piece != "curb" && piece != "unrestricted" && piece != "opposite")
        return Malformed("approaches", value);
    return std::nullopt;
  }

  std::optional<OsrmError> Exclude(const std::string& value) {
    q_->exclude = 0;
    if (value.empty()) return std::nullopt;
    for (std::string_view word : SplitText(value, ',')) {
      if (word == "motorway")
        q_->exclude |= EXCLUDE_MOTORWAY;
      else if (word == "ferry")
        q_->exclude |= EXCLUDE_FERRY;
      else if (word == "unpaved")
        q_->exclude |= EXCLUDE_UNPAVED;
      else if (word == "track")
        q_->exclude |= EXCLUDE_TRACK;
      else if (word == "minor")
        q_->exclude |= EXCLUDE_MINOR;
      else
        return Error("InvalidValue", "Exclude flag combination is not supported: '" + Printable(word) +
                                         "' (motorway, ferry, unpaved, track, minor)");
    }
    return std::nullopt;
  }

  std::optional<OsrmError> Alternatives(const std::string& value) {
    if (std::optional<bool> b = ParseBool(value)) {
      q_->alternatives = *b ? 1 : 0;
      return std::nullopt;
    }
    std::optional<uint64_t> n = ParseUnsigned(value, 1000000);
    if (!n) return Malformed("alternatives", value);
    q_->alternatives = static_cast<unsigned>(std::min<uint64_t>(*n, limits_.alternatives));
    return std::nullopt;
  }

  std::optional<OsrmError> Geometries(const std::string& value) {
    if (value == "polyline")
      q_->geometries = GeometryEncoding::Polyline;
    else if (value == "polyline6")
      q_->geometries = GeometryEncoding::Polyline6;
    else if (value == "geojson")
      q_->geometries = GeometryEncoding::GeoJson;
    else
      return Malformed("geometries", value);
    return std::nullopt;
  }

  std::optional<OsrmError> OverviewOf(const std::string& value) {
    if (value == "simplified")
      q_->overview = Overview::Simplified;
    else if (value == "full")
      q_->overview = Overview::Full;
    else if (value == "false")
      q_->overview = Overview::None;
    else
      return Malformed("overview", value);
    return std::nullopt;
  }

  std::optional<OsrmError> RouteAnnotations(const std::string& value) {
    q_->annotateDuration = q_->annotateDistance = q_->annotateNodes = q_->annotateSpeed = false;
    if (value == "false") return std::nullopt;
    if (value == "true") {
      q_->annotateDuration = q_->annotateDistance = q_->annotateNodes = q_->annotateSpeed = true;
      return std::nullopt;
    }
    for (std::string_view word : SplitText(value, ',')) {
      if (word == "duration")
        q_->annotateDuration = true;
      else if (word == "distance")
        q_->annotateDistance = true;
      else if (word == "nodes")
        q_->annotateNodes = true;
      else if (word == "speed")
        q_->annotateSpeed = true;
      else if (word == "weight" || word == "datasources")
        continue;  // the weight is the duration; there is one data source
      else
        return Malformed("annotations", value);
    }
    return std::nullopt;
  }

  std::optional<OsrmError> TableAnnotations(const std::string& value) {
    q_->tableDurations = q_->tableDistances = false;
    for (std::string_view word : SplitText(value, ',')) {
      if (word == "duration")
        q_->tableDurations = true;
      else if (word == "distance")
        q_->tableDistances = true;
      else
        return Malformed("annotations", value);
    }
    return std::nullopt;
  }

  std::optional<OsrmError> ContinueStraight(const std::string& value) {
    if (value == "default") {
      q_->continueStraight.reset();
      return std::nullopt;
    }
    std::optional<bool> b = ParseBool(value);
    if (!b) return Malformed("continue_straight", value);
    q_->continueStraight = *b;
    return std::nullopt;
  }

  std::optional<OsrmError> Waypoints(const std::string& value) {
    if (auto e = ParseIndexList("waypoints", value, count_, false, &q_->waypoints)) return e;
    const std::vector<size_t>& w = q_->waypoints;
    if (w.size() < 2 || w.front() != 0 || w.back() != count_ - 1 || !std::is_sorted(w.begin(), w.end()) ||
        std::adjacent_find(w.begin(), w.end()) != w.end())
      return Error("InvalidValue", "Waypoints must include the first and the last coordinate, in ascending order");
    return std::nullopt;
  }

  std::optional<OsrmError> Number(const std::string& value) {
    std::optional<uint64_t> n = ParseUnsigned(value, 1000000);
    if (!n || *n == 0) return Malformed("number", value);
    if (*n > limits_.nearestNumber)
      return Error("TooBig", "number: at most " + std::to_string(limits_.nearestNumber) + " nearest roads");
    q_->number = static_cast<unsigned>(*n);
    return std::nullopt;
  }

  OsrmQuery* q_;
  size_t count_;
  const QueryLimits& limits_;
};

}  // namespace

std::optional<std::vector<LonLat>> DecodePolyline(std::string_view text, int precision) {
  const double factor = precision == 6 ? 1e6 : 1e5;
  std::vector<LonLat> points;
  int64_t lat = 0, lon = 0;
  size_t i = 0;
  auto next = [&](int64_t* value) {
    uint64_t result = 0;
    int shift = 0;
    while (true) {
      if (i >= text.size() || shift > 30) return false;
      const int b = static_cast<unsigned char>(text[i++]) - 63;
      if (b < 0 || b > 63) return false;
      result |= static_cast<uint64_t>(b & 0x1F) << shift;
      shift += 5;
      if (b < 0x20) break;
    }
    const int64_t delta = (result & 1) ? -static_cast<int64_t>(result >> 1) - 1 : static_cast<int64_t>(result >> 1);
    *value += delta;
    return true;
  };
  while (i < text.size()) {
    if (!next(&lat) || !next(&lon)) return std::nullopt;
    points.push_back({static_cast<double>(lon) / factor, static_cast<double>(lat) / factor});
  }
  if (points.empty()) return std::nullopt;
  return points;
}

OsrmParse ParseOsrmTarget(std::string_view target, const QueryLimits& limits) {
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  if (path.empty() || path[0] != '/') return Error("InvalidUrl", "URL string malformed: the path must begin with '/'");
  const std::vector<std::string_view> segments = SplitText(path.substr(1), '/');
  if (segments.size() != 4)
    return Error("InvalidUrl", "URL string malformed: expected /{service}/v1/{profile}/{coordinates}");

  OsrmQuery q;
  const std::string_view service = segments[0];
  size_t limit = limits.routeCoordinates;
  if (service == "route") {
    q.service = OsrmService::Route;
  } else if (service == "table") {
    q.service = OsrmService::Table;
    limit = limits.tableCoordinates;
  } else if (service == "nearest") {
    q.service = OsrmService::Nearest;
    limit = 1;
  } else {
    return Error("InvalidService", "Service " + Printable(service) + " not found!");
  }
  if (segments[1] != "v1")
    return Error("InvalidVersion",
                 "Service " + Printable(service) + " not found for version " + Printable(segments[1]));
  std::optional<std::string> profile = PercentDecoded(segments[2], false);
  if (!profile || profile->empty()) return Error("InvalidUrl", "URL string malformed: no profile");
  if (*profile != "driving" && *profile != "car")
    return Error("InvalidValue", "Profile " + Printable(*profile) + " is not served (driving or car)");
  q.profile = *profile;

  std::optional<std::string> coordinates = PercentDecoded(segments[3], false);
  if (!coordinates || coordinates->empty()) return Error("InvalidUrl", "URL string malformed: no coordinates");
  std::string_view coordinateText = *coordinates;
  if (coordinateText.size() > 5 && coordinateText.substr(coordinateText.size() - 5) == ".json")
    coordinateText.remove_suffix(5);
  if (auto e = ParseCoordinateList(coordinateText, &q.coordinates, limit)) return *e;
  if (q.service == OsrmService::Route && q.coordinates.size() < 2)
    return Error("InvalidOptions", "Number of coordinates needs to be at least two.");
  if (q.service == OsrmService::Table && q.coordinates.size() < 2)
    return Error("InvalidOptions", "Number of coordinates needs to be at least two.");

  std::string bad;
  std::optional<std::vector<QueryParameter>> parameters = ParseQueryString(query, &bad);
  if (!parameters) return Error("InvalidQuery", "Query string malformed close to '" + Printable(bad) + "'");
  OptionParser options(&q, q.coordinates.size(), limits);
  for (const QueryParameter& p : *parameters)
    if (auto e = options.Apply(p.key, p.value)) return *e;
  if (!q.tableDurations && !q.tableDistances) q.tableDurations = true;
  return q;
}

}  // namespace tarvik::server
