#include "tools/mkdata/geojson_reader.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "tools/mkdata/compiler_refusal.h"
#include "tools/mkdata/map_compiler.h"

namespace tarvik {

using nlohmann::json;

namespace {

std::string Latin1Of(const std::string& utf8, const std::string& where, const char* what) {
  std::string reason;
  std::optional<std::string> latin1 = Utf8ToLatin1(utf8, &reason);
  if (!latin1) Refuse(where, std::string(what) + " " + Quoted(utf8) + ": " + reason);
  return *latin1;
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

}  // namespace

void ReadGeoJson(const std::string& path, Input* in) {
  // A directory opens as a file but cannot be read as one.
  if (std::error_code e; std::filesystem::is_directory(path, e)) Refuse(path, "is a directory, not a GeoJSON file");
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

}  // namespace tarvik
