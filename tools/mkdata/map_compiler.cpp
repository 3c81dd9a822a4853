#include "tools/mkdata/map_compiler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unistd.h>

#include "names/name_fold.h"
#include "network/dataset_sidecar.h"
#include "network/road_network.h"
#include "platform/text_encoding.h"
#include "tools/mkdata/map_input.h"
#include "tools/mkdata/osm_import.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/colour_writer.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

using nlohmann::json;

namespace {

constexpr double EARTH_RADIUS_KM = 6371.0;
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
constexpr int32_t GRID_MAX = 32767;
constexpr size_t MAX_NODES = 65535;  // node numbers are 16-bit, 0xFFFF means none
// The main loop keeps a typed place name in a 133-byte buffer; names are kept within it.
constexpr size_t MAX_NAME_BYTES = 132;

using tarvik::BoundaryIn;
using tarvik::Input;
using tarvik::LonLat;
using tarvik::PlaceIn;
using tarvik::RoadIn;

struct GridPoint {
  int32_t x;
  int32_t y;
};

double DistanceKm(const LonLat& a, const LonLat& b) {
  const double la1 = a.lat * DEG, la2 = b.lat * DEG;
  const double dla = la2 - la1, dlo = (b.lon - a.lon) * DEG;
  const double h =
      std::sin(dla / 2) * std::sin(dla / 2) + std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
  return 2 * EARTH_RADIUS_KM * std::asin(std::min(1.0, std::sqrt(h)));
}

// A failure that names where it happened; thrown only inside this file and turned into the
// returned error at RunMapCompiler.
struct Refusal {
  std::string text;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& reason) {
  throw Refusal{where.empty() ? reason : where + ": " + reason};
}

// ---------------------------------------------------------------------------------------------
// Text

// The ASCII letter an ISO 8859-1 letter is based on, keeping its case ("Ç" -> "C"); for the
// province tag of a duplicate name, which is then typed easily on any keyboard.
std::string AsciiTag(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c == 0xDF) {
      out += "ss";
      continue;
    }
    const uint8_t f = FOLD[c];
    if (f == 0) continue;
    const bool upper = c >= 0xC0 && c <= 0xDE;
    out += static_cast<char>(upper ? f - 0x20 : f);
  }
  return out;
}

std::string Quoted(const std::string& utf8) { return "\"" + utf8 + "\""; }

// ---------------------------------------------------------------------------------------------
// Settings

struct Projection {
  double originLon = 0, originLat = 0, meanLat = 0, unitsPerKm = 10, originX = 0, originY = 0;
};

struct Settings {
  bool hasProjection = false;
  Projection projection;
  double attachKm = 1.0;
  RoutingParams params = DefaultRoutingParams();
  uint8_t mapColours[MAP_COLOUR_BYTES];
  uint8_t palette[UI_PALETTE_BYTES];
  uint8_t paletteMono[UI_PALETTE_BYTES];
};

double NumberAt(const json& obj, const char* key, const std::string& where, double lo, double hi) {
  const json& v = obj.at(key);
  if (!v.is_number()) Refuse(where, std::string("\"") + key + "\" is not a number");
  const double d = v.get<double>();
  if (!(d >= lo && d <= hi)) {
    std::ostringstream s;
    s << "\"" << key << "\" is " << d << ", outside " << lo << ".." << hi;
    Refuse(where, s.str());
  }
  return d;
}

void ReadColourList(const json& v, uint8_t* out, size_t count, const std::string& where, const char* key) {
  if (!v.is_array() || v.size() != count)
    Refuse(where, std::string("\"") + key + "\" must be a list of " + std::to_string(count) + " colours");
  for (size_t i = 0; i < count; ++i) {
    if (!v[i].is_number_integer() || v[i].get<int>() < 0 || v[i].get<int>() > 15)
      Refuse(where, std::string("\"") + key + "\" entry " + std::to_string(i) + " is not a colour 0..15");
    out[i] = static_cast<uint8_t>(v[i].get<int>());
  }
}

