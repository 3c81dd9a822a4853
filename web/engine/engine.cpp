// The route engine of the map page, compiled to WebAssembly: the route service (service/: the
// request model, planning, place names and writers that tarvik-route and the HTTP service use) over
// one data set held in memory, behind a small C interface that web/map.js calls. Every call answers with text (JSON, or
// a listing's bytes) that the engine keeps until the next call; tarvik_answer_size() gives its length in bytes.
//
//   tarvik_open(dir)          loads the data set; {"ok", "message", "id", "bounds"}
//   tarvik_basemap()          the data set as map layers: boundary lines, roads by class, places
//   tarvik_places(text, max)  completion of a typed name: [{label, name, province, lat, lon}]
//   tarvik_nearest(lat, lon)  the point on a road a position snaps onto: {ok, lat, lon, km, name,
//                             limit_km} or {ok: false, message, limit_km}
//   tarvik_plan(request)      a route; request {places: [name or "lat,lon"...], type, avoid: [...],
//                             alternatives, long, miles}; answer {ok, route (the JSON of
//                             tarvik-route --format=json), text (the listing)} or {ok: false, message}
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

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "map/boundaries.h"
#include "names/name_fold.h"
#include "names/name_index.h"
#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/part_loader.h"
#include "network/road_snap.h"
#include "platform/dos_file.h"
#include "service/place_resolver.h"
#include "service/route_formats.h"
#include "service/route_request.h"
#include "service/route_service.h"

namespace tarvik::web_engine {

namespace {

using nlohmann::json;

double Round5(double v) { return std::round(v * 1e5) / 1e5; }

class Engine {
 public:
  json Open(const std::string& directory);
  json Basemap() const;
  json Places(const std::string& typed, size_t limit) const;
  json Nearest(double lat, double lon);
  json Plan(const std::string& requestText);
  std::string Export(const std::string& format) const;

 private:
  GeoPosition PositionOf(NodeIndex n) const {
    return data_->sidecar.projection.ToWgs84(data_->network.NodeX(n), data_->network.NodeY(n));
  }

  // The place book of the road classes a position may not snap onto (those the route avoids).
  const PlaceBook& Book(uint16_t avoidMask);

