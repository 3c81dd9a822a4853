// Helpers of the map compiler tests: a scratch folder, GeoJSON written at grid positions of a
// fixed projection, the compiler run, and the compiled data directory loaded through the
// program's own loaders into the fixture's workspace.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "tools/mkdata/map_compiler.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace mkdata_test {

// The fixtures' projection: 10 grid units a kilometre about 40 N, 30 E at grid (1000, 1000).
constexpr double ORIGIN_LON = 30.0, ORIGIN_LAT = 40.0, UNITS_PER_KM = 10.0, ORIGIN_GRID = 1000.0;
inline double KmPerDegLat() { return 6371.0 * 3.14159265358979323846 / 180.0; }
inline double KmPerDegLon() { return KmPerDegLat() * std::cos(ORIGIN_LAT * 3.14159265358979323846 / 180.0); }

// "[lon, lat]" of grid point (x, y).
inline std::string At(double x, double y) {
  char text[96];
  std::snprintf(text, sizeof text, "[%.9f, %.9f]", ORIGIN_LON + (x - ORIGIN_GRID) / (KmPerDegLon() * UNITS_PER_KM),
                ORIGIN_LAT + (y - ORIGIN_GRID) / (KmPerDegLat() * UNITS_PER_KM));
  return text;
}

inline std::string Line(const std::vector<std::pair<double, double>>& points) {
  std::string s = "[";
  for (size_t i = 0; i < points.size(); ++i) s += (i ? ", " : "") + At(points[i].first, points[i].second);
  return s + "]";
}

inline std::string Road(const std::vector<std::pair<double, double>>& points, const std::string& props) {
  return R"({"type":"Feature","properties":{)" + props + R"(},"geometry":{"type":"LineString","coordinates":)" +
         Line(points) + "}}";
}

inline std::string Place(double x, double y, const std::string& props) {
  return R"({"type":"Feature","properties":{)" + props + R"(},"geometry":{"type":"Point","coordinates":)" + At(x, y) +
         "}}";
}

inline std::string Collection(const std::vector<std::string>& features) {
  std::string s = R"({"type":"FeatureCollection","features":[)";
  for (size_t i = 0; i < features.size(); ++i) s += (i ? ",\n" : "\n") + features[i];
  return s + "\n]}\n";
}

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = std::filesystem::temp_directory_path() / ("tarvik_mkdata_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    out_ = (root_ / "out").string();
    WriteText("settings.json", R"({"projection":{"originLon":30,"originLat":40,"meanLat":40,"unitsPerKm":10,)"
                               R"("originX":1000,"originY":1000},"attachDistanceKm":0.5})");
  }
  void TearDown() override {
    workspace.Drop();
    std::filesystem::remove_all(root_);
  }

  std::string WriteText(const std::string& file, const std::string& text) {
    const std::string path = (root_ / file).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Compiles the features (one input file); returns the compiler's result.
  int Compile(const std::vector<std::string>& features, std::string* error = nullptr) {
    MapCompilerOptions options;
    options.inputs = {WriteText("input.geojson", Collection(features))};
    options.settings = (root_ / "settings.json").string();
    options.outputDir = out_;
    std::string reason;
    const std::optional<MapCompilerSummary> summary = RunMapCompiler(options, &reason);
    if (summary) summary_ = *summary;
    if (error) *error = reason;
    return summary ? 0 : -1;
  }

  // Loads the compiled directory with every part.
  void Load() {
    workspace.Fresh(out_.c_str());
    ASSERT_EQ(0, LoadNetwork(workspace.network(), 31));
  }

  // The node at grid point (x, y), or NONODE.
  NodeIndex NodeAt(uint16_t x, uint16_t y) {
    for (uint32_t n = 0; n < workspace.network().NodeCount(); ++n)
      if (workspace.network().NodeX(static_cast<NodeIndex>(n)) == x &&
          workspace.network().NodeY(static_cast<NodeIndex>(n)) == y)
        return static_cast<NodeIndex>(n);
    return NONODE;
  }
  uint32_t Degree(NodeIndex n) {
    const LinkSpan span = workspace.network().LinkRange(n);
    return span.end - span.first;
  }
  // The link from a to b, or NOROAD.
  LinkIndex LinkBetween(NodeIndex a, NodeIndex b) {
    const LinkSpan span = workspace.network().LinkRange(a);
    for (LinkIndex l = span.first; l < span.end; ++l)
      if (workspace.network().LinkTarget(l) == b) return l;
    return NOROAD;
  }

  std::filesystem::path root_;
  std::string out_;
  TestWorkspace workspace;  // the compiled directory's route data once Load() made it
  MapCompilerSummary summary_;
};

}  // namespace mkdata_test