Settings ReadSettings(const std::string& path) {
  Settings s;
  std::copy(STANDARD_MAP_COLOURS, STANDARD_MAP_COLOURS + MAP_COLOUR_BYTES, s.mapColours);
  std::copy(STANDARD_UI_PALETTE, STANDARD_UI_PALETTE + UI_PALETTE_BYTES, s.palette);
  std::copy(STANDARD_UI_PALETTE_MONO, STANDARD_UI_PALETTE_MONO + UI_PALETTE_BYTES, s.paletteMono);
  s.params.costPerMinute = 10;
  s.params.costPerKm = 5;
  s.params.routeType = RouteType::ByTime;
  if (path.empty()) return s;
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse(path, "cannot be read");
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) Refuse(path, "is not a JSON object");
  static const std::set<std::string> known = {
      "comment",   "projection", "attachDistanceKm", "classes",     "routeType", "costPerMinute",
      "costPerKm", "mapColours", "palette",          "paletteMono", "osm"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known.count(it.key())) Refuse(path, "unknown setting \"" + it.key() + "\"");
  if (j.contains("projection")) {
    const json& p = j["projection"];
    const std::string where = path + " projection";
    if (!p.is_object()) Refuse(where, "is not an object");
    for (const char* key : {"originLon", "originLat", "meanLat", "unitsPerKm"})
      if (!p.contains(key)) Refuse(where, std::string("lacks \"") + key + "\"");
    s.hasProjection = true;
    s.projection.originLon = NumberAt(p, "originLon", where, -180, 180);
    s.projection.originLat = NumberAt(p, "originLat", where, -90, 90);
    s.projection.meanLat = NumberAt(p, "meanLat", where, -85, 85);
    s.projection.unitsPerKm = NumberAt(p, "unitsPerKm", where, 0.001, 1000);
    if (p.contains("originX")) s.projection.originX = NumberAt(p, "originX", where, 0, GRID_MAX);
    if (p.contains("originY")) s.projection.originY = NumberAt(p, "originY", where, 0, GRID_MAX);
  }
  if (j.contains("attachDistanceKm")) s.attachKm = NumberAt(j, "attachDistanceKm", path, 0, 1000);
  if (j.contains("classes")) {
    const json& c = j["classes"];
    if (!c.is_array() || c.size() != ROAD_CLASS_COUNT) Refuse(path, "\"classes\" must list the 16 road classes");
    for (size_t k = 0; k < c.size(); ++k) {
      const std::string where = path + " class " + std::to_string(k);
      if (!c[k].is_object() || !c[k].contains("speed")) Refuse(where, "needs a \"speed\"");
      s.params.classes[k].speed = static_cast<uint8_t>(NumberAt(c[k], "speed", where, 1, 255));
      s.params.classes[k].preference =
          c[k].contains("preference") ? static_cast<uint8_t>(NumberAt(c[k], "preference", where, 1, 255)) : 100;
      s.params.classes[k].multiplier = 0;
    }
  }
  if (j.contains("routeType")) s.params.routeType = static_cast<RouteType>(NumberAt(j, "routeType", path, 0, 2));
  if (j.contains("costPerMinute"))
    s.params.costPerMinute = static_cast<uint16_t>(NumberAt(j, "costPerMinute", path, 0, 65535));
  if (j.contains("costPerKm")) s.params.costPerKm = static_cast<uint16_t>(NumberAt(j, "costPerKm", path, 0, 65535));
  if (j.contains("mapColours")) ReadColourList(j["mapColours"], s.mapColours, MAP_COLOUR_BYTES, path, "mapColours");
  if (j.contains("palette")) ReadColourList(j["palette"], s.palette, UI_PALETTE_BYTES, path, "palette");
  if (j.contains("paletteMono")) ReadColourList(j["paletteMono"], s.paletteMono, UI_PALETTE_BYTES, path, "paletteMono");
  return s;
}

// ---------------------------------------------------------------------------------------------
// Input features

std::string Latin1Of(const std::string& utf8, const std::string& where, const char* what) {
  std::string out, reason;
  if (!Utf8ToLatin1(utf8, &out, &reason)) Refuse(where, std::string(what) + " " + Quoted(utf8) + ": " + reason);
  return out;
}

LonLat ReadPosition(const json& p, const std::string& where) {
  if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
    Refuse(where, "a position is not [longitude, latitude]");
  const double lon = p[0].get<double>(), lat = p[1].get<double>();
  if (!(lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90)) Refuse(where, "a position lies outside the globe");
  return {lon, lat};
}

std::vector<LonLat> ReadLine(const json& coords, const std::string& where) {
  if (!coords.is_array() || coords.size() < 2) Refuse(where, "a line needs at least two positions");
  std::vector<LonLat> line;
  for (const json& p : coords) line.push_back(ReadPosition(p, where));
  return line;
}

std::vector<std::vector<LonLat>> ReadLines(const json& geometry, const std::string& where, bool rings) {
  const std::string type = geometry.value("type", "");
  const json& c = geometry.contains("coordinates") ? geometry["coordinates"] : json();
  std::vector<std::vector<LonLat>> lines;
  if (type == "LineString") {
    lines.push_back(ReadLine(c, where));
  } else if (type == "MultiLineString" || (rings && type == "Polygon")) {
    if (!c.is_array()) Refuse(where, "coordinates are not a list of lines");
    for (const json& l : c) lines.push_back(ReadLine(l, where));
  } else if (rings && type == "MultiPolygon") {
    if (!c.is_array()) Refuse(where, "coordinates are not a list of polygons");
    for (const json& poly : c) {
      if (!poly.is_array()) Refuse(where, "coordinates are not a list of polygons");
      for (const json& l : poly) lines.push_back(ReadLine(l, where));
    }
  } else {
    Refuse(where, "geometry \"" + type + "\" is neither a place nor a line");
  }
  return lines;
}

