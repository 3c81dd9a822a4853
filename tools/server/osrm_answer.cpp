#include "tools/server/osrm_answer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/server/polyline.h"
#include "tools/server/route_steps.h"

namespace tarvik::server {

namespace {

using json = nlohmann::ordered_json;

constexpr double kSimplifyMetres = 100;

double Rounded(double v, double factor) { return std::round(v * factor) / factor; }
// Distances and durations to 0.1, as OSRM gives them.
double Tenths(double v) { return Rounded(v, 10); }

json Location(LonLat p) { return json::array({Rounded(p.lon, 1e6), Rounded(p.lat, 1e6)}); }

json Geometry(const std::vector<LonLat>& points, GeometryEncoding encoding) {
  switch (encoding) {
    case GeometryEncoding::Polyline:
      return EncodePolyline(points, 5);
    case GeometryEncoding::Polyline6:
      return EncodePolyline(points, 6);
    case GeometryEncoding::GeoJson: {
      json coordinates = json::array();
      for (const LonLat& p : points) coordinates.push_back(Location(p));
      return json{{"type", "LineString"}, {"coordinates", std::move(coordinates)}};
    }
  }
  return nullptr;
}

json WaypointJson(const Waypoint& w) {
  return json{
      {"hint", ""}, {"distance", Rounded(w.distance, 1e3)}, {"name", w.name}, {"location", Location(w.location)}};
}

json StepJson(const RouteStep& s, GeometryEncoding encoding) {
  json maneuver = {
      {"bearing_after", s.bearingAfter}, {"bearing_before", s.bearingBefore}, {"location", Location(s.location)}};
  if (!s.modifier.empty()) maneuver["modifier"] = s.modifier;
  maneuver["type"] = s.type;
  json intersection = {{"location", Location(s.location)}, {"bearings", s.bearings}};
  json entry = json::array();
  for (size_t i = 0; i < s.bearings.size(); ++i) entry.push_back(static_cast<int>(i) == s.out || s.out < 0);
  intersection["entry"] = std::move(entry);
  if (s.in >= 0) intersection["in"] = s.in;
  if (s.out >= 0) intersection["out"] = s.out;
  json step = {{"geometry", Geometry(s.geometry, encoding)},
               {"maneuver", std::move(maneuver)},
               {"mode", s.ferry ? "ferry" : "driving"},
               {"driving_side", "right"},
               {"name", s.name}};
  if (!s.ref.empty()) step["ref"] = s.ref;
  step["intersections"] = json::array({std::move(intersection)});
  step["weight"] = Tenths(s.duration);
  step["duration"] = Tenths(s.duration);
  step["distance"] = Tenths(s.distance);
  return step;
}

json LegJson(const OsrmQuery& q, const PathLeg& leg) {
  json j;
  json steps = json::array();
  if (q.steps)
    for (const RouteStep& s : BuildSteps(leg)) steps.push_back(StepJson(s, q.geometries));
  j["steps"] = std::move(steps);
  j["summary"] = LegSummary(leg);
  j["weight"] = Tenths(leg.duration);
  j["duration"] = Tenths(leg.duration);
  j["distance"] = Tenths(leg.distance);
  if (q.annotateDistance || q.annotateDuration || q.annotateNodes || q.annotateSpeed) {
    json a;
    if (q.annotateDistance) {
      json d = json::array();
      for (const PathSegment& s : leg.segments) d.push_back(Tenths(s.distance));
      a["distance"] = std::move(d);
    }
    if (q.annotateDuration) {
      json d = json::array();
      for (const PathSegment& s : leg.segments) d.push_back(Tenths(s.duration));
      a["duration"] = std::move(d);
    }
    if (q.annotateSpeed) {
      json d = json::array();
      for (const PathSegment& s : leg.segments) d.push_back(s.duration > 0 ? Tenths(s.distance / s.duration) : 0.0);
      a["speed"] = std::move(d);
    }
    if (q.annotateNodes) {
      json d = json::array();
      if (!leg.segments.empty()) d.push_back(leg.segments.front().fromNode);
      for (const PathSegment& s : leg.segments) d.push_back(s.toNode);
      a["nodes"] = std::move(d);
    }
    j["annotation"] = std::move(a);
  }
  return j;
}

// Douglas-Peucker on a local plane in metres.
void Simplify(const std::vector<LonLat>& points, size_t first, size_t last, double tolerance, std::vector<bool>* keep) {
  if (last <= first + 1) return;
  const double lat0 = points[first].lat * 3.14159265358979323846 / 180.0;
  const double kx = 111320.0 * std::cos(lat0), ky = 110540.0;
  const double ax = points[first].lon * kx, ay = points[first].lat * ky;
  const double bx = points[last].lon * kx, by = points[last].lat * ky;
  const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
  size_t farthest = first;
  double farthestDistance = -1;
  for (size_t i = first + 1; i < last; ++i) {
    const double px = points[i].lon * kx - ax, py = points[i].lat * ky - ay;
    double d;
    if (length2 <= 0) {
      d = std::hypot(px, py);
    } else {
      const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
      d = std::hypot(px - t * dx, py - t * dy);
    }
    if (d > farthestDistance) {
      farthestDistance = d;
      farthest = i;
    }
  }
  if (farthestDistance <= tolerance) return;
  (*keep)[farthest] = true;
  Simplify(points, first, farthest, tolerance, keep);
  Simplify(points, farthest, last, tolerance, keep);
}

}  // namespace

std::vector<LonLat> OverviewPoints(const RoutePath& route, Overview overview) {
  std::vector<LonLat> points;
  for (const PathLeg& leg : route.legs) {
    if (leg.segments.empty()) {
      if (points.empty()) points.push_back(leg.start);
      continue;
    }
    if (points.empty()) points.push_back(leg.segments.front().from);
    for (const PathSegment& s : leg.segments) {
      const std::vector<LonLat> line = SegmentLine(s);
      points.insert(points.end(), line.begin() + 1, line.end());
    }
  }
  if (points.size() == 1) points.push_back(points.front());
  if (overview != Overview::Simplified || points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  Simplify(points, 0, points.size() - 1, kSimplifyMetres, &keep);
  std::vector<LonLat> kept;
  for (size_t i = 0; i < points.size(); ++i)
    if (keep[i]) kept.push_back(points[i]);
  return kept;
}

std::string OsrmErrorBody(const OsrmError& error) {
  return json{{"code", error.code}, {"message", error.message}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string RouteAnswer(const OsrmQuery& q, const std::vector<RoutePath>& routes,
                        const std::vector<Waypoint>& waypoints) {
  json j;
  j["code"] = "Ok";
  json rs = json::array();
  for (const RoutePath& route : routes) {
    json r;
    if (q.overview != Overview::None) r["geometry"] = Geometry(OverviewPoints(route, q.overview), q.geometries);
    json legs = json::array();
    for (const PathLeg& leg : route.legs) legs.push_back(LegJson(q, leg));
    r["legs"] = std::move(legs);
    r["weight_name"] = "duration";
    r["weight"] = Tenths(route.duration);
    r["duration"] = Tenths(route.duration);
    r["distance"] = Tenths(route.distance);
    rs.push_back(std::move(r));
  }
  j["routes"] = std::move(rs);
  if (!q.skipWaypoints) {
    json ws = json::array();
    for (const Waypoint& w : waypoints) ws.push_back(WaypointJson(w));
    j["waypoints"] = std::move(ws);
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TableAnswer(const OsrmQuery& q, const std::vector<Waypoint>& sources,
                        const std::vector<Waypoint>& destinations, const TableCells& cells) {
  json j;
  j["code"] = "Ok";
  auto matrix = [](const std::vector<std::vector<std::optional<double>>>& rows) {
    json m = json::array();
    for (const auto& row : rows) {
      json r = json::array();
      for (const std::optional<double>& cell : row) r.push_back(cell ? json(Tenths(*cell)) : json(nullptr));
      m.push_back(std::move(r));
    }
    return m;
  };
  if (q.tableDurations) j["durations"] = matrix(cells.durations);
  if (q.tableDistances) j["distances"] = matrix(cells.distances);
  if (!q.skipWaypoints) {
    json s = json::array(), d = json::array();
    for (const Waypoint& w : sources) s.push_back(WaypointJson(w));
    for (const Waypoint& w : destinations) d.push_back(WaypointJson(w));
    j["sources"] = std::move(s);
    j["destinations"] = std::move(d);
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string NearestAnswer(const OsrmQuery& q, const std::vector<Waypoint>& waypoints) {
  json j;
  j["code"] = "Ok";
  json ws = json::array();
  for (const Waypoint& w : waypoints) {
    json one = WaypointJson(w);
    one["nodes"] = json::array({w.node, w.node});
    ws.push_back(std::move(one));
  }
  j["waypoints"] = std::move(ws);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tarvik::server
