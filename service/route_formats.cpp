#include "service/route_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "network/part_loader.h"
#include "platform/text_encoding.h"
#include "itinerary/stop_table.h"

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

double Rounded5(double v) { return std::round(v * 1e5) / 1e5; }
double Km(uint32_t tenths) { return tenths / 10.0; }
double Minutes(uint32_t tenths) { return std::round(tenths) / 10.0; }

// A node's position: where the roads' lines meet at it, else its grid point.
std::optional<GeoPosition> PositionOf(const RouteReport& r, NodeIndex node) {
  if (r.sidecar == nullptr || node >= r.network->NodeCount() || !r.network->HasParts(NET_NODES)) return std::nullopt;
  GeoPosition p = r.sidecar->projection.ToWgs84(r.network->NodeX(node), r.network->NodeY(node));
  if (r.shapes && r.shapes->Loaded() && r.network->HasParts(NET_LINKS)) {
    const LinkSpan span = r.network->LinkRange(node);
    if (span.first < span.end) p = LinkLine(*r.network, *r.shapes, r.sidecar->projection, span.first).front();
  }
  return GeoPosition{Rounded5(p.lat), Rounded5(p.lon)};
}

// A stop's position: its point on a road, else its node's.
std::optional<GeoPosition> StopPosition(const RouteReport& r, const PlannedStop& stop) {
  if (stop.point) return GeoPosition{Rounded5(stop.point->lat), Rounded5(stop.point->lon)};
  return PositionOf(r, stop.node);
}

std::string Fixed5(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", v);
  return text;
}

// A stop's or a place's name for people, UTF-8.
std::string NameOf(const RouteReport& r, NodeIndex node) { return r.book->ShownName(r.book->StoredName(node)); }

std::string StopName(const RouteReport& r, const PlannedStop& stop) {
  const std::string stored = r.book->StoredName(stop.node);
  // The stop table's text stands in where the node has no name (a road change, or /R's roads).
  return stored.empty() ? Latin1ToUtf8(stop.name) : r.book->ShownName(stored);
}

json PlaceJson(const RouteReport& r, NodeIndex node) {
  json j;
  j["name"] = NameOf(r, node);
  const std::string province = r.book->Province(r.book->StoredName(node));
  if (!province.empty()) j["province"] = province;
  std::optional<GeoPosition> p = PositionOf(r, node);
  j["lat"] = p ? json(p->lat) : json(nullptr);
  j["lon"] = p ? json(p->lon) : json(nullptr);
  j["node"] = node;
  return j;
}

// The route's line along the roads' shapes, rounded to 5 decimals, without repeated points.
std::vector<GeoPosition> RouteLine(const RouteReport& r, const PlannedRoute& route) {
  std::vector<GeoPosition> line;
  if (r.sidecar == nullptr || !r.network->HasParts(NET_LINKS | NET_NODES)) return line;
  static const LinkShapes none;
  const LinkShapes& shapes = r.shapes ? *r.shapes : none;
  auto add = [&](GeoPosition p) {
    p = GeoPosition{Rounded5(p.lat), Rounded5(p.lon)};
    if (line.empty() || line.back().lat != p.lat || line.back().lon != p.lon) line.push_back(p);
  };
  bool pieces = false;
  for (const PlannedLeg& leg : route.legs) pieces = pieces || leg.head || leg.tail;
  if (route.Links().empty() && !pieces) {
    for (NodeIndex n : route.Nodes(*r.network))
      if (std::optional<GeoPosition> p = PositionOf(r, n)) add(*p);
    return line;
  }
  auto addPiece = [&](const std::optional<LinkPiece>& piece) {
    if (piece)
      for (const GeoPosition& p : piece->Line(*r.network, shapes, r.sidecar->projection)) add(p);
  };
  for (const PlannedLeg& leg : route.legs) {
    addPiece(leg.head);
    // A connector joins a place off the roads to them: it is no road, and the line keeps to the roads.
    for (LinkIndex l : leg.links)
      if (r.network->LinkRoadClass(l) != RoadClass::Connector)
        for (const GeoPosition& p : LinkLine(*r.network, shapes, r.sidecar->projection, l)) add(p);
    addPiece(leg.tail);
  }
  return line;
}

json LineJson(const RouteReport& r, const PlannedRoute& route) {
  json coordinates = json::array();
  for (const GeoPosition& p : RouteLine(r, route)) coordinates.push_back(json::array({p.lon, p.lat}));
  return json{{"type", "LineString"}, {"coordinates", std::move(coordinates)}};
}

// The road designations along a route, each once where it begins.
std::vector<std::string> RoadsOf(const PlannedRoute& route) {
  std::vector<std::string> roads;
  for (const PlannedStop& s : route.stops)
    if (!s.road.empty() && (roads.empty() || roads.back() != Latin1ToUtf8(s.road)))
      roads.push_back(Latin1ToUtf8(s.road));
  return roads;
}

