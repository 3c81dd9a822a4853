// The route engine of the map page, compiled to WebAssembly: the route tool's planning, place
// names and output formats over one data set held in memory, behind a small C interface that
// web/engine.js wraps. Every call answers with text (JSON, or a listing's bytes) that the engine
// keeps until the next call; tarvik_answer_size() gives its length in bytes.
//
//   tarvik_open(dir)          loads the data set; {"ok", "message", "id", "bounds"}
//   tarvik_basemap()          the data set as map layers: boundary lines, roads by class, places
//   tarvik_places(text, max)  completion of a typed name: [{label, name, province, lat, lon}]
//   tarvik_nearest(lat, lon)  the nearest node with roads: {lat, lon, km, name}
//   tarvik_plan(request)      a route; request {places: [name or "lat,lon"...], type, avoid: [...],
//                             alternatives, long, miles}; answer {ok, route (the tool's JSON),
//                             text (the listing)} or {ok: false, message}
//   tarvik_export(format)     the last route as "gpx", "geojson", "text" or "dos" (the listing
//                             file's ISO 8859-1 bytes)
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "map/boundaries.h"
#include "names/name_index.h"
#include "names/route_data.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"
#include "platform/text_encoding.h"
#include "presentation/stop_table.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"
#include "tools/route/place_resolver.h"
#include "tools/route/route_formats.h"
#include "tools/route/route_plan.h"

namespace tarvik::web_engine {

namespace {

using nlohmann::json;
using route_tool::PlaceBook;
using route_tool::PlanAnswer;
using route_tool::PlanStatus;
using route_tool::RouteReport;

// The road classes each avoid word stands for, as tarvik-route's --avoid takes them.
std::optional<uint16_t> AvoidClasses(const std::string& word) {
  if (word == "motorway") return uint16_t(1u << 8);
  if (word == "ferry") return uint16_t(1u << 15);
  if (word == "unpaved") return uint16_t(0x7E00);  // 9..14: classes 1..6 unpaved or under works
  if (word == "track") return uint16_t((1u << 6) | (1u << 14));
  if (word == "minor") return uint16_t((1u << 4) | (1u << 5) | (1u << 12) | (1u << 13));
  return std::nullopt;
}

double Round5(double v) { return std::round(v * 1e5) / 1e5; }

class Engine {
 public:
  json Open(const std::string& directory);
  json Basemap();
  json Places(const std::string& typed, size_t limit);
  json Nearest(double lat, double lon);
  json Plan(const std::string& requestText);
  std::string Export(const std::string& format);

 private:
  GeoPosition PositionOf(NodeIndex n) const {
    return sidecar_.projection.ToWgs84(data_->network.NodeX(n), data_->network.NodeY(n));
  }
  std::string StopsSafe(const PlanAnswer& plan) const;

