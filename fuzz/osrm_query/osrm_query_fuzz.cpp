// Any bytes as the target of an OSRM v1 request: it is refused with one of the API's codes and a
// message, or it parses into a request whose counts and indices fit its coordinates; an answer
// written for it is JSON that reads back. The query-string and percent decoders never accept a NUL.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/common/fuzz_files.h"
#include "tools/server/osrm_answer.h"
#include "tools/server/osrm_query.h"
#include "tools/server/url_text.h"

using namespace tarvik::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  QueryLimits limits;
  limits.routeCoordinates = 25;
  limits.tableCoordinates = 50;
  const OsrmParse parsed = ParseOsrmTarget(target, limits);
  if (const OsrmError* e = std::get_if<OsrmError>(&parsed)) {
    static const std::set<std::string> codes = {"InvalidUrl",   "InvalidService", "InvalidVersion", "InvalidOptions",
                                                "InvalidQuery", "InvalidValue",   "TooBig"};
    FUZZ_CHECK(codes.count(e->code) == 1);
    FUZZ_CHECK(!e->message.empty());
    const nlohmann::json body = nlohmann::json::parse(OsrmErrorBody(*e));
    FUZZ_CHECK(body["code"] == e->code);
  } else {
    const OsrmQuery& q = std::get<OsrmQuery>(parsed);
    const size_t n = q.coordinates.size();
    FUZZ_CHECK(n >= 1);
    FUZZ_CHECK(n <= (q.service == OsrmService::Table ? limits.tableCoordinates : limits.routeCoordinates));
    for (const LonLat& p : q.coordinates) FUZZ_CHECK(std::fabs(p.lon) <= 180 && std::fabs(p.lat) <= 90);
    FUZZ_CHECK(q.radiuses.empty() || q.radiuses.size() == n);
    for (size_t i : q.sources) FUZZ_CHECK(i < n);
    for (size_t i : q.destinations) FUZZ_CHECK(i < n);
    for (size_t i : q.waypoints) FUZZ_CHECK(i < n);
    FUZZ_CHECK(q.alternatives <= limits.alternatives);
    // An answer of straight legs between the coordinates.
    RoutePath route;
    for (size_t i = 0; i + 1 < n; ++i) {
      PathLeg leg;
      leg.start = q.coordinates[i];
      leg.end = q.coordinates[i + 1];
      PathSegment s;
      s.from = leg.start;
      s.to = leg.end;
      s.distance = HaversineMetres(s.from, s.to);
      s.duration = s.distance / 20;
      s.name = "D100";
      leg.segments.push_back(s);
      leg.distance = s.distance;
      leg.duration = s.duration;
      route.legs.push_back(leg);
    }
    std::vector<Waypoint> waypoints;
    for (const LonLat& p : q.coordinates) waypoints.push_back(Waypoint{p, 0, "", 0});
    FUZZ_CHECK(nlohmann::json::parse(RouteAnswer(q, {route}, waypoints))["code"] == "Ok");
  }
  std::string bad;
  if (auto parameters = ParseQueryString(target, &bad))
    for (const QueryParameter& p : *parameters) FUZZ_CHECK(p.key.find('\0') == std::string::npos && !p.key.empty());
  if (auto decoded = PercentDecoded(target, false)) FUZZ_CHECK(decoded->find('\0') == std::string::npos);
  if (auto points = DecodePolyline(target, 5)) FUZZ_CHECK(!points->empty());
  return 0;
}