// A route's driving time in tenths of a minute as its stops count it: the last stop's total, and the
// piece of road past it to an end point on the road. Its legs' times are the same totals taken at
// the stops where each leg begins, so that the legs add up to the route and the route to its stops.
uint32_t RouteTenths(const RouteReport& r, const PlannedRoute& route) {
  if (route.stops.empty()) return route.minutes * 10;
  uint32_t tenths = route.stops.back().totalTime;
  // The piece past the last stop, unless the end point is a stop itself (a leg along one road alone).
  const std::optional<LinkPiece>& tail = route.legs.empty() ? std::optional<LinkPiece>() : route.legs.back().tail;
  if (tail && !route.stops.back().point) tenths += static_cast<uint32_t>(std::lround(10 * tail->Minutes(*r.network)));
  return tenths;
}

std::vector<uint32_t> LegTenths(const RouteReport& r, const PlannedRoute& route) {
  const uint32_t total = RouteTenths(r, route);
  if (route.stops.empty()) {
    std::vector<uint32_t> legs;
    for (const PlannedLeg& leg : route.legs) legs.push_back(leg.minutes * 10);
    return legs;
  }
  // Where each leg begins on the route's clock: the first stop that a later leg leaves.
  std::vector<uint32_t> begins(route.legs.size() + 1, total);
  begins[0] = 0;
  for (size_t i = 1; i < route.legs.size(); ++i) {
    for (const PlannedStop& s : route.stops)
      if (s.leg >= i) {
        begins[i] = s.totalTime;
        break;
      }
  }
  std::vector<uint32_t> legs;
  for (size_t i = 0; i < route.legs.size(); ++i)
    legs.push_back(begins[i + 1] >= begins[i] ? begins[i + 1] - begins[i] : 0);
  return legs;
}

json StopJson(const RouteReport& r, const PlannedStop& s) {
  json j;
  j["name"] = StopName(r, s);
  j["kind"] = StopKind(*r.book, s);
  j["road"] = Latin1ToUtf8(s.road);
  std::optional<GeoPosition> p = StopPosition(r, s);
  j["lat"] = p ? json(p->lat) : json(nullptr);
  j["lon"] = p ? json(p->lon) : json(nullptr);
  j["node"] = s.point ? json(nullptr) : json(s.node);
  j["leg"] = s.leg;
  j["leg_km"] = Km(s.distance);
  j["leg_min"] = Minutes(s.time);
  j["total_km"] = Km(s.totalDistance);
  j["total_min"] = Minutes(s.totalTime);
  return j;
}

// Text for XML: the markup characters as entities, and a control character other than tab, line
// feed and carriage return (which XML 1.0 cannot hold in any form, a name from a sidecar may) as
// U+FFFD, so that the file stays well-formed.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += "\xEF\xBF\xBD";
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string RouteTitle(const RouteReport& r, size_t k) {
  std::string title = NameOf(r, r.places.front()) + " - " + NameOf(r, r.places.back());
  if (k > 0) title += " (alternative " + std::to_string(k) + ")";
  return title;
}

}  // namespace

std::string StopKind(const PlaceBook& book, const PlannedStop& stop) {
  if (stop.via) return "via";
  if (stop.point) return "position";
  const std::string stored = book.StoredName(stop.node);
  if (stored.empty()) return "junction";
  if (stored[0] == '+') return "minor";
  if (stored.compare(0, BRAND_PREFIX_LENGTH, BRAND_PREFIX) == 0) return "station";
  return "place";
}

std::string CsvField(const std::string& text) {
  // A control character other than tab and the line ends (a name from a sidecar may hold one) is
  // U+FFFD, as in GPX: a spreadsheet or a terminal would act on it.
  std::string clean;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
      clean += "\xEF\xBF\xBD";
    else
      clean.push_back(c);
  }
  if (clean.find_first_of(",\"\r\n") == std::string::npos) return clean;
  std::string out = "\"";
  for (char c : clean) {
    if (c == '"') out += '"';
    out.push_back(c);
  }
  return out + "\"";
}