  std::unique_ptr<RouteData> data_;
  std::unique_ptr<RouteDataBinding> binding_;
  DataSetSidecar sidecar_;
  RouteType defaultType_ = RouteType::ByTime;
  // The last route, for its exports.
  std::optional<PlanAnswer> plan_;
  std::vector<NodeIndex> places_;
  std::string typeName_;
  std::vector<std::string> avoided_;
  bool miles_ = false;
};

json Engine::Open(const std::string& directory) {
  json answer{{"ok", false}};
  DataSetCheck check = CheckDataSet(directory, &sidecar_);
  if (check.problem) {
    answer["message"] = "The data set cannot be used: " + check.problem->file + " " + check.problem->reason;
    return answer;
  }
  if (check.status != SidecarStatus::Loaded) {
    answer["message"] = std::string("The data set has no readable ") + DATASET_SIDECAR_FILE + ", so it has no map";
    return answer;
  }
  data_ = std::make_unique<RouteData>(directory);
  binding_ = std::make_unique<RouteDataBinding>(*data_);
  data_->network.paramsWriteBack = false;
  if (!LoadNetwork(data_->network, NET_ALL_PARTS)) {
    answer["message"] =
        "The road network cannot be read: " + DescribeDataFault(data_->network.loadFault, data_->network.Directory());
    data_.reset();
    return answer;
  }
  defaultType_ = data_->network.routeType;
  const NetworkBounds b = data_->network.Bounds();
  const GeoPosition low = sidecar_.projection.ToWgs84(b.minX, b.minY);
  const GeoPosition high = sidecar_.projection.ToWgs84(b.maxX, b.maxY);
  answer["ok"] = true;
  answer["id"] = sidecar_.id;
  answer["bounds"] = {Round5(std::min(low.lat, high.lat)), Round5(std::min(low.lon, high.lon)),
                      Round5(std::max(low.lat, high.lat)), Round5(std::max(low.lon, high.lon))};
  return answer;
}

// Boundary lines from bound.ra (segments of 8 bytes: x1 y1 x2 y2, signed 16-bit), roads as one
// segment per road between two nodes (a link and its partner once), grouped by class, and places
// [name, lat, lon, level, rank] with their map level and rank (see below). Coordinates are [lat, lon] with 5 decimals,
// flattened.
json Engine::Basemap() {
  json answer{{"ok", false}};
  if (!data_) return answer;
  const RoadNetwork& net = data_->network;
  json boundaries = json::array();
  {
    DosFile f = DosOpenFile(net.FilePath(BOUNDARY_FILE).c_str(), "rb");
    int16_t r[4];
    while (f && std::fread(r, sizeof r, 1, f.get()) == 1) {
      const GeoPosition a = sidecar_.projection.ToWgs84(r[0], r[1]);
      const GeoPosition c = sidecar_.projection.ToWgs84(r[2], r[3]);
      for (double v : {a.lat, a.lon, c.lat, c.lon}) boundaries.push_back(Round5(v));
    }
  }
  // Buckets of one class and one map level (the higher level of the two ends, as the program's
  // map hides a road when either end's level is hidden).
  constexpr int LEVELS = 4;
  std::vector<json> buckets(ROAD_CLASS_COUNT * LEVELS, json::array());
  for (NodeIndex n = 0; n < net.NodeCount(); ++n) {
    const LinkSpan span = net.LinkRange(n);
    for (LinkIndex l = span.first; l < span.end; ++l) {
      const NodeIndex t = net.LinkTarget(l);
      if (t >= net.NodeCount() || t < n) continue;  // each road once, from its lower node
      const int level = std::min<int>(LEVELS - 1, std::max(net.NodeLevel(n), net.NodeLevel(t)));
      const GeoPosition a = PositionOf(n);
      const GeoPosition c = PositionOf(t);
      json& bucket = buckets[net.LinkClass(l) * LEVELS + level];
      for (double v : {a.lat, a.lon, c.lat, c.lon}) bucket.push_back(Round5(v));
    }
  }
  json roads = json::array();
  for (int k = 0; k < ROAD_CLASS_COUNT * LEVELS; ++k) {
    if (buckets[k].empty()) continue;
    roads.push_back({{"class", k / LEVELS}, {"level", k % LEVELS}, {"points", std::move(buckets[k])}});
  }
  json places = json::array();
  PlaceBook book(*data_, &sidecar_);
  for (NodeIndex n = 0; n < net.NodeCount(); ++n) {
    const std::string stored = book.StoredName(n);
    if (stored.empty()) continue;
    route_tool::PlannedStop stop;
    stop.node = n;
    const std::string kind = route_tool::StopKind(book, stop);
    if (kind == "station") continue;  // a brand's station is a stop, not a place of the map
    // Rank: 0 a province's seat (the place named as its province), 1 + level for the others,
    // 5 + level for a minor place.
    const std::string shown = book.ShownName(stored);
    const int level = std::min<int>(3, net.NodeLevel(n));
    const int rank = kind == "minor" ? 5 + level : shown == book.Province(stored) ? 0 : 1 + level;
    const GeoPosition p = PositionOf(n);
    places.push_back({shown, Round5(p.lat), Round5(p.lon), level, rank});
  }
  answer["ok"] = true;
  answer["boundaries"] = std::move(boundaries);
  answer["roads"] = std::move(roads);
  answer["places"] = std::move(places);
  return answer;
}

// The places whose name begins with the typed text, as the entry field lists them: the text typed
// as the keyboard types it (accents and the Turkish letters folded), "Name, Province" narrowing
// the list to a province.
json Engine::Places(const std::string& typed, size_t limit) {
  json out = json::array();
  if (!data_) return out;
  std::string name = typed;
  std::string province;
  if (const size_t comma = typed.find(','); comma != std::string::npos) {
    name = typed.substr(0, comma);
    province = typed.substr(comma + 1);
  }
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  };
  name = trim(name);
  province = trim(province);
  std::string reason;
  const std::optional<std::string> nameBytes = route_tool::TypedFromUtf8(name, &reason);
  const std::optional<std::string> provinceBytes = route_tool::TypedFromUtf8(province, &reason);
  if (!nameBytes || !provinceBytes || nameBytes->empty()) return out;
  const std::string key = route_tool::SearchKeyOf(*nameBytes);
  const std::string provinceKey = route_tool::SearchKeyOf(*provinceBytes);
  if (key.empty()) return out;
  NameIndex& names = data_->names;
  PlaceBook book(*data_, &sidecar_);
  const int32_t first = names.FindPlaceOrdinal(key.c_str());
  const int32_t count = names.PlaceNameCount();
  for (int32_t ordinal = first; first >= 0 && ordinal < count && out.size() < limit; ++ordinal) {
    const char* at = names.PlaceNameAt(ordinal);
    if (at == nullptr) break;
    const std::string stored = at;
    if (route_tool::SearchKeyOf(stored).compare(0, key.size(), key) != 0) break;
    const std::string placeProvince = book.Province(stored);
    if (!provinceKey.empty()) {
      const std::optional<std::string> p = route_tool::TypedFromUtf8(placeProvince, &reason);
      if (!p || route_tool::SearchKeyOf(*p).compare(0, provinceKey.size(), provinceKey) != 0) continue;
    }
    const NodeIndex node = names.FindPlaceNode(stored.c_str());
    const std::string shown = book.ShownName(stored);
    // A name that several places share is given with its province, as the route tool takes it.
    const std::string label =
        stored.find('~') != std::string::npos && !placeProvince.empty() ? shown + ", " + placeProvince : shown;
    json place{{"label", label}, {"name", shown}, {"province", placeProvince}, {"minor", stored[0] == '+'}};
    if (node != NONODE && node < data_->network.NodeCount()) {
      const GeoPosition p = PositionOf(node);
      place["lat"] = Round5(p.lat);
      place["lon"] = Round5(p.lon);
    }
    out.push_back(std::move(place));
  }
  return out;
}

json Engine::Nearest(double lat, double lon) {
  json answer{{"ok", false}};
  if (!data_ || !std::isfinite(lat) || !std::isfinite(lon)) return answer;
  const RoadNetwork& net = data_->network;
  double gx = 0, gy = 0;
  sidecar_.projection.ToGrid(GeoPosition{lat, lon}, &gx, &gy);
  NodeIndex best = NONODE;
  double bestSquare = 0;
  for (NodeIndex n = 0; n < net.NodeCount(); ++n) {
    const LinkSpan span = net.LinkRange(n);
    if (span.first == span.end) continue;
    const double dx = net.NodeX(n) - gx, dy = net.NodeY(n) - gy;
    const double square = dx * dx + dy * dy;
    if (best == NONODE || square < bestSquare) best = n, bestSquare = square;
  }
  if (best == NONODE) return answer;
  const GeoPosition p = PositionOf(best);
  PlaceBook book(*data_, &sidecar_);
  const std::string stored = book.StoredName(best);
  answer = {{"ok", true},
            {"lat", Round5(p.lat)},
            {"lon", Round5(p.lon)},
            {"km", std::sqrt(bestSquare) / sidecar_.projection.unitsPerKm},
            {"name", stored.empty() ? "" : book.ShownName(stored)}};
  return answer;
}

json Engine::Plan(const std::string& requestText) {
  json answer{{"ok", false}};
  if (!data_) {
    answer["message"] = "The data set is not loaded";
    return answer;
  }
  const json request = json::parse(requestText, nullptr, false);
  if (!request.is_object() || !request.contains("places") || !request["places"].is_array()) {
    answer["message"] = "The request is not a route request";
    return answer;
  }
  std::vector<std::string> arguments;
  for (const json& p : request["places"]) {
    if (!p.is_string()) {
      answer["message"] = "A place of the request is not text";
      return answer;
    }
    arguments.push_back(p.get<std::string>());
  }
  if (arguments.size() < 2) {
    answer["message"] = "A route needs a start and a destination";
    return answer;
  }
  const std::string type = request.value("type", std::string());
  RouteType routeType = defaultType_;
  if (type == "time")
    routeType = RouteType::ByTime;
  else if (type == "distance")
    routeType = RouteType::ByDistance;
  else if (type == "weighted")
    routeType = RouteType::Weighted;
  else if (!type.empty()) {
    answer["message"] = "Unknown route type '" + type + "'";
    return answer;
  }
  uint16_t mask = 0;
  std::vector<std::string> avoided;
  if (request.contains("avoid") && request["avoid"].is_array()) {
    for (const json& w : request["avoid"]) {
      const std::optional<uint16_t> classes = w.is_string() ? AvoidClasses(w.get<std::string>()) : std::nullopt;
      if (!classes) {
        answer["message"] = "Cannot avoid " + w.dump();
        return answer;
      }
      mask |= *classes;
      avoided.push_back(w.get<std::string>());
    }
  }
  PlaceBook book(*data_, &sidecar_);
  std::vector<NodeIndex> nodes;
  for (size_t i = 0; i < arguments.size(); ++i) {
    route_tool::PlaceAnswer place = book.Resolve(arguments[i], false);
    if (place.status != route_tool::PlaceStatus::Found) {
      std::string message;
      for (const std::string& line : place.messages) message += (message.empty() ? "" : "\n") + line;
      answer["message"] = message.empty() ? "No place '" + arguments[i] + "'" : message;
      answer["place"] = i;
      return answer;
    }
    nodes.push_back(place.node);
  }
  if (data_->network.routeType != routeType) {
    data_->network.routeType = routeType;
    data_->network.costDirty = true;
  }
  data_->search.SetExcludedClasses(mask);
  const bool miles = request.value("miles", false);
  Ui().options.distanceFactor = miles ? MILES_FACTOR : 1.0f;
  Ui().options.roadChangesOnly = false;
  const bool alternatives = request.value("alternatives", false) && nodes.size() == 2;
  PlanAnswer plan = route_tool::PlanRoute(*data_, nodes, alternatives, request.value("long", false));
  if (plan.status != PlanStatus::Found) {
    std::string line = plan.message;
    if (!avoided.empty() && plan.status == PlanStatus::Unreachable) {
      line += " when avoiding ";
      for (size_t i = 0; i < avoided.size(); ++i) line += (i ? ", " : "") + avoided[i];
    }
    answer["message"] = line;
    return answer;
  }
  plan_ = std::move(plan);
  places_ = nodes;
  typeName_ = routeType == RouteType::ByDistance ? "distance" : routeType == RouteType::Weighted ? "weighted" : "time";
  avoided_ = avoided;
  miles_ = miles;
  answer["ok"] = true;
  answer["route"] = json::parse(Export("json"));
  answer["text"] = Export("text");
  return answer;
}

std::string Engine::Export(const std::string& format) {
  if (!plan_ || !data_) return "";
  Ui().options.distanceFactor = miles_ ? MILES_FACTOR : 1.0f;
  PlaceBook book(*data_, &sidecar_);
  RouteReport report;
  report.places = places_;
  report.plan = *plan_;
  report.routeType = typeName_;
  report.avoided = avoided_;
  report.sidecar = &sidecar_;
  report.book = &book;
  report.network = &data_->network;
  if (format == "json") return route_tool::FormatJson(report);
  if (format == "geojson") return route_tool::FormatGeoJson(report);
  if (format == "gpx") return route_tool::FormatGpx(report);
  if (format == "text" || format == "dos") {
    for (const route_tool::PlannedRoute& route : plan_->routes)
      if (route.stops.size() > MAX_STOPS) return "";  // more stops than the listing holds
    const std::string dos = route_tool::DosListing(*plan_, places_.front(), places_.back());
    return format == "dos" ? dos : route_tool::TextListing(report, dos);
  }
  return "";
}

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

std::string& Answer() {
  static std::string answer;
  return answer;
}

// JSON text of an answer; text that is not UTF-8 (a stored name in a message) is replaced, not thrown.
std::string Text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

const char* Give(std::string text) {
  Answer() = std::move(text);
  return Answer().c_str();
}

}  // namespace

}  // namespace tarvik::web_engine

