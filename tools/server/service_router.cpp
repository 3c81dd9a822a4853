#include "tools/server/service_router.h"

#include <nlohmann/json.hpp>

#include "tools/server/osrm_answer.h"
#include "tools/server/url_text.h"

namespace tarvik::server {

namespace {

using json = nlohmann::ordered_json;

constexpr size_t kPlaceLimit = 100;
constexpr size_t kNamedPlaces = 100;  // from, vias, to
constexpr size_t kIsochroneLimits = 10;
constexpr unsigned kIsochroneMinutes = 600;

HttpReply Json(unsigned status, std::string body, std::string service) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.service = std::move(service);
  return reply;
}

HttpReply Error(const std::string& code, const std::string& message, const std::string& service,
                unsigned status = 400) {
  return Json(status, OsrmErrorBody({code, message}), service);
}

HttpReply EngineError(const EngineAnswer& a, const std::string& service) {
  switch (a.status) {
    case EngineStatus::NoSegment:
      return Error("NoSegment", a.message, service);
    case EngineStatus::NoRoute:
      return Error("NoRoute", a.message, service);
    case EngineStatus::BadPlace: {
      json j = {{"code", "InvalidValue"}, {"message", a.message}, {"candidates", a.candidates}};
      return Json(400, j.dump(-1, ' ', false, json::error_handler_t::replace), service);
    }
    case EngineStatus::NoMemory:
      return Error("InternalError", a.message, service, 503);
    case EngineStatus::Ok:
      break;
  }
  return Error("InternalError", "no answer", service, 500);
}

const char* ServiceName(OsrmService s) {
  switch (s) {
    case OsrmService::Route:
      return "route";
    case OsrmService::Table:
      return "table";
    case OsrmService::Nearest:
      return "nearest";
  }
  return "other";
}

std::optional<bool> Flag(const std::string& value) {
  if (value == "1" || value == "true" || value == "yes" || value.empty()) return true;
  if (value == "0" || value == "false" || value == "no") return false;
  return std::nullopt;
}

std::optional<uint8_t> ExcludeOf(const std::string& value) {
  uint8_t bits = 0;
  if (value.empty()) return bits;
  for (std::string_view word : SplitText(value, ',')) {
    if (word == "motorway")
      bits |= EXCLUDE_MOTORWAY;
    else if (word == "ferry")
      bits |= EXCLUDE_FERRY;
    else if (word == "unpaved")
      bits |= EXCLUDE_UNPAVED;
    else if (word == "track")
      bits |= EXCLUDE_TRACK;
    else if (word == "minor")
      bits |= EXCLUDE_MINOR;
    else if (!word.empty())
      return std::nullopt;
  }
  return bits;
}

std::string SafeLabel(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') out.push_back(c);
  return out;
}

}  // namespace

std::shared_ptr<RouteEngine> EngineSlot::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_;
}

void EngineSlot::Swap(std::shared_ptr<RouteEngine> engine) {
  std::shared_ptr<RouteEngine> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(engine_);
    engine_ = std::move(engine);
  }
  // The old data set goes when its last request ends (here, when none holds it).
}

HttpReply ServiceRouter::Handle(const HttpRequestView& request) const {
  const std::string_view target = request.target;
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  std::shared_ptr<RouteEngine> engine = slot_.Current();
  if (path == "/health") {
    if (!engine) return Error("NoData", "no data set is loaded", "health", 503);
    return Json(200, json{{"status", "ok"}, {"dataset", engine->Id()}}.dump(), "health");
  }
  if (path == "/metrics") {
    HttpReply reply;
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    reply.body =
        metrics_.Text(status_.inFlight ? status_.inFlight() : 0, status_.connections ? status_.connections() : 0,
                      engine ? SafeLabel(engine->Id()) : "", slot_.reloads, slot_.failedReloads);
    reply.service = "metrics";
    return reply;
  }
  if (!engine) return Error("NoData", "no data set is loaded", "other", 503);
  if (path.substr(0, 11) == "/tarvik/v1/") return Tarvik(path.substr(11), query, *engine);
  return Osrm(target, *engine);
}

