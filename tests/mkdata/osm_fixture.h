// OpenStreetMap fixtures of the map compiler tests: OSM XML written at grid positions of the
// fixtures' projection, and the real OSM files that Debian packages ship.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mkdata_fixture.h"

using namespace tarvik;

namespace mkdata_test {

// The real OSM extracts of Debian packages (scripts/deps.sh osm).
inline const char* const WEST_OAKLAND =
    "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/West-Oakland.osm.bz2";
inline const char* const KARLSRUHE = "/usr/share/doc/osmium-tool/examples/extract-example-config/karlsruhe.osm.bz2";

inline double LonOf(double x) { return ORIGIN_LON + (x - ORIGIN_GRID) / (KmPerDegLon() * UNITS_PER_KM); }
inline double LatOf(double y) { return ORIGIN_LAT + (y - ORIGIN_GRID) / (KmPerDegLat() * UNITS_PER_KM); }

using OsmTags = std::vector<std::pair<std::string, std::string>>;

// An OSM XML document built object by object; nodes are placed on the fixtures' grid.
class OsmXml {
 public:
  OsmXml& Node(long id, double x, double y, const OsmTags& tags = {}) {
    char head[160];
    std::snprintf(head, sizeof head, "  <node id=\"%ld\" version=\"1\" lat=\"%.9f\" lon=\"%.9f\"", id, LatOf(y),
                  LonOf(x));
    nodes_ += head + Tags(tags, "node");
    return *this;
  }
  OsmXml& Way(long id, const std::vector<long>& refs, const OsmTags& tags = {}) {
    ways_ += "  <way id=\"" + std::to_string(id) + "\" version=\"1\">\n";
    for (long r : refs) ways_ += "    <nd ref=\"" + std::to_string(r) + "\"/>\n";
    for (const auto& [k, v] : tags) ways_ += "    <tag k=\"" + k + "\" v=\"" + v + "\"/>\n";
    ways_ += "  </way>\n";
    return *this;
  }
  // Members: "w12" or "r3", each with the role "outer".
  OsmXml& Relation(long id, const std::vector<std::string>& members, const OsmTags& tags = {}) {
    relations_ += "  <relation id=\"" + std::to_string(id) + "\" version=\"1\">\n";
    for (const std::string& m : members)
      relations_ += std::string("    <member type=\"") +
                    (m[0] == 'w'   ? "way"
                     : m[0] == 'n' ? "node"
                                   : "relation") +
                    "\" ref=\"" + m.substr(1) + "\" role=\"outer\"/>\n";
    for (const auto& [k, v] : tags) relations_ += "    <tag k=\"" + k + "\" v=\"" + v + "\"/>\n";
    relations_ += "  </relation>\n";
    return *this;
  }
  std::string Text() const {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"test\">\n" + nodes_ + ways_ +
           relations_ + "</osm>\n";
  }

 private:
  static std::string Tags(const OsmTags& tags, const char* element) {
    if (tags.empty()) return "/>\n";
    std::string s = ">\n";
    for (const auto& [k, v] : tags) s += "    <tag k=\"" + k + "\" v=\"" + v + "\"/>\n";
    return s + "  </" + element + ">\n";
  }
  std::string nodes_, ways_, relations_;
};

class OsmCompilerTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    WriteSettings("");
  }
  // The fixtures' projection with the given members of the "osm" settings object.
  void WriteSettings(const std::string& osm) {
    WriteText(
        "settings.json",
        R"({"projection":{"originLon":30,"originLat":40,"meanLat":40,"unitsPerKm":10,"originX":1000,"originY":1000},)"
        R"("attachDistanceKm":0.5,"osm":{"brands":["Orvel"])" +
            (osm.empty() ? std::string() : "," + osm) + "}}");
  }
  // Compiles the files; returns the compiler's result and keeps its report and error.
  int CompileFiles(const std::vector<std::string>& inputs, uint32_t budget = 65535,
                   MapProfile profile = MapProfile::Country) {
    MapCompilerOptions options;
    options.inputs = inputs;
    options.settings = (root_ / "settings.json").string();
    options.outputDir = out_;
    options.budgetNodes = budget;
    options.profile = profile;
    error_.clear();
    const std::optional<MapCompilerSummary> summary = RunMapCompiler(options, &error_);
    summary_ = summary.value_or(MapCompilerSummary());
    return summary ? 0 : -1;
  }
  int CompileOsm(const OsmXml& xml, uint32_t budget = 65535) {
    return CompileFiles({WriteText("input.osm", xml.Text())}, budget);
  }
  bool OutputEmpty() const { return !std::filesystem::exists(out_) || std::filesystem::is_empty(out_); }

  std::string error_;
};

}  // namespace mkdata_test