void ReadFeature(const json& f, const std::string& where, Input* in) {
  if (!f.is_object() || f.value("type", "") != "Feature") Refuse(where, "is not a GeoJSON Feature");
  if (!f.contains("geometry") || !f["geometry"].is_object()) Refuse(where, "has no geometry");
  const json& g = f["geometry"];
  static const json empty = json::object();
  const json& props = f.contains("properties") && f["properties"].is_object() ? f["properties"] : empty;
  const std::string type = g.value("type", "");
  std::string label = where;
  if (props.contains("name") && props["name"].is_string())
    label += " (" + Quoted(props["name"].get<std::string>()) + ")";

  if (type == "Point") {
    PlaceIn p;
    p.where = label;
    if (!g.contains("coordinates")) Refuse(label, "a point without coordinates");
    p.pos = ReadPosition(g["coordinates"], label);
    if (!props.contains("name") || !props["name"].is_string() || props["name"].get<std::string>().empty())
      Refuse(label, "a place needs a \"name\"");
    p.nameUtf8 = props["name"].get<std::string>();
    std::string name = Latin1Of(p.nameUtf8, label, "name");
    p.sourceName = p.nameUtf8;
    if (props.contains("brand") && !props["brand"].is_null()) {
      if (!props["brand"].is_string()) Refuse(label, "\"brand\" is not a text");
      name = Latin1Of(props["brand"].get<std::string>(), label, "brand") + " " + name;
      p.sourceName = props["brand"].get<std::string>() + " " + p.sourceName;
    }
    if (props.contains("minor") && props["minor"].is_boolean() && props["minor"].get<bool>()) {
      name = "+" + name;
      p.sourceName = "+" + p.sourceName;
    }
    p.name = name;
    if (props.contains("province") && props["province"].is_string()) {
      p.province = Latin1Of(props["province"].get<std::string>(), label, "province");
      p.sourceProvince = props["province"].get<std::string>();
    }
    if (props.contains("level") && !props["level"].is_null()) {
      if (!props["level"].is_number_integer() || props["level"].get<int>() < 0 || props["level"].get<int>() > 3)
        Refuse(label, "\"level\" must be a map level 0..3");
      p.level = props["level"].get<int>();
    }
    in->places.push_back(std::move(p));
    return;
  }

  if (props.contains("boundary")) {
    BoundaryIn b;
    b.where = label;
    b.lines = ReadLines(g, label, true);
    in->boundaries.push_back(std::move(b));
    return;
  }

  RoadIn r;
  r.where = label;
  r.parts = ReadLines(g, label, false);
  if (!props.contains("class")) Refuse(label, "a road needs a \"class\"");
  const json& cls = props["class"];
  if (!cls.is_number_integer()) Refuse(label, "\"class\" is not a whole number");
  const long long c = cls.get<long long>();
  if (c < 0 || c > 15) Refuse(label, "class " + std::to_string(c) + " is outside 0..15");
  r.roadClass = static_cast<int>(c);
  if (props.contains("name") && !props["name"].is_null()) {
    if (!props["name"].is_string()) Refuse(label, "\"name\" is not a text");
    r.name = Latin1Of(props["name"].get<std::string>(), label, "road name");
    r.sourceName = props["name"].get<std::string>();
    if (r.name.size() > MAX_NAME_BYTES)
      Refuse(label, "road name is " + std::to_string(r.name.size()) + " bytes long; at most " +
                        std::to_string(MAX_NAME_BYTES));
  }
  if (props.contains("oneway")) {
    const json& o = props["oneway"];
    if (o.is_boolean())
      r.oneway = o.get<bool>();
    else if (o.is_number_integer() && (o.get<int>() == 0 || o.get<int>() == 1))
      r.oneway = o.get<int>() == 1;
    else if (o.is_string() && (o == "yes" || o == "no"))
      r.oneway = o == "yes";
    else
      Refuse(label, "\"oneway\" must be true or false");
  }
  if (props.contains("detour")) {
    if (!props["detour"].is_number() || !(props["detour"].get<double>() >= 1.0) || props["detour"].get<double>() > 10)
      Refuse(label, "\"detour\" must be a number from 1 to 10");
    r.detour = props["detour"].get<double>();
  }
  in->roads.push_back(std::move(r));
}

void ReadGeoJson(const std::string& path, Input* in) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Refuse(path, "cannot be read");
  json j = json::parse(file, nullptr, false);
  if (j.is_discarded()) Refuse(path, "is not valid JSON");
  const std::string name = std::filesystem::path(path).filename().string();
  if (j.is_object() && j.value("type", "") == "FeatureCollection") {
    if (!j.contains("features") || !j["features"].is_array()) Refuse(path, "a FeatureCollection without features");
    size_t k = 0;
    for (const json& f : j["features"]) ReadFeature(f, name + " feature " + std::to_string(k++), in);
  } else if (j.is_object() && j.value("type", "") == "Feature") {
    ReadFeature(j, name + " feature 0", in);
  } else {
    Refuse(path, "is neither a GeoJSON FeatureCollection nor a Feature");
  }
}

// ---------------------------------------------------------------------------------------------
// Building the network

struct Node {
  GridPoint g;
  LonLat pos;
  int place = -1;  // index into places
  int level = 3;
};

struct Edge {
  uint32_t a, b;
  uint16_t roadClass;
  uint16_t length;
  bool oneway;
  int road;  // index into roads, -1 for a connector
};

// A stretch of a road between two nodes, before it is cut into links.
struct Stretch {
  uint32_t a, b;
  std::vector<LonLat> path;
  int road;
};

class Compiler {
 public:
  // `sources` names the input files, for the faults of the whole set.
  Compiler(Settings settings, Input input, std::string sources)
      : s_(std::move(settings)), in_(std::move(input)), sources_(std::move(sources)) {}

  void Build();
  void Write(const std::string& dir, const std::string& palette, MapCompilerSummary* summary);

 private:
  GridPoint Project(const LonLat& p, const std::string& where) const;
  void ChooseProjection();
  uint32_t NewNode(const GridPoint& g, const LonLat& pos);
  void AddStretch(uint32_t a, uint32_t b, std::vector<LonLat> path, int road, int roadClass, double detour, bool oneway,
                  const std::string& where);
  void AddLink(uint32_t a, uint32_t b, int roadClass, uint16_t length, bool oneway, int road);
  void AttachPlaces();
  void NamePlaces();
  void WriteSidecar(const std::filesystem::path& stage, const std::string& dir) const;

  Settings s_;
  Input in_;
  std::string sources_;
  double kmPerDegLon_ = 0, kmPerDegLat_ = 0;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::set<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<std::string> placeNames_;  // final names, by place
  std::vector<uint32_t> placeNode_;      // node of each place
  uint32_t connectors_ = 0, splitLinks_ = 0, roadNodes_ = 0;
  std::vector<BoundarySegment> segments_;
};