HttpReply ServiceRouter::Osrm(std::string_view target, RouteEngine& engine) const {
  OsrmParse parsed = ParseOsrmTarget(target, limits_);
  if (const OsrmError* e = std::get_if<OsrmError>(&parsed)) return Error(e->code, e->message, "osrm");
  const OsrmQuery& q = std::get<OsrmQuery>(parsed);
  const std::string service = ServiceName(q.service);

  // Every coordinate snaps, or the request is refused naming the first that does not.
  std::vector<Waypoint> snapped;
  if (q.service != OsrmService::Nearest) {
    for (size_t i = 0; i < q.coordinates.size(); ++i) {
      std::optional<double> radius = q.radiuses.empty() ? std::nullopt : q.radiuses[i];
      std::optional<Waypoint> w = engine.Snap(q.coordinates[i], radius, q.exclude);
      if (!w)
        return Error("NoSegment", "Could not find a matching segment for coordinate " + std::to_string(i), service);
      snapped.push_back(std::move(*w));
    }
  }

  switch (q.service) {
    case OsrmService::Route: {
      // Coordinates that are not waypoints are passed through, and their legs joined.
      std::vector<RoutePath> routes;
      EngineAnswer a = engine.Route(snapped, q.alternatives, q.exclude, &routes);
      if (a.status != EngineStatus::Ok) return EngineError(a, service);
      std::vector<Waypoint> waypoints = snapped;
      if (!q.waypoints.empty()) {
        std::vector<bool> isWaypoint(snapped.size(), false);
        for (size_t i : q.waypoints) isWaypoint[i] = true;
        for (RoutePath& route : routes) {
          // Leg k runs from coordinate k to k + 1; a coordinate that is no waypoint joins its two legs.
          std::vector<PathLeg> joined;
          for (size_t k = 0; k < route.legs.size(); ++k) {
            if (joined.empty() || isWaypoint[k]) {
              joined.push_back(route.legs[k]);
              continue;
            }
            PathLeg& into = joined.back();
            into.segments.insert(into.segments.end(), route.legs[k].segments.begin(), route.legs[k].segments.end());
            into.end = route.legs[k].end;
            into.distance += route.legs[k].distance;
            into.duration += route.legs[k].duration;
          }
          route.legs = std::move(joined);
        }
        waypoints.clear();
        for (size_t i : q.waypoints) waypoints.push_back(snapped[i]);
      }
      return Json(200, RouteAnswer(q, routes, waypoints), service);
    }
    case OsrmService::Table: {
      std::vector<size_t> sources = q.sources, destinations = q.destinations;
      if (sources.empty())
        for (size_t i = 0; i < snapped.size(); ++i) sources.push_back(i);
      if (destinations.empty())
        for (size_t i = 0; i < snapped.size(); ++i) destinations.push_back(i);
      if (sources.size() * destinations.size() > limits_.tableCoordinates * limits_.tableCoordinates)
        return Error("TooBig", "Too many table coordinates", service);
      std::vector<Waypoint> from, to;
      for (size_t i : sources) from.push_back(snapped[i]);
      for (size_t i : destinations) to.push_back(snapped[i]);
      TableCells cells;
      EngineAnswer a = engine.Table(from, to, q.exclude, &cells);
      if (a.status != EngineStatus::Ok) return EngineError(a, service);
      return Json(200, TableAnswer(q, from, to, cells), service);
    }
    case OsrmService::Nearest: {
      const std::optional<double> radius = q.radiuses.empty() ? std::nullopt : q.radiuses.front();
      std::vector<Waypoint> nearest = engine.Nearest(q.coordinates.front(), q.number, radius, q.exclude);
      if (nearest.empty()) return Error("NoSegment", "Could not find a matching segment for coordinate 0", service);
      return Json(200, NearestAnswer(q, nearest), service);
    }
  }
  return Error("InvalidService", "unknown service", service);
}