std::string TextFromDosListing(const std::string& dos) {
  // One pass: form feeds and the carriage returns of line ends out, ISO 8859-1 to UTF-8.
  std::string out(2 * dos.size() + 1, '\0');
  char* o = out.data();
  for (size_t i = 0; i < dos.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(dos[i]);
    if (c == '\f') continue;
    if (c == '\r' && i + 1 < dos.size() && dos[i + 1] == '\n') continue;
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (o != out.data() && o[-1] != '\n') *o++ = '\n';
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

namespace {
size_t CharacterCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string TextListing(const RouteReport& r, const std::string& dos) {
  if (r.sidecar == nullptr) return TextFromDosListing(dos);
  // The stops' names as the sources write them, where the stop table shows a whole stored name
  // whose source form has as many characters (the Turkish letters of ISO 8859-1's transliteration
  // are one for one), so that every column stays where it is.
  std::vector<std::pair<std::string, std::string>> names;  // shown -> source
  for (const PlannedRoute& route : r.plan.routes) {
    for (const PlannedStop& stop : route.stops) {
      const std::string stored = r.book->StoredName(stop.node);
      if (stored.empty()) continue;
      std::string whole = stored.substr(0, stored.find('~'));
      if (!whole.empty() && whole[0] == '+') whole.erase(0, 1);
      if (stop.name != whole) continue;
      const std::string shown = Latin1ToUtf8(stop.name), source = r.book->ShownName(stored);
      // A source name with a control character keeps its stored form: a terminal would act on it.
      std::vector<uint32_t> codepoints;
      if (!DecodeUtf8(source, &codepoints) || std::any_of(codepoints.begin(), codepoints.end(), IsControlCharacter))
        continue;
      if (source != shown && CharacterCount(source) == CharacterCount(shown)) names.emplace_back(shown, source);
    }
  }
  if (names.empty()) return TextFromDosListing(dos);
  std::string out;
  // Each route's listing (ended by a form feed in the file) begins with the line that names the
  // start and the destination; its other lines begin with a stop's name.
  for (size_t from = 0; from < dos.size();) {
    size_t feed = dos.find('\f', from);
    if (feed == std::string::npos) feed = dos.size();
    const std::string listing = TextFromDosListing(dos.substr(from, feed - from));
    bool header = true;
    for (size_t at = 0; at < listing.size();) {
      const size_t end = listing.find('\n', at);
      std::string line = listing.substr(at, end - at);
      for (const auto& [shown, source] : names) {
        if (header) {
          for (const char* after : {" ", "."}) {
            const std::string word = " " + shown + after;
            for (size_t p = line.find(word); p != std::string::npos; p = line.find(word, p + 1 + source.size()))
              line.replace(p + 1, shown.size(), source);
          }
        } else if (line.compare(0, shown.size(), shown) == 0 &&
                   (line.size() == shown.size() || line[shown.size()] == ' ')) {
          line.replace(0, shown.size(), source);
          break;
        }
      }
      header = false;
      out += line + "\n";
      at = end + 1;
    }
    from = feed + 1;
  }
  return out;
}

std::string FormatJson(const RouteReport& r) {
  json j;
  j["from"] = PlaceJson(r, r.places.front());
  j["to"] = PlaceJson(r, r.places.back());
  // A position snapped onto a road: the point on it and how far it lay from the road.
  auto snapJson = [&](size_t place, json* at) {
    if (place >= r.snaps.size() || !r.snaps[place]) return;
    const RoadSnap& s = *r.snaps[place];
    (*at)["snap"] = json{
        {"lat", Rounded5(s.point.lat)}, {"lon", Rounded5(s.point.lon)}, {"distance_m", std::round(s.metres * 10) / 10}};
  };
  snapJson(0, &j["from"]);
  snapJson(r.places.size() - 1, &j["to"]);
  json vias = json::array();
  for (size_t i = 1; i + 1 < r.places.size(); ++i) {
    vias.push_back(PlaceJson(r, r.places[i]));
    snapJson(i, &vias.back());
  }
  j["vias"] = std::move(vias);
  j["type"] = r.routeType;
  j["avoid"] = r.avoided;
  json routes = json::array();
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    const PlannedRoute& route = r.plan.routes[k];
    json jr;
    jr["alternative"] = k;
    jr["distance_km"] = Km(route.distance);
    jr["duration_min"] = Minutes(RouteTenths(r, route));
    json legs = json::array();
    const std::vector<uint32_t> legTenths = LegTenths(r, route);
    for (size_t i = 0; i < route.legs.size(); ++i) {
      const PlannedLeg& leg = route.legs[i];
      legs.push_back(json{{"from", NameOf(r, leg.from)},
                          {"to", NameOf(r, leg.to)},
                          {"from_node", leg.from},
                          {"to_node", leg.to},
                          {"distance_km", Km(leg.distance)},
                          {"duration_min", Minutes(legTenths[i])}});
    }
    jr["legs"] = std::move(legs);
    json stops = json::array();
    for (const PlannedStop& s : route.stops) stops.push_back(StopJson(r, s));
    jr["stops"] = std::move(stops);
    jr["roads"] = RoadsOf(route);
    jr["geometry"] = r.sidecar ? LineJson(r, route) : json(nullptr);
    routes.push_back(std::move(jr));
  }
  j["routes"] = std::move(routes);
  return j.dump(2) + "\n";
}

std::string FormatGeoJson(const RouteReport& r) {
  json features = json::array();
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    const PlannedRoute& route = r.plan.routes[k];
    features.push_back(json{{"type", "Feature"},
                            {"geometry", LineJson(r, route)},
                            {"properties",
                             {{"alternative", k},
                              {"name", RouteTitle(r, k)},
                              {"distance_km", Km(route.distance)},
                              {"duration_min", Minutes(RouteTenths(r, route))},
                              {"roads", RoadsOf(route)}}}});
  }
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    for (const PlannedStop& s : r.plan.routes[k].stops) {
      std::optional<GeoPosition> p = StopPosition(r, s);
      if (!p) continue;
      features.push_back(json{{"type", "Feature"},
                              {"geometry", {{"type", "Point"}, {"coordinates", {p->lon, p->lat}}}},
                              {"properties",
                               {{"alternative", k},
                                {"name", StopName(r, s)},
                                {"kind", StopKind(*r.book, s)},
                                {"road", Latin1ToUtf8(s.road)},
                                {"leg", s.leg},
                                {"total_km", Km(s.totalDistance)},
                                {"total_min", Minutes(s.totalTime)}}}});
    }
  }
  json collection = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  return collection.dump(1) + "\n";
}