void Compiler::ChooseProjection() {
  if (!s_.hasProjection) {
    double minLon = 180, minLat = 90, maxLat = -90;
    auto see = [&](const LonLat& p) {
      minLon = std::min(minLon, p.lon);
      minLat = std::min(minLat, p.lat);
      maxLat = std::max(maxLat, p.lat);
    };
    for (const PlaceIn& p : in_.places) see(p.pos);
    for (const RoadIn& r : in_.roads)
      for (const auto& part : r.parts)
        for (const LonLat& p : part) see(p);
    for (const BoundaryIn& b : in_.boundaries)
      for (const auto& l : b.lines)
        for (const LonLat& p : l) see(p);
    if (minLat > maxLat) minLon = minLat = maxLat = 0;
    s_.projection.originLon = minLon;
    s_.projection.originLat = minLat;
    s_.projection.meanLat = (minLat + maxLat) / 2;
    s_.projection.unitsPerKm = 10;
  }
  kmPerDegLat_ = EARTH_RADIUS_KM * DEG;
  kmPerDegLon_ = kmPerDegLat_ * std::cos(s_.projection.meanLat * DEG);
}

GridPoint Compiler::Project(const LonLat& p, const std::string& where) const {
  const Projection& pr = s_.projection;
  const double x = pr.originX + (p.lon - pr.originLon) * kmPerDegLon_ * pr.unitsPerKm;
  const double y = pr.originY + (p.lat - pr.originLat) * kmPerDegLat_ * pr.unitsPerKm;
  const double gx = std::floor(x + 0.5), gy = std::floor(y + 0.5);
  if (!(gx >= 0 && gx <= GRID_MAX && gy >= 0 && gy <= GRID_MAX)) {
    std::ostringstream msg;
    msg.precision(10);
    msg << "position " << p.lon << ", " << p.lat << " falls outside the grid 0..32767 (at " << gx << ", " << gy << ")";
    Refuse(where, msg.str());
  }
  return {static_cast<int32_t>(gx), static_cast<int32_t>(gy)};
}

uint32_t Compiler::NewNode(const GridPoint& g, const LonLat& pos) {
  nodes_.push_back(Node{g, pos, -1, 3});
  return static_cast<uint32_t>(nodes_.size() - 1);
}

uint32_t GridKey(const GridPoint& g) { return (static_cast<uint32_t>(g.x) << 16) | static_cast<uint32_t>(g.y); }

double PathKm(const std::vector<LonLat>& path) {
  double km = 0;
  for (size_t i = 1; i < path.size(); ++i) km += DistanceKm(path[i - 1], path[i]);
  return km;
}

// The point at distance km along path, and the path cut there into its two halves.
LonLat PointAlong(const std::vector<LonLat>& path, double km, std::vector<LonLat>* before, std::vector<LonLat>* after) {
  double walked = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    const double step = DistanceKm(path[i - 1], path[i]);
    if (walked + step >= km || i + 1 == path.size()) {
      const double t = step > 0 ? std::clamp((km - walked) / step, 0.0, 1.0) : 0.0;
      const LonLat p{path[i - 1].lon + (path[i].lon - path[i - 1].lon) * t,
                     path[i - 1].lat + (path[i].lat - path[i - 1].lat) * t};
      before->assign(path.begin(), path.begin() + static_cast<long>(i));
      before->push_back(p);
      after->assign(1, p);
      after->insert(after->end(), path.begin() + static_cast<long>(i), path.end());
      return p;
    }
    walked += step;
  }
  *before = path;
  *after = {path.back()};
  return path.back();
}

void Compiler::AddLink(uint32_t a, uint32_t b, int roadClass, uint16_t length, bool oneway, int road) {
  edges_.push_back(Edge{a, b, static_cast<uint16_t>(roadClass), std::max<uint16_t>(length, 1), oneway, road});
  pairs_.insert({std::min(a, b), std::max(a, b)});
}

// Cuts a stretch into links: equal parts where it is longer than a link can be, and parts with
// nodes of their own where it would double a node pair or return to its own node.
void Compiler::AddStretch(uint32_t a, uint32_t b, std::vector<LonLat> path, int road, int roadClass, double detour,
                          bool oneway, const std::string& where) {
  const double km = PathKm(path);
  const long units = std::lround(km * detour * 10.0);
  long parts = (units + LINK_MAX_LENGTH - 1) / LINK_MAX_LENGTH;
  if (parts < 1) parts = 1;
  if (parts == 1 && a == b) parts = 3;
  if (parts == 1 && pairs_.count({std::min(a, b), std::max(a, b)})) parts = 2;
  if (parts == 1) {
    AddLink(a, b, roadClass, static_cast<uint16_t>(units), oneway, road);
    return;
  }
  splitLinks_ += static_cast<uint32_t>(parts - 1);
  std::vector<LonLat> rest = std::move(path);
  uint32_t from = a;
  long given = 0;
  double walked = 0;
  for (long k = 1; k <= parts; ++k) {
    const long share = units * k / parts - given;
    given += share;
    if (k == parts) {
      AddLink(from, b, roadClass, static_cast<uint16_t>(share), oneway, road);
      break;
    }
    std::vector<LonLat> before, after;
    const double at = km * static_cast<double>(k) / static_cast<double>(parts) - walked;
    const LonLat p = PointAlong(rest, at, &before, &after);
    walked += at;
    const uint32_t mid = NewNode(Project(p, where), p);
    AddLink(from, mid, roadClass, static_cast<uint16_t>(share), oneway, road);
    from = mid;
    rest = std::move(after);
  }
}

int ClassLevel(int roadClass) {
  switch (roadClass) {
    case 1:
    case 8:
    case 9:
      return 0;
    case 2:
    case 10:
    case 15:
      return 1;
    case 3:
    case 7:
    case 11:
      return 2;
    default:
      return 3;
  }
}

