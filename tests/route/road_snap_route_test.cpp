// Positions snap onto roads: a route from a point on a long road starts there, with its part of the
// road in the totals; a position far from every road is refused with the distance.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/route/tool_run.h"

namespace tarvik::test {
namespace {

using json = nlohmann::json;

// A data set of one straight road of 20 km east from West (30.0 E, 40.0 N) to East, with a road of
// 5 km north from East to North.
class SnapRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    const double kmPerDegLon = 6371.0 * M_PI / 180 * std::cos(40.0 * M_PI / 180);
    eastLon = 30.0 + 20.0 / kmPerDegLon;
    northLat = 40.0 + 5.0 / (6371.0 * M_PI / 180);
    char text[1024];
    std::snprintf(text, sizeof text, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"West"},"geometry":{"type":"Point","coordinates":[30.0,40.0]}},
{"type":"Feature","properties":{"name":"East"},"geometry":{"type":"Point","coordinates":[%.7f,40.0]}},
{"type":"Feature","properties":{"name":"North"},"geometry":{"type":"Point","coordinates":[%.7f,%.7f]}},
{"type":"Feature","properties":{"class":2},"geometry":{"type":"LineString","coordinates":[[30.0,40.0],[%.7f,40.0]]}},
{"type":"Feature","properties":{"class":5},"geometry":{"type":"LineString","coordinates":[[%.7f,40.0],[%.7f,%.7f]]}}]})",
                  eastLon, eastLon, northLat, eastLon, eastLon, eastLon, northLat);
    std::ofstream(dir.str() + "/roads.geojson") << text;
    data = dir.str() + "/data";
    ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", data, dir.str() + "/roads.geojson"}).status, 0);
  }
  json Route(const std::vector<std::string>& places, int status = 0, std::string* err = nullptr) {
    std::vector<std::string> args = {"--format=json", "--type=distance", data};
    args.insert(args.end(), places.begin(), places.end());
    const ProgramRun run = RunProgram("tarvik-route", args);
    EXPECT_EQ(run.status, status) << run.err;
    if (err) *err = run.err;
    return status == 0 ? json::parse(run.out) : json();
  }
  static std::string At(double lat, double lon) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", lat, lon);
    return text;
  }

  const ScratchDir dir{"tarvik-snap"};
  std::string data;
  double eastLon = 0, northLat = 0;
};

TEST_F(SnapRoute, APointHalfwayAlongARoadRoutesFromThere) {
  const double midLon = (30.0 + eastLon) / 2;
  struct Case {
    std::vector<std::string> places;
    double km;
  };
  const std::vector<Case> cases = {
      {{At(40.001, midLon), "East"}, 10.0},                         // 111 m north of the middle, to East
      {{At(40.0, midLon), "West"}, 10.0},                           // the other way along the two-way road
      {{At(40.0, midLon), "North"}, 15.0},                          // through East and up its side road
      {{At(40.0, midLon), At(40.0, (midLon + eastLon) / 2)}, 5.0},  // two points on one road
      {{At(40.0, 30.0 + (eastLon - 30.0) / 4), At(40.0, midLon)}, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.places[0] + " " + c.places[1]);
    const json j = Route(c.places);
    ASSERT_TRUE(j.contains("routes"));
    EXPECT_NEAR(j["routes"][0]["distance_km"].get<double>(), c.km, 0.1);
    // The line begins at the point on the road.
    ASSERT_TRUE(j["from"].contains("snap"));
    const json& line = j["routes"][0]["geometry"]["coordinates"];
    EXPECT_NEAR(line.front()[0].get<double>(), j["from"]["snap"]["lon"].get<double>(), 1e-5);
    EXPECT_NEAR(line.front()[1].get<double>(), 40.0, 1e-5);
  }
  EXPECT_NEAR(Route({At(40.001, midLon), "East"})["from"]["snap"]["distance_m"].get<double>(), 111.2, 0.5);
}

TEST_F(SnapRoute, FarPositionsAreRefusedWithTheDistance) {
  struct Case {
    std::string position;
    std::vector<std::string> options;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {At(40.2, 30.1), {}, 1, "km from the nearest road"},        // 22 km north: beyond 5 km
      {At(40.2, 30.1), {"--snap-limit=30"}, 0, ""},               // within a larger limit
      {At(40.02, 30.1), {"--snap-limit=1"}, 1, "within 1.0 km"},  // 2.2 km off, limit 1 km
      {At(30.1, 40.0), {}, 1, "latitude comes first"},            // longitude first
      {At(0, 0), {}, 1, "km from the nearest road"},
      {At(40.0, 30.1), {"--snap-limit=0"}, 2, "--snap-limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    std::vector<std::string> args = c.options;
    args.push_back(data);
    args.push_back(c.position);
    args.push_back("East");
    const ProgramRun run = RunProgram("tarvik-route", args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.status == 1) {
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
}  // namespace tarvik::test
