// Real OpenStreetMap extracts that Debian ships, built with the city profile alone: every kept
// place reaches every other, and every route line lies on the extract's own ways (within 2 m,
// sampled every 5 m). The ways are read by osmium-tool, not by the map compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

using json = nlohmann::json;

constexpr double DEG = M_PI / 180;

struct Extract {
  const char* name;
  const char* path;
};

const Extract EXTRACTS[] = {
    {"West Oakland", "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/West-Oakland.osm.bz2"},
    {"osmnx sample",
     "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/planet_10.068,48.135_10.071,48.137.osm"},
    {"spreewaldring", "/usr/share/sumo/tools/game/racing/spreewaldring.osm"},
};

// Segments in a plane of metres about a latitude.
struct Plane {
  double lat0 = 0;
  void Of(double lon, double lat, double* x, double* y) const {
    *x = lon * DEG * 6371000 * std::cos(lat0 * DEG);
    *y = lat * DEG * 6371000;
  }
};

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

TEST(OsmExtractRoutes, PlacesReachEachOtherAndLinesLieOnTheWays) {
  for (const Extract& e : EXTRACTS) {
    SCOPED_TRACE(e.name);
    if (!std::filesystem::exists(e.path) || !std::filesystem::exists("/usr/bin/osmium")) {
      std::printf("skipped %s: %s or osmium missing (scripts/deps.sh osm)\n", e.name, e.path);
      continue;
    }
    const ScratchDir dir("tarvik-extract");
    const std::string data = dir.str() + "/data", ways = dir.str() + "/ways.geojson";
    const ProgramRun built = RunProgram("tarvik-mkdata", {"--profile=city", "--out", data, e.path});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("profile: city"), std::string::npos) << built.out;
    ASSERT_EQ(RunProgram("/usr/bin/osmium",
                         {"export", e.path, "-f", "geojson", "--geometry-types=linestring", "-O", "-o", ways})
                  .status,
              0);
    // The places, and every pair of them routed.
    const json sidecar = json::parse(ReadWhole(data + "/dataset.json"));
    std::vector<std::string> places;
    for (auto it = sidecar["places"].begin(); it != sidecar["places"].end(); ++it) places.push_back(it.key());
    ASSERT_GE(places.size(), 1u);
    if (places.size() >= 2) {
      std::vector<std::string> args = {"--matrix", "--format=json", data};
      args.insert(args.end(), places.begin(), places.end());
      const ProgramRun matrix = RunProgram("tarvik-route", args);
      ASSERT_EQ(matrix.status, 0) << matrix.err;
      const json cells = json::parse(matrix.out)["distance_km"];
      for (size_t a = 0; a < places.size(); ++a)
        for (size_t b = 0; b < places.size(); ++b)
          EXPECT_FALSE(cells[a][b].is_null()) << places[a] << " -> " << places[b];
    }

    // The ways' segments in a plane about the extract.
    const json features = json::parse(ReadWhole(ways))["features"];
    Plane plane;
    plane.lat0 = features[0]["geometry"]["coordinates"][0][1].get<double>();
    std::vector<std::array<double, 4>> segments;
    for (const json& f : features) {
      if (!f["properties"].contains("highway")) continue;
      const json& c = f["geometry"]["coordinates"];
      for (size_t i = 1; i < c.size(); ++i) {
        std::array<double, 4> s;
        plane.Of(c[i - 1][0], c[i - 1][1], &s[0], &s[1]);
        plane.Of(c[i][0], c[i][1], &s[2], &s[3]);
        segments.push_back(s);
      }
    }
    ASSERT_FALSE(segments.empty());
    // Routes between places and between positions on the roads (the ends of the ways).
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t a = 0; a < places.size() && pairs.size() < 12; ++a)
      for (size_t b = 0; b < places.size() && pairs.size() < 12; ++b)
        if (a != b) pairs.push_back({places[a], places[b]});
    const json& first = features[0]["geometry"]["coordinates"];
    const json& last = features[features.size() / 2]["geometry"]["coordinates"];
    char p[64], q[64];
    std::snprintf(p, sizeof p, "%.7f,%.7f", first[first.size() / 2][1].get<double>(),
                  first[first.size() / 2][0].get<double>());
    std::snprintf(q, sizeof q, "%.7f,%.7f", last[0][1].get<double>(), last[0][0].get<double>());
    pairs.push_back({p, q});
    for (const auto& [from, to] : pairs) {
      const ProgramRun run = RunProgram("tarvik-route", {"--format=geojson", data, from, to});
      if (run.status != 0 && from == p) continue;  // a position on a way the profile leaves out
      ASSERT_EQ(run.status, 0) << from << " -> " << to << ": " << run.err;
      const json line = json::parse(run.out)["features"][0]["geometry"]["coordinates"];
      double worst = 0;
      for (size_t i = 1; i < line.size(); ++i) {
        double ax, ay, bx, by;
        plane.Of(line[i - 1][0], line[i - 1][1], &ax, &ay);
        plane.Of(line[i][0], line[i][1], &bx, &by);
        const double length = std::hypot(bx - ax, by - ay);
        for (double m = 0; m <= length; m += 5) {
          const double t = length > 0 ? m / length : 0, x = ax + t * (bx - ax), y = ay + t * (by - ay);
          double nearest = 1e18;
          for (const auto& s : segments) nearest = std::min(nearest, SegmentDistance(x, y, s[0], s[1], s[2], s[3]));
          worst = std::max(worst, nearest);
        }
      }
      EXPECT_LE(worst, 2.0) << from << " -> " << to;
    }
  }
}

// Beside Routino on the same files: bench/osm/extract_compare.py routes 200 random pairs of points
// on the roads both tools keep with tarvik-route and routino-router, both by distance, and exits 1
// when fewer than 90 % of an extract's pairs agree within Tarvik's 0.1 km rounding (its figures,
// both samples, with the pairs that differ, are in the output).
TEST(OsmExtractRoutes, AgreeWithRoutinoWithinTheRounding) {
  std::vector<std::string> args;
  const char* src = std::getenv("TARVIK_SRC");
  const char* bin = std::getenv("TARVIK_BIN");
  ASSERT_TRUE(src && bin);
  args.push_back(std::string(src) + "/bench/osm/extract_compare.py");
  args.push_back("--build=" + std::filesystem::path(bin).parent_path().string());
  args.push_back("--show=1");
  for (const char* tool : {"/usr/bin/python3", "/usr/bin/routino-router", "/usr/bin/planetsplitter", "/usr/bin/osmium"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " missing (scripts/deps.sh osm)";
  for (const Extract& e : EXTRACTS) {
    if (!std::filesystem::exists(e.path)) GTEST_SKIP() << e.path << " missing (scripts/deps.sh osm)";
    args.push_back(e.path);
  }
  const ProgramRun run = RunProgram("/usr/bin/python3", args);
  EXPECT_EQ(0, run.status) << run.out << run.err;
  std::printf("%s", run.out.c_str());
}

}  // namespace
}  // namespace tarvik::test