void Compiler::Build() {
  // Every place is a node of its own or takes a road node of its own: more places than nodes can
  // be numbered is refused before any of the work.
  if (in_.places.size() > MAX_NODES)
    Refuse("", "there are " + std::to_string(in_.places.size()) +
                   " places; each needs a node of its own, and at most 65,535 can be numbered");
  ChooseProjection();
  // Which grid points are nodes: road ends, points that roads pass more than once, places.
  std::unordered_map<uint32_t, int> visits;
  std::unordered_map<uint32_t, uint32_t> nodeAt;
  std::vector<std::vector<std::vector<GridPoint>>> grid(in_.roads.size());
  for (size_t r = 0; r < in_.roads.size(); ++r) {
    for (const auto& part : in_.roads[r].parts) {
      std::vector<GridPoint> g;
      for (const LonLat& p : part) g.push_back(Project(p, in_.roads[r].where));
      for (size_t i = 0; i < g.size() && !in_.roads[r].shapeOnly; ++i) {
        if (i > 0 && GridKey(g[i]) == GridKey(g[i - 1])) continue;
        visits[GridKey(g[i])] += 1;
      }
      visits[GridKey(g.front())] += 2;
      visits[GridKey(g.back())] += 2;
      grid[r].push_back(std::move(g));
    }
  }
  std::vector<GridPoint> placeGrid;
  for (const PlaceIn& p : in_.places) {
    placeGrid.push_back(Project(p.pos, p.where));
    auto it = visits.find(GridKey(placeGrid.back()));
    if (it != visits.end()) it->second += 2;
  }
  for (const BoundaryIn& b : in_.boundaries)
    for (const auto& line : b.lines)
      for (const LonLat& p : line) Project(p, b.where);

  auto nodeFor = [&](const GridPoint& g, const LonLat& pos) {
    auto it = nodeAt.find(GridKey(g));
    if (it != nodeAt.end()) return it->second;
    const uint32_t n = NewNode(g, pos);
    nodeAt.emplace(GridKey(g), n);
    return n;
  };

  for (size_t r = 0; r < in_.roads.size(); ++r) {
    const RoadIn& road = in_.roads[r];
    for (size_t k = 0; k < road.parts.size(); ++k) {
      const auto& pts = road.parts[k];
      const auto& g = grid[r][k];
      uint32_t from = nodeFor(g[0], pts[0]);
      std::vector<LonLat> path{pts[0]};
      bool moved = false;
      for (size_t i = 1; i < pts.size(); ++i) {
        path.push_back(pts[i]);
        if (GridKey(g[i]) != GridKey(g[i - 1])) moved = true;
        const bool last = i + 1 == pts.size();
        const bool repeat = !last && GridKey(g[i + 1]) == GridKey(g[i]);
        if (!last && (repeat || road.shapeOnly || visits[GridKey(g[i])] < 2)) continue;
        if (!moved) {  // a stretch that never leaves its grid point holds nothing
          path = {pts[i]};
          continue;
        }
        const uint32_t to = nodeFor(g[i], pts[i]);
        AddStretch(from, to, path, static_cast<int>(r), road.roadClass, road.detour, road.oneway, road.where);
        from = to;
        path = {pts[i]};
        moved = false;
      }
    }
  }
  roadNodes_ = static_cast<uint32_t>(nodes_.size());
  if (in_.places.empty()) Refuse(sources_, "there is no place: the program finds its routes between places");
  if (nodes_.size() > MAX_NODES)
    Refuse("", "the roads alone have " + std::to_string(nodes_.size()) + " nodes; at most 65,535 can be numbered");

  AttachPlaces();
  NamePlaces();

  for (const Edge& e : edges_) {
    const int level = ClassLevel(e.roadClass);
    nodes_[e.a].level = std::min(nodes_[e.a].level, level);
    nodes_[e.b].level = std::min(nodes_[e.b].level, level);
  }
  for (size_t p = 0; p < in_.places.size(); ++p)
    if (in_.places[p].level >= 0)
      nodes_[placeNode_[p]].level = std::min(nodes_[placeNode_[p]].level, in_.places[p].level);

  if (nodes_.size() > MAX_NODES)
    Refuse("", "the network has " + std::to_string(nodes_.size()) + " nodes; at most 65,535 can be numbered");

  for (const BoundaryIn& b : in_.boundaries) {
    for (const auto& line : b.lines) {
      for (size_t i = 1; i < line.size(); ++i) {
        const GridPoint p = Project(line[i - 1], b.where), q = Project(line[i], b.where);
        if (p.x == q.x && p.y == q.y) continue;
        segments_.push_back(BoundarySegment{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                                            static_cast<int16_t>(q.x), static_cast<int16_t>(q.y)});
      }
    }
  }
}

