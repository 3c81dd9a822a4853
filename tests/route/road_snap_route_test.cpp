// Positions snap onto roads: a route from a point on a long road starts there, with its part of the
// road in the totals; a position far from every road is refused with the distance.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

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

// A route that passes no link whole lists its points (and the node it passes) as its stops, each
// with its piece's distance, adding up to the route's; the listing shows the same rows.
TEST_F(SnapRoute, ARouteWithinOneRoadListsItsPoints) {
  const double quarterLon = 30.0 + (eastLon - 30.0) / 4, midLon = (30.0 + eastLon) / 2;
  const double nearEastLon = eastLon - (eastLon - 30.0) / 20, upLat = 40.0 + (northLat - 40.0) / 5;
  struct Case {
    std::vector<std::string> places;
    std::vector<std::string> kinds;
    std::vector<double> legKm;
  };
  const std::vector<Case> cases = {
      {{At(40.0, quarterLon), At(40.0, midLon)}, {"position", "position"}, {5.0, 0.0}},  // along one link
      {{At(40.0, midLon), At(40.0, quarterLon)}, {"position", "position"}, {5.0, 0.0}},  // the other way
      {{At(40.0, nearEastLon), At(upLat, eastLon)}, {"position", "place", "position"}, {1.0, 1.0, 0.0}},  // by East
      {{"East", At(upLat, eastLon)}, {"place", "position"}, {1.0, 0.0}},  // from a place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.places[0] + " " + c.places[1]);
    const json j = Route(c.places);
    ASSERT_TRUE(j.contains("routes"));
    const json& route = j["routes"][0];
    const json& stops = route["stops"];
    ASSERT_EQ(stops.size(), c.kinds.size()) << stops.dump();
    double sum = 0;
    for (size_t i = 0; i < stops.size(); ++i) {
      EXPECT_EQ(stops[i]["kind"], c.kinds[i]);
      EXPECT_NEAR(stops[i]["leg_km"].get<double>(), c.legKm[i], 0.05);
      EXPECT_NEAR(stops[i]["total_km"].get<double>(), sum, 1e-9);
      sum += stops[i]["leg_km"].get<double>();
    }
    EXPECT_NEAR(sum, route["distance_km"].get<double>(), 1e-9);
    // A point's stop lies where the position snapped, and has no node.
    const json& last = stops.back();
    EXPECT_TRUE(last["node"].is_null());
    EXPECT_NEAR(last["lat"].get<double>(), j["to"]["snap"]["lat"].get<double>(), 1e-5);
    EXPECT_NEAR(last["lon"].get<double>(), j["to"]["snap"]["lon"].get<double>(), 1e-5);
    // The listing: a row with figures a stop, then the totals.
    std::vector<std::string> args = {"--type=distance", data};
    args.insert(args.end(), c.places.begin(), c.places.end());
    const ProgramRun text = RunProgram("tarvik-route", args);
    ASSERT_EQ(text.status, 0) << text.err;
    size_t rows = 0;
    for (size_t at = 0, end; (end = text.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = text.out.substr(at, end - at);
      if (line.find("0:0") != std::string::npos && line.rfind("Toplm", 0) != 0) ++rows;
    }
    EXPECT_EQ(rows, c.kinds.size()) << text.out;
  }
}

// A via point given as a position is passed where it lies on its road, not at a node of that road:
// the route goes there and on (turning there where it must), and the via point is a stop of its own.
TEST_F(SnapRoute, AViaPositionIsPassedOnItsRoad) {
  const double quarterLon = 30.0 + (eastLon - 30.0) / 4, midLon = (30.0 + eastLon) / 2;
  const double threeQuartersLon = 30.0 + 3 * (eastLon - 30.0) / 4, upLat = 40.0 + (northLat - 40.0) / 5;
  struct Case {
    std::vector<std::string> places;
    double km;
    size_t viaStop;  // the index of the via point's stop
  };
  const std::vector<Case> cases = {
      {{"West", At(upLat, eastLon), "East"}, 22.0, 2},  // 1 km up the side road and back to East
      {{At(40.0, quarterLon), At(40.0, midLon), At(40.0, threeQuartersLon)}, 10.0, 1},  // all on one link
      {{At(40.0, midLon), At(upLat + 0.001, eastLon), "West"}, 32.2, 1},  // 10 km to East, 1.1 up and back, 20 on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.places[0] + " " + c.places[1] + " " + c.places[2]);
    const json j = Route(c.places);
    ASSERT_TRUE(j.contains("routes"));
    const json& route = j["routes"][0];
    EXPECT_NEAR(route["distance_km"].get<double>(), c.km, 0.15);
    ASSERT_EQ(route["legs"].size(), 2u);
    ASSERT_EQ(j["vias"].size(), 1u);
    ASSERT_TRUE(j["vias"][0].contains("snap"));
    const json& stops = route["stops"];
    ASSERT_GT(stops.size(), c.viaStop) << stops.dump();
    const json& via = stops[c.viaStop];
    EXPECT_EQ(via["kind"], "via") << stops.dump();
    EXPECT_TRUE(via["node"].is_null());
    EXPECT_NEAR(via["lat"].get<double>(), j["vias"][0]["snap"]["lat"].get<double>(), 1e-5);
    EXPECT_NEAR(via["lon"].get<double>(), j["vias"][0]["snap"]["lon"].get<double>(), 1e-5);
    EXPECT_EQ(via["leg"], 1);
    // The line passes the via point.
    bool passes = false;
    for (const json& p : route["geometry"]["coordinates"])
      passes = passes || (std::abs(p[0].get<double>() - via["lon"].get<double>()) < 1e-5 &&
                          std::abs(p[1].get<double>() - via["lat"].get<double>()) < 1e-5);
    EXPECT_TRUE(passes);
  }
}

// A position given where a place lies (as the tool prints the place's position) is that place: the
// route starts or ends at its node and is named by it, as the route by the names is, whichever road
// of the node the position snapped onto and whichever way the route leaves it.
TEST_F(SnapRoute, APositionAtAPlacesNodeIsThatPlace) {
  const std::vector<std::string> names = {"West", "East", "North"};
  std::vector<std::string> at;
  for (const std::string& name : names) {
    const json place = Route({name, name})["from"];
    at.push_back(At(place["lat"].get<double>(), place["lon"].get<double>()));
  }
  for (size_t a = 0; a < names.size(); ++a) {
    for (size_t b = 0; b < names.size(); ++b) {
      for (const bool fromPosition : {true, false}) {
        const std::vector<std::string> places = {fromPosition ? at[a] : names[a], fromPosition ? names[b] : at[b]};
        SCOPED_TRACE(places[0] + " " + places[1]);
        const json byName = Route({names[a], names[b]});
        const json j = Route(places);
        ASSERT_TRUE(j.contains("routes"));
        EXPECT_EQ(j["from"]["name"], names[a]);
        EXPECT_EQ(j["to"]["name"], names[b]);
        EXPECT_TRUE(j[fromPosition ? "from" : "to"].contains("snap"));
        EXPECT_EQ(j["routes"][0]["distance_km"], byName["routes"][0]["distance_km"]);
        const json& stops = j["routes"][0]["stops"];
        ASSERT_EQ(stops.size(), byName["routes"][0]["stops"].size()) << stops.dump();
        for (size_t i = 0; i < stops.size(); ++i) {
          EXPECT_EQ(stops[i]["name"], byName["routes"][0]["stops"][i]["name"]) << i;
          EXPECT_EQ(stops[i]["kind"], "place") << i;
          EXPECT_EQ(stops[i]["total_km"], byName["routes"][0]["stops"][i]["total_km"]) << i;
        }
      }
    }
  }
}

// The matrix counts from the points the positions snapped onto, as the route between the two does
// (its search minutes and 0.1 km as the link list gives them, the pieces of road included): two
// points on one road, points on two roads, a place by name and a position at a place's node. A
// place to itself is 0.
TEST_F(SnapRoute, TheMatrixCountsFromThePointsAsTheRouteDoes) {
  const double quarterLon = 30.0 + (eastLon - 30.0) / 4, midLon = (30.0 + eastLon) / 2;
  const double upLat = 40.0 + (northLat - 40.0) / 5;
  const json east = Route({"East", "East"})["from"];
  const std::vector<std::string> places = {
      At(40.0, quarterLon), At(40.001, midLon),
      At(upLat, eastLon),   "West",
      At(40.0, quarterLon), At(east["lat"].get<double>(), east["lon"].get<double>())};
  for (const std::string type : {"--type=distance", "--type=time"}) {
    SCOPED_TRACE(type);
    std::vector<std::string> args = {"--matrix", "--format=json", type, data};
    args.insert(args.end(), places.begin(), places.end());
    const ProgramRun run = RunProgram("tarvik-route", args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json matrix = json::parse(run.out);
    for (size_t i = 0; i < places.size(); ++i) {
      for (size_t j = 0; j < places.size(); ++j) {
        SCOPED_TRACE(places[i] + " " + places[j]);
        if (places[i] == places[j]) {
          EXPECT_EQ(matrix["minutes"][i][j], 0);
          EXPECT_EQ(matrix["distance_km"][i][j], 0.0);
          continue;
        }
        const ProgramRun links = RunProgram("tarvik-route", {"--links", type, data, places[i], places[j]});
        ASSERT_EQ(links.status, 0) << links.err;
        // The last line: the route's minutes and its length in 0.1 km.
        const std::string last = links.out.substr(links.out.rfind('\n', links.out.size() - 2) + 1);
        EXPECT_EQ(matrix["minutes"][i][j].get<int>(), std::stoi(last)) << links.out;
        EXPECT_EQ(std::lround(10 * matrix["distance_km"][i][j].get<double>()),
                  std::stoi(last.substr(last.find(' ') + 1)))
            << links.out;
      }
    }
  }
}

TEST_F(SnapRoute, FarPositionsAreRefusedWithTheDistance) {
  struct Case {
    std::string position;
    std::vector<std::string> options;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {At(40.2, 30.1), {}, 1, "km from the nearest road"},                          // 22 km north: beyond 5 km
      {At(40.2, 30.1), {"--snap-limit=30"}, 0, ""},                                 // within a larger limit
      {At(40.02, 30.1), {"--snap-limit=1"}, 1, "within 1.0 km (--snap-limit=KM)"},  // 2.2 km off, limit 1 km
      {At(30.1, 40.0), {}, 1, "latitude comes first"},                              // longitude first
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

// A road that bends: a position on its line snaps there in every form of the answer, and every form
// counts the same route from it (the listing and the link list snap onto the road's line as the
// drawn forms do, not onto the straight line between its ends, 11 km away from the bend).
TEST(SnapRouteOnALine, EveryFormSnapsOntoTheRoadsLine) {
  const ScratchDir dir{"tarvik-snap-bend"};
  std::ofstream(dir.str() + "/roads.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"West"},"geometry":{"type":"Point","coordinates":[30.0,40.0]}},
{"type":"Feature","properties":{"name":"East"},"geometry":{"type":"Point","coordinates":[30.2,40.0]}},
{"type":"Feature","properties":{"class":2},"geometry":{"type":"LineString","coordinates":[[30.0,40.0],[30.1,40.1],[30.2,40.0]]}}]})";
  const std::string data = dir.str() + "/data";
  ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", data, dir.str() + "/roads.geojson"}).status, 0);
  const std::string bend = "40.1,30.1";
  const ProgramRun drawn = RunProgram("tarvik-route", {"-v", "--format=json", data, bend, "East"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const json j = json::parse(drawn.out);
  EXPECT_NEAR(j["from"]["snap"]["distance_m"].get<double>(), 0, 1);
  const std::string says = "snaps onto the road at 40.10000,30.10000, 0.0 m away";
  EXPECT_NE(drawn.err.find(says), std::string::npos) << drawn.err;
  for (const std::vector<std::string>& form : std::vector<std::vector<std::string>>{
           {}, {"--dos"}, {"--links"}, {"--format=csv"}, {"--format=gpx"}, {"--matrix"}}) {
    std::vector<std::string> args = {"-v"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {data, bend, "East"});
    const ProgramRun run = RunProgram("tarvik-route", args);
    SCOPED_TRACE(form.empty() ? "text" : form[0]);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    if (form == std::vector<std::string>{"--links"}) {
      // The last line: the route's minutes and its length in 0.1 km.
      const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
      EXPECT_EQ(std::stoi(last.substr(last.find(' ') + 1)),
                std::lround(10 * j["routes"][0]["distance_km"].get<double>()))
          << run.out;
    }
  }
}

}  // namespace
}  // namespace tarvik::test