std::string FormatGpx(const RouteReport& r) {
  // The GPX 1.1 schema's order: metadata, then every rte, then every trk.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<gpx version=\"1.1\" creator=\"tarvik-route\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  out += " <metadata>\n  <name>" + XmlEscaped(RouteTitle(r, 0)) + "</name>\n </metadata>\n";
  auto point = [&](const char* element, const PlannedStop& stop, const std::string& inner) {
    std::optional<GeoPosition> p = StopPosition(r, stop);
    if (!p) return std::string();
    std::string s = std::string("<") + element + " lat=\"" + Fixed5(p->lat) + "\" lon=\"" + Fixed5(p->lon) + "\"";
    return inner.empty() ? s + "/>" : s + ">" + inner + "</" + element + ">";
  };
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    const PlannedRoute& route = r.plan.routes[k];
    char desc[96];
    std::snprintf(desc, sizeof desc, "%.1f km, %u min", Km(route.distance), static_cast<unsigned>(route.minutes));
    out += " <rte>\n  <name>" + XmlEscaped(RouteTitle(r, k)) + "</name>\n  <desc>" + desc + "</desc>\n";
    out += "  <number>" + std::to_string(k + 1) + "</number>\n";
    for (const PlannedStop& s : route.stops) {
      // wptType's order: name, then desc, then type.
      std::string inner = "<name>" + XmlEscaped(StopName(r, s)) + "</name>";
      if (!s.road.empty()) inner += "<desc>" + XmlEscaped(Latin1ToUtf8(s.road)) + "</desc>";
      inner += "<type>" + StopKind(*r.book, s) + "</type>";
      out += "  " + point("rtept", s, inner) + "\n";
    }
    out += " </rte>\n";
  }
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    out += " <trk>\n  <name>" + XmlEscaped(RouteTitle(r, k)) + "</name>\n  <number>" + std::to_string(k + 1) +
           "</number>\n  <trkseg>\n";
    for (const GeoPosition& p : RouteLine(r, r.plan.routes[k]))
      out += "   <trkpt lat=\"" + Fixed5(p.lat) + "\" lon=\"" + Fixed5(p.lon) + "\"/>\n";
    out += "  </trkseg>\n </trk>\n";
  }
  out += "</gpx>\n";
  return out;
}

std::string FormatCsv(const RouteReport& r) {
  std::string out = "route,stop,leg,name,kind,road,lat,lon,node,leg_km,leg_min,total_km,total_min\n";
  for (size_t k = 0; k < r.plan.routes.size(); ++k) {
    const std::vector<PlannedStop>& stops = r.plan.routes[k].stops;
    for (size_t i = 0; i < stops.size(); ++i) {
      const PlannedStop& s = stops[i];
      std::optional<GeoPosition> p = StopPosition(r, s);
      char figures[96];
      std::snprintf(figures, sizeof figures, "%.1f,%.1f,%.1f,%.1f", Km(s.distance), Minutes(s.time),
                    Km(s.totalDistance), Minutes(s.totalTime));
      out += std::to_string(k) + "," + std::to_string(i) + "," + std::to_string(s.leg) + "," +
             CsvField(StopName(r, s)) + "," + StopKind(*r.book, s) + "," + CsvField(Latin1ToUtf8(s.road)) + "," +
             (p ? Fixed5(p->lat) : "") + "," + (p ? Fixed5(p->lon) : "") + "," +
             (s.point ? std::string() : std::to_string(s.node)) + "," + figures + "\n";
    }
  }
  return out;
}

}  // namespace tarvik