void Compiler::AttachPlaces() {
  const double unitsPerKm = s_.projection.unitsPerKm;
  const double radius = s_.attachKm * unitsPerKm;
  // The road nodes by grid cell, in a flat table (cell c holds cellNodes[cellStart[c] ..
  // cellStart[c + 1]), in node order), searched ring by ring outward from a place's cell.
  const int32_t cell = std::max<int32_t>(64, static_cast<int32_t>(std::ceil(radius)));
  const int32_t cells = GRID_MAX / cell + 1;  // per side
  auto cellOf = [&](int32_t v) { return std::clamp<int32_t>(v / cell, 0, cells - 1); };
  std::vector<uint32_t> cellStart(static_cast<size_t>(cells) * cells + 1, 0);
  for (uint32_t n = 0; n < roadNodes_; ++n)
    ++cellStart[static_cast<size_t>(cellOf(nodes_[n].g.y)) * cells + cellOf(nodes_[n].g.x) + 1];
  for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  std::vector<uint32_t> cellNodes(roadNodes_);
  {
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (uint32_t n = 0; n < roadNodes_; ++n)
      cellNodes[fill[static_cast<size_t>(cellOf(nodes_[n].g.y)) * cells + cellOf(nodes_[n].g.x)]++] = n;
  }
  auto gridDist2 = [&](const GridPoint& a, const GridPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
  };
  // The nearest road node within `reach` grid units that passes the test (the lowest number among
  // equally near ones); -1 when none. Ring r holds the cells r steps away from the place's cell;
  // every point in it is more than (r - 1) cells away, so the search stops when that exceeds the
  // best distance found (or the reach).
  auto nearest = [&](const GridPoint& g, double reach, bool needUnnamed) {
    long best = -1;
    double bestD = reach * reach;
    const int32_t cx = cellOf(g.x), cy = cellOf(g.y);
    auto visit = [&](int32_t x, int32_t y) {
      if (x < 0 || y < 0 || x >= cells || y >= cells) return;
      const size_t c = static_cast<size_t>(y) * cells + x;
      for (uint32_t i = cellStart[c]; i < cellStart[c + 1]; ++i) {
        const uint32_t n = cellNodes[i];
        if (needUnnamed && nodes_[n].place >= 0) continue;
        const double d = gridDist2(g, nodes_[n].g);
        if (d < bestD || (d == bestD && (best < 0 || n < static_cast<uint32_t>(best)))) {
          bestD = d;
          best = n;
        }
      }
    };
    for (int32_t r = 0; r <= cells; ++r) {
      const double inner = static_cast<double>(r - 1) * cell;
      if (r > 1 && inner * inner > bestD) break;
      if (r == 0) {
        visit(cx, cy);
        continue;
      }
      for (int32_t x = cx - r; x <= cx + r; ++x) {
        visit(x, cy - r);
        visit(x, cy + r);
      }
      for (int32_t y = cy - r + 1; y <= cy + r - 1; ++y) {
        visit(cx - r, y);
        visit(cx + r, y);
      }
    }
    return best;
  };
  placeNode_.assign(in_.places.size(), 0);
  for (size_t p = 0; p < in_.places.size(); ++p) {
    const PlaceIn& place = in_.places[p];
    const GridPoint g = Project(place.pos, place.where);
    long n = nearest(g, radius, true);
    if (n >= 0) {
      nodes_[n].place = static_cast<int>(p);
      placeNode_[p] = static_cast<uint32_t>(n);
      continue;
    }
    const uint32_t own = NewNode(g, place.pos);
    nodes_[own].place = static_cast<int>(p);
    placeNode_[p] = own;
    if (roadNodes_ == 0) continue;
    long to = nearest(g, 2.0 * (GRID_MAX + 1), false);
    if (to < 0) continue;
    ++connectors_;
    std::vector<LonLat> path{place.pos, nodes_[to].pos};
    AddStretch(own, static_cast<uint32_t>(to), path, -1, 0, 1.0, false, place.where);
  }
}

// The primary key of a name: what a typed search compares (case, accents and punctuation gone).
std::string SearchKey(const std::string& latin1) {
  std::vector<char> key(FoldedKeyCapacity(latin1.size()));
  const int32_t end = FoldName(latin1.c_str(), key.data(), key.size());
  return std::string(key.data(), end > 0 ? static_cast<size_t>(end) : 0);
}

// A typed name finds the first place whose key begins with it, so places whose names agree but
// for case, accents, punctuation or the "+" of a minor place could not be told apart: they get "~"
// and their province, and a number where the province does not tell them apart either. Only a place
// of a higher map level than all the others of its group (a provincial capital beside villages of
// its name) keeps its name as it is, so that typing the name finds it.
void Compiler::NamePlaces() {
  std::map<std::string, std::vector<size_t>> byKey;
  for (size_t p = 0; p < in_.places.size(); ++p) byKey[SearchKey(in_.places[p].name)].push_back(p);
  placeNames_.resize(in_.places.size());
  for (auto& [key, list] : byKey) {
    if (list.size() == 1) {
      placeNames_[list[0]] = in_.places[list[0]].name;
      continue;
    }
    int top = 4, atTop = 0;
    for (size_t p : list) {
      const int level = in_.places[p].level < 0 ? 4 : in_.places[p].level;
      if (level < top) {
        top = level;
        atTop = 0;
      }
      if (level == top) ++atTop;
    }
    std::map<std::string, int> seen;
    for (size_t p : list) {
      const PlaceIn& place = in_.places[p];
      if (top < 4 && atTop == 1 && place.level == top) {
        placeNames_[p] = place.name;
        continue;
      }
      if (place.province.empty())
        Refuse(place.where, "the name " + Quoted(place.nameUtf8) + " is used " + std::to_string(list.size()) +
                                " times and this place has no \"province\" to tell it apart");
      std::string tagged = place.name + "~" + AsciiTag(place.province);
      const int n = ++seen[SearchKey(tagged)];
      if (n > 1) {
        char number[16];
        std::snprintf(number, sizeof number, " %d", n);
        tagged += number;
      }
      placeNames_[p] = tagged;
    }
  }
  std::set<std::string> unique;
  for (size_t p = 0; p < in_.places.size(); ++p) {
    if (placeNames_[p].size() > MAX_NAME_BYTES)
      Refuse(in_.places[p].where, "place name is " + std::to_string(placeNames_[p].size()) + " bytes long; at most " +
                                      std::to_string(MAX_NAME_BYTES));
    if (!unique.insert(SearchKey(placeNames_[p])).second)
      Refuse(in_.places[p].where, "the name " + Quoted(in_.places[p].nameUtf8) + " cannot be told apart from another");
  }
}

