#include "tools/mkdata/compiler_settings.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "network/road_network.h"
#include "tools/mkdata/compiler_refusal.h"
#include "tools/writers/network_writer.h"

namespace tarvik {

using nlohmann::json;

namespace {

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

}  // namespace

CompilerSettings ReadSettings(const std::string& path) {
  CompilerSettings s;
  std::copy(STANDARD_MAP_COLOURS, STANDARD_MAP_COLOURS + MAP_COLOUR_BYTES, s.mapColours);
  std::copy(STANDARD_UI_PALETTE, STANDARD_UI_PALETTE + UI_PALETTE_BYTES, s.palette);
  std::copy(STANDARD_UI_PALETTE_MONO, STANDARD_UI_PALETTE_MONO + UI_PALETTE_BYTES, s.paletteMono);
  s.params.costPerMinute = 10;
  s.params.costPerKm = 5;
  s.params.routeType = RouteType::ByTime;
  if (path.empty()) return s;
  // A directory opens as a file but cannot be read as one.
  if (std::error_code e; std::filesystem::is_directory(path, e)) Refuse(path, "is a directory, not a settings file");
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
  if (j.contains("attachDistanceKm")) {
    s.attachKm = NumberAt(j, "attachDistanceKm", path, 0, 1000);
    s.hasAttach = true;
  }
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

}  // namespace tarvik