HttpReply ServiceRouter::Tarvik(std::string_view path, std::string_view query, RouteEngine& engine) const {
  const std::string service = "tarvik_" + SafeLabel(std::string(path.substr(0, 16)));
  if (path != "places" && path != "route" && path != "listing" && path != "isochrone")
    return Error("InvalidService", "Service tarvik/" + Printable(path) + " not found!", "tarvik");
  std::string bad;
  std::optional<std::vector<QueryParameter>> parameters = ParseQueryString(query, &bad);
  if (!parameters) return Error("InvalidQuery", "Query string malformed close to '" + Printable(bad) + "'", service);
  for (const QueryParameter& p : *parameters)
    if (!IsValidUtf8(p.value) || !IsValidUtf8(p.key))
      return Error("InvalidQuery", "parameter " + Printable(p.key) + " is not UTF-8", service);

  if (path == "places") {
    std::optional<std::string> q;
    size_t limit = 10;
    for (const QueryParameter& p : *parameters) {
      if (p.key == "q") {
        q = p.value;
      } else if (p.key == "limit") {
        std::optional<uint64_t> n = ParseUnsigned(p.value, kPlaceLimit);
        if (!n || *n == 0) return Error("InvalidValue", "limit: 1 to " + std::to_string(kPlaceLimit), service);
        limit = static_cast<size_t>(*n);
      } else {
        return Error("InvalidQuery", "unknown parameter '" + Printable(p.key) + "'", service);
      }
    }
    if (!q) return Error("InvalidQuery", "q: the typed text is missing", service);
    std::vector<PlaceHit> hits;
    EngineAnswer a = engine.Complete(*q, limit, &hits);
    if (a.status != EngineStatus::Ok) return EngineError(a, service);
    json places = json::array();
    for (const PlaceHit& h : hits) {
      json one = {{"name", h.name}};
      if (!h.province.empty()) one["province"] = h.province;
      one["location"] = json::array({std::round(h.location.lon * 1e6) / 1e6, std::round(h.location.lat * 1e6) / 1e6});
      one["node"] = h.node;
      places.push_back(std::move(one));
    }
    return Json(
        200, json{{"code", "Ok"}, {"places", std::move(places)}}.dump(-1, ' ', false, json::error_handler_t::replace),
        service);
  }

  if (path == "isochrone") {
    std::optional<double> lon, lat;
    std::vector<unsigned> minutes;
    uint8_t exclude = 0;
    for (const QueryParameter& p : *parameters) {
      if (p.key == "lon") {
        lon = ParseDecimal(p.value);
        if (!lon || *lon < -180 || *lon > 180) return Error("InvalidValue", "lon: a longitude in degrees", service);
      } else if (p.key == "lat") {
        lat = ParseDecimal(p.value);
        if (!lat || *lat < -90 || *lat > 90) return Error("InvalidValue", "lat: a latitude in degrees", service);
      } else if (p.key == "minutes") {
        minutes.clear();
        for (std::string_view m : SplitText(p.value, ',')) {
          std::optional<uint64_t> n = ParseUnsigned(m, kIsochroneMinutes);
          if (!n || *n == 0 || minutes.size() == kIsochroneLimits)
            return Error("InvalidValue",
                         "minutes: up to " + std::to_string(kIsochroneLimits) + " numbers of 1 to " +
                             std::to_string(kIsochroneMinutes),
                         service);
          minutes.push_back(static_cast<unsigned>(*n));
        }
      } else if (p.key == "avoid" || p.key == "exclude") {
        std::optional<uint8_t> bits = ExcludeOf(p.value);
        if (!bits) return Error("InvalidValue", "avoid: motorway, ferry, unpaved, track, minor", service);
        exclude |= *bits;
      } else {
        return Error("InvalidQuery", "unknown parameter '" + Printable(p.key) + "'", service);
      }
    }
    if (!lon || !lat) return Error("InvalidQuery", "lon and lat are needed", service);
    if (minutes.empty()) minutes = {30, 60, 90};
    std::vector<std::string> polygons;
    EngineAnswer a = engine.Isochrone({*lon, *lat}, minutes, exclude, &polygons);
    if (a.status != EngineStatus::Ok) return EngineError(a, service);
    std::string body = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t i = 0; i < polygons.size(); ++i) {
      if (i) body += ",";
      body += "{\"type\":\"Feature\",\"properties\":{\"minutes\":" + std::to_string(minutes[i]) +
              "},\"geometry\":" + polygons[i] + "}";
    }
    body += "]}";
    HttpReply reply = Json(200, std::move(body), service);
    reply.contentType = "application/geo+json; charset=utf-8";
    return reply;
  }

  // route and listing: places by name with the route tool's options.
  NamedRouteOptions o;
  std::optional<std::string> from, to;
  std::vector<std::string> vias;
  bool dos = false;
  size_t alternative = 0;
  for (const QueryParameter& p : *parameters) {
    std::optional<bool> flag = Flag(p.value);
    if (p.key == "from") {
      from = p.value;
    } else if (p.key == "to") {
      to = p.value;
    } else if (p.key == "via") {
      if (vias.size() + 2 >= kNamedPlaces)
        return Error("TooBig", "at most " + std::to_string(kNamedPlaces) + " places", service);
      vias.push_back(p.value);
    } else if (p.key == "alternatives" && flag) {
      o.alternatives = *flag;
    } else if (p.key == "long" && flag) {
      o.longDescription = *flag;
    } else if (p.key == "miles" && flag) {
      o.miles = *flag;
    } else if (p.key == "roads" && flag) {
      o.roadsOnly = *flag;
    } else if (p.key == "dos" && flag && path == "listing") {
      dos = *flag;
    } else if (p.key == "alternative" && path == "listing") {
      std::optional<uint64_t> n = ParseUnsigned(p.value, 16);
      if (!n) return Error("InvalidValue", "alternative: a number", service);
      alternative = static_cast<size_t>(*n);
      if (alternative > 0) o.alternatives = true;
    } else if (p.key == "avoid" || p.key == "exclude") {
      std::optional<uint8_t> bits = ExcludeOf(p.value);
      if (!bits) return Error("InvalidValue", "avoid: motorway, ferry, unpaved, track, minor", service);
      o.exclude |= *bits;
    } else {
      return Error("InvalidQuery", "unknown parameter or value '" + Printable(p.key) + "'", service);
    }
  }
  if (!from || !to) return Error("InvalidQuery", "from and to are needed", service);
  if (o.alternatives && !vias.empty())
    return Error("InvalidQuery", "alternatives are for a route without via", service);
  o.places.push_back(*from);
  o.places.insert(o.places.end(), vias.begin(), vias.end());
  o.places.push_back(*to);
  std::string out;
  EngineAnswer a = path == "route" ? engine.RouteByNames(o, &out) : engine.Listing(o, dos, alternative, &out);
  if (a.status != EngineStatus::Ok) return EngineError(a, service);
  HttpReply reply = Json(200, std::move(out), service);
  if (path == "listing") reply.contentType = dos ? "text/plain; charset=iso-8859-1" : "text/plain; charset=utf-8";
  return reply;
}

}  // namespace tarvik::server