using tarvik::web_engine::Give;
using tarvik::web_engine::Text;
using tarvik::web_engine::TheEngine;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tarvik_open(const char* dir) { return Give(Text(TheEngine().Open(dir))); }
EMSCRIPTEN_KEEPALIVE const char* tarvik_basemap() { return Give(Text(TheEngine().Basemap())); }
EMSCRIPTEN_KEEPALIVE const char* tarvik_places(const char* text, int limit) {
  return Give(Text(TheEngine().Places(text, limit > 0 ? static_cast<size_t>(limit) : 10)));
}
EMSCRIPTEN_KEEPALIVE const char* tarvik_nearest(double lat, double lon) {
  return Give(Text(TheEngine().Nearest(lat, lon)));
}
// A request is the page's, but read as any input: a field of the wrong kind is refused.
EMSCRIPTEN_KEEPALIVE const char* tarvik_plan(const char* request) {
  try {
    return Give(Text(TheEngine().Plan(request)));
  } catch (const std::exception& e) {
    return Give(
        Text(nlohmann::json{{"ok", false}, {"message", std::string("The request cannot be read: ") + e.what()}}));
  }
}
EMSCRIPTEN_KEEPALIVE const char* tarvik_export(const char* format) { return Give(TheEngine().Export(format)); }
EMSCRIPTEN_KEEPALIVE int tarvik_answer_size() { return static_cast<int>(tarvik::web_engine::Answer().size()); }
}