// The sidecar beside the data files: the projection, the sources' own names and the manifest of
// every file written so far into the stage (all of them; the sidecar comes last).
void Compiler::WriteSidecar(const std::filesystem::path& stage, const std::string& dir) const {
  tarvik::DataSetSidecar sidecar;
  const Projection& pr = s_.projection;
  sidecar.projection.originLon = pr.originLon;
  sidecar.projection.originLat = pr.originLat;
  sidecar.projection.meanLat = pr.meanLat;
  sidecar.projection.unitsPerKm = pr.unitsPerKm;
  sidecar.projection.originX = pr.originX;
  sidecar.projection.originY = pr.originY;
  sidecar.projection.earthRadiusKm = EARTH_RADIUS_KM;
  for (size_t p = 0; p < in_.places.size(); ++p) {
    const PlaceIn& place = in_.places[p];
    tarvik::SidecarPlace entry;
    entry.name = place.sourceName.empty() ? Latin1ToUtf8(place.name) : place.sourceName;
    entry.province = place.sourceProvince.empty() ? Latin1ToUtf8(place.province) : place.sourceProvince;
    sidecar.places[placeNames_[p]] = std::move(entry);
  }
  for (const RoadIn& road : in_.roads) {
    if (road.name.empty() || road.sourceName.empty() || road.sourceName == Latin1ToUtf8(road.name)) continue;
    sidecar.roads[road.name] = road.sourceName;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(stage))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The planner rewrites the multipliers of the routing parameters: their size alone is the set's.
    std::optional<tarvik::ManifestEntry> entry = tarvik::MeasureDataFile(stage.string(), name, name != "params.ra");
    if (!entry) Refuse(dir, "cannot read back " + (std::filesystem::path(dir) / name).string());
    sidecar.manifest.push_back(std::move(*entry));
  }
  sidecar.id = tarvik::DataSetIdOf(sidecar.manifest);
  const std::string text = tarvik::FormatDataSetSidecar(sidecar);
  std::ofstream out(stage / tarvik::DATASET_SIDECAR_FILE, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) Refuse(dir, "cannot write " + (std::filesystem::path(dir) / tarvik::DATASET_SIDECAR_FILE).string());
}

void Compiler::Write(const std::string& dir, const std::string& palette, MapCompilerSummary* summary) {
  // Node numbers in ascending y (then x, then the order made), as the network file wants them.
  std::vector<uint32_t> order(nodes_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) {
    return nodes_[p].g.y != nodes_[q].g.y ? nodes_[p].g.y < nodes_[q].g.y : nodes_[p].g.x < nodes_[q].g.x;
  });
  std::vector<uint32_t> number(nodes_.size());
  for (size_t i = 0; i < order.size(); ++i) number[order[i]] = static_cast<uint32_t>(i);

  // Every 4096-node block addresses its nodes' first links with 16-bit offsets from its base.
  std::vector<uint32_t> degree(nodes_.size() + 1, 0);
  for (const Edge& e : edges_) {
    ++degree[number[e.a]];
    ++degree[number[e.b]];
  }
  uint64_t first = 0, base = 0;
  for (size_t n = 0; n <= nodes_.size(); ++n) {
    if (n % NODE_BLOCK_SIZE == 0) base = first;
    if (first - base > 0xFFFF) {
      const size_t block = (n == nodes_.size() ? n - 1 : n) / NODE_BLOCK_SIZE;
      Refuse("", "the nodes " + std::to_string(block * NODE_BLOCK_SIZE) + " to " +
                     std::to_string(std::min(nodes_.size(), (block + 1) * NODE_BLOCK_SIZE) - 1) + " own " +
                     std::to_string(first - base) +
                     " links or more before their last node; a block of 4096 nodes can address 65,535");
    }
    if (n < nodes_.size()) first += degree[n];
  }

  NetworkBuilder builder;
  for (uint32_t n : order) builder.AddNode(static_cast<uint16_t>(nodes_[n].g.x), static_cast<uint16_t>(nodes_[n].g.y));
  builder.Params() = s_.params;
  builder.SetLengthUnit(100);
  for (uint32_t n = 0; n < nodes_.size(); ++n) builder.SetNodeLevel(number[n], static_cast<uint8_t>(nodes_[n].level));
  std::vector<uint32_t> roadOf(edges_.size());
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    roadOf[i] = builder.AddRoad(number[e.a], number[e.b], e.roadClass, e.length, e.oneway);
  }

  // Everything is written into a fresh folder inside the target and moved in when all is done. A
  // target that this run made is taken away again when it fails, so a failed run leaves nothing.
  std::error_code ec;
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path stage =
      std::filesystem::path(dir) / (".mkdata-" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::remove_all(stage, ec);
  struct Cleanup {
    std::filesystem::path path;
    std::filesystem::path made;  // the target when this run made it
    bool done = false;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(path, e);
      if (!done && !made.empty()) std::filesystem::remove(made, e);  // only when empty
    }
  } cleanup{stage, existed ? std::filesystem::path() : std::filesystem::path(dir)};
  if (!std::filesystem::create_directories(stage, ec))
    Refuse(dir, "cannot make a folder to write into: " + ec.message());
  const std::string stageDir = stage.string();
  // The writers name the file they could not write inside the staging folder: the user knows it
  // under its place in the target.
  auto writeFailed = [&](const std::string& why) {
    std::string text = why;
    for (size_t at; (at = text.find(stageDir)) != std::string::npos;) text.replace(at, stageDir.size(), dir);
    Refuse(dir, text);
  };
  std::string error;
  if (builder.Write(stageDir.c_str(), &error) != 0) writeFailed(error);

  std::vector<PlaceNameInput> places;
  for (size_t p = 0; p < in_.places.size(); ++p)
    places.push_back(PlaceNameInput{placeNames_[p], {builder.FileNode(number[placeNode_[p]])}});
  NameTableWriterOptions nameOptions;
  if (!WritePlaceNameFiles(stageDir.c_str(), places, static_cast<uint16_t>(nodes_.size()), nameOptions, &error))
    writeFailed(error);

  std::map<std::string, std::vector<LinkIndex>> roadLinks;
  for (size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    if (e.road < 0 || in_.roads[static_cast<size_t>(e.road)].name.empty()) continue;
    auto& links = roadLinks[in_.roads[static_cast<size_t>(e.road)].name];
    links.push_back(builder.ForwardLink(roadOf[i]));
    links.push_back(builder.BackwardLink(roadOf[i]));
  }
  std::vector<RoadNameInput> roads;
  for (auto& [name, links] : roadLinks) roads.push_back(RoadNameInput{name, std::move(links)});
  const uint32_t linkCount = static_cast<uint32_t>(2 * edges_.size());
  // A road name table holds at least one name; without named roads it holds one that no link uses.
  const size_t roadNameCount = roads.size();
  if (roads.empty()) roads.push_back(RoadNameInput{"-", {}});
  if (!WriteRoadNameFiles(stageDir.c_str(), roads, linkCount, nameOptions, &error)) writeFailed(error);

  auto systemReason = [] { return std::string(": ") + std::strerror(errno ? errno : EIO); };
  errno = 0;
  if (WriteBoundFile((stage / "bound.ra").string().c_str(), segments_.data(), segments_.size()) != 0)
    Refuse(dir, "cannot write " + (std::filesystem::path(dir) / "bound.ra").string() + systemReason());
  errno = 0;
  if (WriteMapColours((stage / "colors.dat").string().c_str(), s_.mapColours) != 0)
    Refuse(dir, "cannot write " + (std::filesystem::path(dir) / "colors.dat").string() + systemReason());

  WriteSidecar(stage, dir);

  errno = 0;
  if (!palette.empty() && WriteUiPalette(palette.c_str(), s_.palette, s_.paletteMono) != 0)
    Refuse(palette, "cannot be written" + systemReason());
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(stage)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::filesystem::rename(file, std::filesystem::path(dir) / file.filename(), ec);
    if (ec) Refuse(dir, "cannot move " + file.filename().string() + " into place: " + ec.message());
  }
  cleanup.done = true;

  summary->nodes = static_cast<uint32_t>(nodes_.size());
  summary->links = linkCount;
  summary->places = static_cast<uint32_t>(in_.places.size());
  summary->roads = static_cast<uint32_t>(in_.roads.size());
  summary->roadNames = static_cast<uint32_t>(roadNameCount);
  summary->connectors = connectors_;
  summary->splitLinks = splitLinks_;
  summary->boundarySegments = static_cast<uint32_t>(segments_.size());
  if (!nodes_.empty()) {
    int32_t minX = GRID_MAX, minY = GRID_MAX, maxX = 0, maxY = 0;
    for (const Node& n : nodes_) {
      minX = std::min(minX, n.g.x);
      minY = std::min(minY, n.g.y);
      maxX = std::max(maxX, n.g.x);
      maxY = std::max(maxY, n.g.y);
    }
    summary->minX = static_cast<uint16_t>(minX);
    summary->minY = static_cast<uint16_t>(minY);
    summary->maxX = static_cast<uint16_t>(maxX);
    summary->maxY = static_cast<uint16_t>(maxY);
    summary->widthKm = (maxX - minX) / s_.projection.unitsPerKm;
    summary->heightKm = (maxY - minY) / s_.projection.unitsPerKm;
  }
}

}  // namespace