  std::unique_ptr<RouteData> data_;  // loaded once, then only read
  std::unique_ptr<RouteSession> session_;
  std::unique_ptr<RoadSnapIndex> roads_;  // the roads' lines for snapping positions, made once
  std::unique_ptr<PlaceBook> book_;
  uint16_t bookAvoids_ = 0;
  // The last route and its request, for its exports.
  std::optional<RouteAnswer> answer_;
  RouteRequest request_;
};

const PlaceBook& Engine::Book(uint16_t avoidMask) {
  if (!book_ || bookAvoids_ != avoidMask) {
    book_ = std::make_unique<PlaceBook>(*data_, &data_->sidecar, roads_.get());
    book_->SetSnapSkippedClasses(avoidMask);
    bookAvoids_ = avoidMask;
  }
  return *book_;
}

json Engine::Open(const std::string& directory) {
  json answer{{"ok", false}};
  RouteDataFailure failure;
  std::unique_ptr<RouteData> data = LoadRouteData(directory, NET_ALL_PARTS, &failure);
  if (!data) {
    answer["message"] = "The data set cannot be used: " + DescribeDataFault(failure.fault, directory);
    return answer;
  }
  if (!data->hasSidecar) {
    answer["message"] = std::string("The data set has no ") + DATASET_SIDECAR_FILE + ", so it has no map";
    return answer;
  }
  book_.reset();
  data_ = std::move(data);
  roads_ = std::make_unique<RoadSnapIndex>(data_->network, data_->shapes, data_->sidecar.projection);
  session_ = std::make_unique<RouteSession>(static_cast<const RouteData&>(*data_));
  const NetworkBounds b = data_->network.Bounds();
  const GeoPosition low = data_->sidecar.projection.ToWgs84(b.minX, b.minY);
  const GeoPosition high = data_->sidecar.projection.ToWgs84(b.maxX, b.maxY);
  answer["ok"] = true;
  answer["id"] = data_->sidecar.id;
  answer["bounds"] = {Round5(std::min(low.lat, high.lat)), Round5(std::min(low.lon, high.lon)),
                      Round5(std::max(low.lat, high.lat)), Round5(std::max(low.lon, high.lon))};
  return answer;
}

// Boundary lines from bound.ra (segments of 8 bytes: x1 y1 x2 y2, signed 16-bit), roads as one
// line per road between two nodes (a link and its partner once, along the road's shape where the
// data set has one), grouped by class and map level, and places [name, lat, lon, level, rank].
// Coordinates are [lat, lon] with 5 decimals, flattened: boundaries as segments of four numbers,
// each road line as its own array.
json Engine::Basemap() const {
  json answer{{"ok", false}};
  if (!data_) return answer;
  const RoadNetwork& net = data_->network;
  const GridProjection& projection = data_->sidecar.projection;
  json boundaries = json::array();
  {
    DosFile f = DosOpenFile(net.FilePath(BOUNDARY_FILE).c_str(), "rb");
    int16_t r[4];
    while (f && std::fread(r, sizeof r, 1, f.get()) == 1) {
      const GeoPosition a = projection.ToWgs84(r[0], r[1]);
      const GeoPosition c = projection.ToWgs84(r[2], r[3]);
      for (double v : {a.lat, a.lon, c.lat, c.lon}) boundaries.push_back(Round5(v));
    }
  }
  // Buckets of one class and one map level (the higher level of the two ends, as the planner's
  // map hides a road when either end's level is hidden).
  constexpr int LEVELS = 4;
  std::vector<json> buckets(ROAD_CLASS_COUNT * LEVELS, json::array());
  for (NodeIndex n = 0; n < net.NodeCount(); ++n) {
    const LinkSpan span = net.LinkRange(n);
    for (LinkIndex l = span.first; l < span.end; ++l) {
      const NodeIndex t = net.LinkTarget(l);
      if (t >= net.NodeCount() || t < n) continue;  // each road once, from its lower node
      const int level = std::min<int>(LEVELS - 1, std::max(net.NodeLevel(n), net.NodeLevel(t)));
      json line = json::array();
      for (const GeoPosition& p : LinkLine(net, data_->shapes, projection, l)) {
        line.push_back(Round5(p.lat));
        line.push_back(Round5(p.lon));
      }
      buckets[net.LinkClass(l) * LEVELS + level].push_back(std::move(line));
    }
  }
  json roads = json::array();
  for (int k = 0; k < ROAD_CLASS_COUNT * LEVELS; ++k) {
    if (buckets[k].empty()) continue;
    roads.push_back({{"class", k / LEVELS}, {"level", k % LEVELS}, {"lines", std::move(buckets[k])}});
  }
  json places = json::array();
  PlaceBook book(*data_, &data_->sidecar);
  for (NodeIndex n = 0; n < net.NodeCount(); ++n) {
    const std::string stored = book.StoredName(n);
    if (stored.empty()) continue;
    PlannedStop stop;
    stop.node = n;
    const std::string kind = StopKind(book, stop);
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
json Engine::Places(const std::string& typed, size_t limit) const {
  json out = json::array();
  if (!data_) return out;
  std::string name = typed;
  std::string province;
  if (const size_t comma = typed.find(','); comma != std::string::npos) {
    name = typed.substr(0, comma);
    province = typed.substr(comma + 1);
  }
  auto trim = [](const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  };
  std::string reason;
  const std::optional<std::string> nameBytes = TypedFromUtf8(trim(name), &reason);
  const std::optional<std::string> provinceBytes = TypedFromUtf8(trim(province), &reason);
  if (!nameBytes || !provinceBytes) return out;
  const std::string key = SearchKey(*nameBytes);
  const std::string provinceKey = SearchKey(*provinceBytes);
  if (key.empty()) return out;
  PlaceBook book(*data_, &data_->sidecar);
  // The candidates first (the lookup holds the name index while it lives), then their details.
  std::vector<std::string> found;
  {
    NameLookup names(data_->names);
    const int32_t first = names.FindPlaceOrdinal(key.c_str());
    const int32_t count = names.PlaceNameCount();
    for (int32_t ordinal = first; first >= 0 && ordinal < count; ++ordinal) {
      const char* at = names.PlaceNameAt(ordinal);
      if (at == nullptr) break;
      std::string stored = at;
      if (SearchKey(stored).compare(0, key.size(), key) != 0) break;
      found.push_back(std::move(stored));
    }
  }
  for (const std::string& stored : found) {
    if (out.size() >= limit) break;
    const std::string placeProvince = book.Province(stored);
    if (!provinceKey.empty()) {
      const std::optional<std::string> p = TypedFromUtf8(placeProvince, &reason);
      if (!p || SearchKey(*p).compare(0, provinceKey.size(), provinceKey) != 0) continue;
    }
    const std::string shown = book.ShownName(stored);
    // A name that several places share is given with its province, as the route tool takes it.
    const std::string label =
        stored.find('~') != std::string::npos && !placeProvince.empty() ? shown + ", " + placeProvince : shown;
    json place{{"label", label}, {"name", shown}, {"province", placeProvince}, {"minor", stored[0] == '+'}};
    const PlaceAnswer resolved = book.ByName(label);
    if (resolved.status == PlaceStatus::Found && resolved.node < data_->network.NodeCount()) {
      const GeoPosition p = PositionOf(resolved.node);
      place["lat"] = Round5(p.lat);
      place["lon"] = Round5(p.lon);
    }
    out.push_back(std::move(place));
  }
  return out;
}

// The point on a road that a position snaps onto, as tarvik-route takes "lat,lon" (the roads the
// last route avoided left out), how far away it is and the name of the road's nearer node; refused
// beyond the data set's snap limit.
json Engine::Nearest(double lat, double lon) {
  json answer{{"ok", false}};
  if (!data_ || !std::isfinite(lat) || !std::isfinite(lon)) return answer;
  const PlaceBook& book = Book(request_.avoidMask);
  answer["limit_km"] = book.SnapLimitKm();
  const PlaceAnswer snapped = book.ByPosition(GeoPosition{lat, lon});
  if (snapped.status != PlaceStatus::Found || !snapped.snap) {
    std::string message;
    for (const std::string& line : snapped.messages) message += (message.empty() ? "" : "\n") + line;
    answer["message"] = message;
    return answer;
  }
  const std::string stored = snapped.node < data_->network.NodeCount() ? book.StoredName(snapped.node) : "";
  answer["ok"] = true;
  answer["lat"] = Round5(snapped.snap->point.lat);
  answer["lon"] = Round5(snapped.snap->point.lon);
  answer["km"] = snapped.snap->metres / 1000;
  answer["name"] = stored.empty() ? "" : book.ShownName(stored);
  return answer;
}

json Engine::Plan(const std::string& requestText) {
  json answer{{"ok", false}};
  if (!data_) {
    answer["message"] = "The data set is not loaded";
    return answer;
  }
  const json given = json::parse(requestText, nullptr, false);
  if (!given.is_object() || !given.contains("places") || !given["places"].is_array()) {
    answer["message"] = "The request is not a route request";
    return answer;
  }
  RouteRequest request;
  for (const json& p : given["places"]) {
    if (!p.is_string()) {
      answer["message"] = "A place of the request is not text";
      return answer;
    }
    request.places.push_back(p.get<std::string>());
  }
  const std::string type = given.value("type", std::string());
  if (!type.empty()) {
    request.type = ParseRouteType(type);
    if (!request.type) {
      answer["message"] = "Unknown route type '" + type + "'";
      return answer;
    }
  }
  std::vector<std::string> words;
  if (given.contains("avoid")) {
    for (const json& w : given["avoid"]) words.push_back(w.get<std::string>());
  }
  std::string bad;
  const std::optional<uint16_t> mask = AvoidMask(words, &request.avoided, &bad);
  if (!mask) {
    answer["message"] = "Cannot avoid '" + bad + "'";
    return answer;
  }
  request.avoidMask = *mask;
  request.unit = given.value("miles", false) ? DistanceUnit::Miles : DistanceUnit::Kilometres;
  request.longDescription = given.value("long", false);
  request.alternatives = given.value("alternatives", false) && request.places.size() == 2;
  request.format = OutputFormat::Json;
  if (std::optional<RequestProblem> why = request.Validate()) {
    answer["message"] = why->reason;
    return answer;
  }
  const PlaceBook& book = Book(request.avoidMask);
  std::vector<NodeIndex> nodes;
  std::vector<std::optional<RoadSnap>> snaps;
  for (size_t i = 0; i < request.places.size(); ++i) {
    const PlaceAnswer place = book.Resolve(request.places[i], false);
    snaps.push_back(place.snap);
    if (place.status != PlaceStatus::Found) {
      std::string message;
      for (const std::string& line : place.messages) message += (message.empty() ? "" : "\n") + line;
      answer["message"] = message.empty() ? "No place '" + request.places[i] + "'" : message;
      answer["place"] = i;
      return answer;
    }
    nodes.push_back(place.node);
  }
  RouteAnswer planned = PlanSnappedRequest(*data_, *session_, request, nodes, snaps);
  if (planned.plan.status != PlanStatus::Found) {
    answer["message"] = planned.plan.message;
    return answer;
  }
  answer_ = std::move(planned);
  request_ = request;
  std::string out;
  if (std::optional<std::string> why = WriteRouteAnswer(*data_, *answer_, request_, &out)) {
    answer["message"] = *why;
    return answer;
  }
  answer["ok"] = true;
  answer["route"] = json::parse(out);
  answer["text"] = Export("text");
  return answer;
}

std::string Engine::Export(const std::string& format) const {
  if (!answer_ || !data_) return "";
  RouteRequest request = request_;
  if (format == "dos")
    request.format = OutputFormat::Dos;
  else if (std::optional<OutputFormat> f = ParseOutputFormat(format))
    request.format = *f;
  else
    return "";
  std::string out;
  if (WriteRouteAnswer(*data_, *answer_, request, &out)) return "";  // the format cannot hold it
  return out;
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