bool Utf8ToLatin1(const std::string& utf8, std::string* latin1, std::string* reason) {
  std::vector<uint32_t> cps;
  if (!DecodeUtf8(utf8, &cps)) {
    if (reason) *reason = "is not valid UTF-8";
    return false;
  }
  std::string out;
  for (uint32_t cp : cps) {
    if (const char letter = TransliteratedLetter(cp)) {
      out += letter;
      continue;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      if (reason) *reason = "holds a control character";
      return false;
    }
    if (cp > 0xFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      if (reason) *reason = std::string("holds ") + hex + ", which ISO 8859-1 cannot write";
      return false;
    }
    out += static_cast<char>(cp);
  }
  *latin1 = std::move(out);
  return true;
}

int RunMapCompiler(const MapCompilerOptions& options, MapCompilerSummary* summary, std::string* error) {
  try {
    if (options.outputDir.empty()) Refuse("", "no output directory");
    Settings settings = ReadSettings(options.settings);
    Input input;
    std::vector<std::string> osmFiles;
    for (const std::string& path : options.inputs) {
      if (tarvik::IsOsmFileName(path))
        osmFiles.push_back(path);
      else
        ReadGeoJson(path, &input);
    }
    std::string report;
    if (!osmFiles.empty()) {
#ifdef TARVIK_WITH_OSM
      std::string why;
      if (!tarvik::ImportOsm(osmFiles, options.settings, options.budgetNodes, &input, &report, &why)) Refuse("", why);
#else
      Refuse(osmFiles[0], "OpenStreetMap input needs libosmium, which this build of the compiler lacks");
#endif
    }
    std::string sources;
    for (const std::string& path : options.inputs) sources += (sources.empty() ? "" : ", ") + path;
    Compiler compiler(std::move(settings), std::move(input), std::move(sources));
    compiler.Build();
    MapCompilerSummary result;
    compiler.Write(options.outputDir, options.paletteFile, &result);
    result.report = report;
    if (summary) *summary = result;
    return 0;
  } catch (const Refusal& r) {
    if (error) *error = r.text;
  } catch (const std::exception& e) {
    if (error) *error = std::string("internal failure: ") + e.what();
  }
  return -1;
}

std::string FormatSummary(const MapCompilerSummary& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "nodes %u, links %u, places %u (%u joined by connectors), roads %u (%u names), "
                "boundary segments %u; extent x %u..%u, y %u..%u (%.1f km by %.1f km)",
                s.nodes, s.links, s.places, s.connectors, s.roads, s.roadNames, s.boundarySegments, s.minX, s.maxX,
                s.minY, s.maxY, s.widthKm, s.heightKm);
  return text;
}
