// The service's protocol code without a server: the OSRM request grammar and its refusals, the
// decoders, the polyline, the steps and the overview.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/server/osrm_answer.h"
#include "tools/server/osrm_query.h"
#include "tools/server/polyline.h"
#include "tools/server/route_steps.h"
#include "tools/server/url_text.h"

using namespace tarvik::server;

namespace {

std::string CodeOf(const std::string& target) {
  OsrmParse p = ParseOsrmTarget(target, QueryLimits{});
  if (const OsrmError* e = std::get_if<OsrmError>(&p)) return e->code;
  return "Ok";
}

OsrmQuery Parsed(const std::string& target) {
  OsrmParse p = ParseOsrmTarget(target, QueryLimits{});
  EXPECT_TRUE(std::holds_alternative<OsrmQuery>(p)) << target << ": " << std::get<OsrmError>(p).message;
  return std::holds_alternative<OsrmQuery>(p) ? std::get<OsrmQuery>(p) : OsrmQuery{};
}

std::string Coordinates(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? ";" : "") + std::string("30.1,40.2");
  return s;
}

}  // namespace

TEST(OsrmQuery, RefusesWithTheApiCodes) {
  const std::string c = "/route/v1/driving/32.8,39.9;28.9,41.0";
  const struct {
    std::string target;
    std::string code;
  } cases[] = {
      {c, "Ok"},
      {c + ".json?overview=false", "Ok"},
      {"/table/v1/car/32.8,39.9;28.9,41.0", "Ok"},
      {"/nearest/v1/driving/32.8,39.9?number=3", "Ok"},
      {"", "InvalidUrl"},
      {"route/v1/driving/1,2;3,4", "InvalidUrl"},
      {"/route/v1/driving", "InvalidUrl"},
      {"/route/v1/driving/", "InvalidUrl"},
      {"/route/v1/driving/1,2;3,4/extra", "InvalidUrl"},
      {"/route/v1/driving/1,2;3", "InvalidUrl"},
      {"/route/v1/driving/1,2;;3,4", "InvalidUrl"},
      {"/route/v1/driving/nan,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/inf,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/0x10,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/1e999,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/%zz,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/1%00,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/ 1,2;3,4", "InvalidUrl"},
      {"/route/v1/driving/polyline(_p~iF~ps|U_ulLnnqC", "InvalidUrl"},
      {"/route/v1/driving/181,2;3,4", "InvalidValue"},
      {"/route/v1/driving/1,-90.5;3,4", "InvalidValue"},
      {"/match/v1/driving/1,2;3,4", "InvalidService"},
      {"/route/v2/driving/1,2;3,4", "InvalidVersion"},
      {"/route/v1/bicycle/1,2;3,4", "InvalidValue"},
      {"/route/v1/driving/1,2", "InvalidOptions"},
      {"/nearest/v1/driving/1,2;3,4", "TooBig"},
      {"/route/v1/driving/" + Coordinates(101), "TooBig"},
      {"/table/v1/driving/" + Coordinates(1001), "TooBig"},
      {c + "?overview=maybe", "InvalidQuery"},
      {c + "?steps=1", "InvalidQuery"},
      {c + "?frobnicate=true", "InvalidQuery"},
      {c + "?sources=0", "InvalidQuery"},  // a table option on a route
      {c + "?alternatives=-1", "InvalidQuery"},
      {c + "?overview=%ZZ", "InvalidQuery"},
      {c + "?=true", "InvalidQuery"},
      {c + "?name=%C3%28", "InvalidQuery"},  // not UTF-8
      {c + "?radiuses=10", "InvalidOptions"},
      {c + "?radiuses=10;-1", "InvalidQuery"},
      {c + "?bearings=10,20;400,10", "InvalidQuery"},
      {c + "?approaches=curb;sideways", "InvalidQuery"},
      {c + "?exclude=toll", "InvalidValue"},
      {c + "?waypoints=1;0", "InvalidValue"},
      {c + "?waypoints=0;2", "InvalidOptions"},
      {"/route/v1/driving/1,2;3,4;5,6?waypoints=0;1", "InvalidValue"},
      {"/table/v1/driving/1,2;3,4?sources=2", "InvalidOptions"},
      {"/table/v1/driving/1,2;3,4?sources=a", "InvalidQuery"},
      {"/table/v1/driving/1,2;3,4?annotations=speed", "InvalidQuery"},
      {"/nearest/v1/driving/1,2?number=0", "InvalidQuery"},
      {"/nearest/v1/driving/1,2?number=101", "TooBig"},
  };
  for (const auto& t : cases) EXPECT_EQ(CodeOf(t.target), t.code) << t.target;
}

TEST(OsrmQuery, ReadsTheOptionsClientsSend) {
  const OsrmQuery q = Parsed(
      "/route/v1/driving/32.85,39.91;30.5,40.1;28.94,41.01?overview=full&steps=true&geometries=polyline6"
      "&alternatives=true&annotations=duration,nodes&radiuses=100;unlimited;&exclude=motorway,ferry"
      "&continue_straight=false&hints=;;&waypoints=0;2&generate_hints=false");
  EXPECT_EQ(q.service, OsrmService::Route);
  ASSERT_EQ(q.coordinates.size(), 3u);
  EXPECT_DOUBLE_EQ(q.coordinates[0].lon, 32.85);
  EXPECT_DOUBLE_EQ(q.coordinates[0].lat, 39.91);
  EXPECT_EQ(q.overview, Overview::Full);
  EXPECT_TRUE(q.steps);
  EXPECT_EQ(q.geometries, GeometryEncoding::Polyline6);
  EXPECT_EQ(q.alternatives, 1u);
  EXPECT_TRUE(q.annotateDuration && q.annotateNodes && !q.annotateDistance);
  ASSERT_EQ(q.radiuses.size(), 3u);
  EXPECT_EQ(q.radiuses[0], 100.0);
  EXPECT_FALSE(q.radiuses[1] || q.radiuses[2]);
  EXPECT_EQ(q.exclude, EXCLUDE_MOTORWAY | EXCLUDE_FERRY);
  EXPECT_EQ(q.continueStraight, false);
  EXPECT_EQ(q.waypoints, (std::vector<size_t>{0, 2}));
  EXPECT_EQ(Parsed("/route/v1/driving/1,2;3,4?alternatives=7").alternatives, QueryLimits{}.alternatives);

  const OsrmQuery t = Parsed("/table/v1/car/1,2;3,4;5,6?sources=0;2&destinations=all&annotations=distance");
  EXPECT_EQ(t.sources, (std::vector<size_t>{0, 2}));
  EXPECT_TRUE(t.destinations.empty());
  EXPECT_TRUE(t.tableDistances && !t.tableDurations);

  // Percent-encoded separators and a polyline with the characters a URL must escape.
  const OsrmQuery e = Parsed("/route/v1/driving/32.85%2C39.91%3B28.94%2C41.01");
  EXPECT_EQ(e.coordinates.size(), 2u);
  const OsrmQuery p = Parsed("/route/v1/driving/polyline(" + std::string("_p~iF~ps|U_ulLnnqC_mqNvxq%60%40") + ")");
  ASSERT_EQ(p.coordinates.size(), 3u);
  EXPECT_NEAR(p.coordinates[2].lat, 43.252, 1e-9);
  EXPECT_NEAR(p.coordinates[2].lon, -126.453, 1e-9);
}

TEST(UrlText, DecodesAndRefuses) {
  EXPECT_EQ(PercentDecoded("a%20b%2fc", false), "a b/c");
  EXPECT_EQ(PercentDecoded("a+b", true), "a b");
  EXPECT_EQ(PercentDecoded("a+b", false), "a+b");
  for (const char* bad : {"%", "%2", "%g0", "a%00"}) EXPECT_FALSE(PercentDecoded(bad, true)) << bad;
  EXPECT_FALSE(PercentDecoded(std::string_view("a\0b", 3), true));

  std::string bad;
  auto params = ParseQueryString("q=%C5%9Eanl%C4%B1urfa&&limit=5&flag&", &bad);
  ASSERT_TRUE(params);
  ASSERT_EQ(params->size(), 3u);
  EXPECT_EQ((*params)[0].value,
            "\xC5\x9E"
            "anl\xC4\xB1urfa");
  EXPECT_EQ((*params)[2].key, "flag");
  EXPECT_FALSE(ParseQueryString("a=1&b=%4", &bad));
  EXPECT_EQ(bad, "b=%4");

  const struct {
    const char* text;
    bool utf8;
  } texts[] = {{"Şanlıurfa", true}, {"\xC0\xAF", false},    {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
               {"\xE2\x82", false}, {"\xE2\x82\xAC", true}, {"\xFF", false}};
  for (const auto& t : texts) EXPECT_EQ(IsValidUtf8(t.text), t.utf8) << Printable(t.text);

  EXPECT_EQ(ParseDecimal("-12.5e1"), -125.0);
  for (const char* n : {"", "-", ".", "1.2.3", "1e", "nan", "inf", "0x1p3", " 1", "1 ", "1e400"})
    EXPECT_FALSE(ParseDecimal(n)) << n;
  EXPECT_EQ(ParseUnsigned("65535", 65535), 65535u);
  EXPECT_FALSE(ParseUnsigned("65536", 65535));
  EXPECT_FALSE(ParseUnsigned("99999999999999999999999", UINT64_MAX));
  EXPECT_EQ(Printable("a\x1b[2Jb\n"), "a\\x1b[2Jb\\x0a");
  EXPECT_EQ(Printable(std::string(200, 'x'), 10), std::string(10, 'x') + "...");
}

TEST(Polyline, EncodesGooglesExampleAndReadsItBack) {
  const std::vector<LonLat> points = {{-120.2, 38.5}, {-120.95, 40.7}, {-126.453, 43.252}};
  EXPECT_EQ(EncodePolyline(points, 5), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
  for (int precision : {5, 6}) {
    auto back = DecodePolyline(EncodePolyline(points, precision), precision);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR((*back)[i].lon, points[i].lon, 1e-9);
      EXPECT_NEAR((*back)[i].lat, points[i].lat, 1e-9);
    }
  }
  for (const char* bad : {"", "_p~iF", "_p~iF~ps|", "\x01\x02", "~~~~~~~~~~~~~~~~~~~~"})
    EXPECT_FALSE(DecodePolyline(bad, 5)) << bad;
}

TEST(RouteSteps, ModifiersFromTheBearings) {
  const struct {
    int before, after;
    const char* modifier;
  } cases[] = {{0, 10, "straight"}, {350, 5, "straight"}, {0, 30, "slight right"}, {0, 330, "slight left"},
               {0, 90, "right"},    {90, 0, "left"},      {0, 150, "sharp right"}, {0, 210, "sharp left"},
               {10, 185, "uturn"},  {270, 180, "left"},   {180, 270, "right"}};
  for (const auto& c : cases) EXPECT_EQ(TurnModifier(c.before, c.after), c.modifier) << c.before << "->" << c.after;
  EXPECT_EQ(BearingDegrees({0, 0}, {0, 1}), 0);
  EXPECT_EQ(BearingDegrees({0, 0}, {1, 0}), 90);
  EXPECT_EQ(BearingDegrees({0, 1}, {0, 0}), 180);
  EXPECT_NEAR(HaversineMetres({0, 0}, {0, 1}), 111226, 50);
}

namespace {

PathSegment Segment(LonLat from, LonLat to, const char* name, std::vector<int> junction = {}, bool ferry = false) {
  PathSegment s;
  s.from = from;
  s.to = to;
  s.distance = HaversineMetres(from, to);
  s.duration = s.distance / 25;
  s.name = s.ref = name;
  s.ferry = ferry;
  s.junctionBearings = std::move(junction);
  return s;
}

}  // namespace

TEST(RouteSteps, NewStepsWhereTheRoadChanges) {
  // North on D100, on north at a junction, east onto D750 (a right turn), a ferry, then arrive.
  PathLeg leg;
  leg.segments = {Segment({30, 40}, {30, 40.1}, "D100"), Segment({30, 40.1}, {30, 40.2}, "D100", {0, 180, 90}),
                  Segment({30, 40.2}, {30.1, 40.2}, "D750", {0, 90, 180}),
                  Segment({30.1, 40.2}, {30.2, 40.2}, "", {}, true)};
  leg.start = leg.segments.front().from;
  leg.end = leg.segments.back().to;
  const std::vector<RouteStep> steps = BuildSteps(leg);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].type, "depart");
  EXPECT_EQ(steps[0].bearingAfter, 0);
  EXPECT_EQ(steps[0].name, "D100");
  EXPECT_EQ(steps[0].geometry.size(), 3u);  // both D100 segments in one step
  EXPECT_NEAR(steps[0].distance, leg.segments[0].distance + leg.segments[1].distance, 1e-6);
  EXPECT_EQ(steps[1].type, "turn");
  EXPECT_EQ(steps[1].modifier, "right");
  EXPECT_EQ(steps[1].bearingBefore, 0);
  EXPECT_EQ(steps[1].bearingAfter, 90);
  EXPECT_EQ(steps[1].bearings, (std::vector<int>{0, 90, 180}));
  EXPECT_EQ(steps[1].in, 2);  // arrived from the south
  EXPECT_EQ(steps[1].out, 1);
  EXPECT_EQ(steps[2].type, "notification");
  EXPECT_TRUE(steps[2].ferry);
  EXPECT_EQ(steps[3].type, "arrive");
  EXPECT_NEAR(steps[3].location.lon, 30.2, 1e-12);
  EXPECT_EQ(steps[3].distance, 0);
  EXPECT_EQ(LegSummary(leg), "D100, D750");

  // A leg from a place to itself: depart and arrive at the one point.
  PathLeg still;
  still.start = still.end = {30, 40};
  const std::vector<RouteStep> none = BuildSteps(still);
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].type, "depart");
  EXPECT_EQ(none[1].type, "arrive");
}

TEST(OsrmAnswer, RouteJsonHasTheFieldsClientsRead) {
  PathLeg leg;
  leg.segments = {Segment({30, 40}, {30, 40.1}, "D100"), Segment({30, 40.1}, {30.1, 40.1}, "D750", {0, 90, 180})};
  leg.start = leg.segments.front().from;
  leg.end = leg.segments.back().to;
  leg.distance = 20000;
  leg.duration = 900;
  RoutePath route{{leg}, 20000, 900};
  OsrmQuery q =
      Parsed("/route/v1/driving/30,40;30.1,40.1?steps=true&annotations=true&geometries=geojson&overview=full");
  const auto j = nlohmann::json::parse(
      RouteAnswer(q, {route}, {Waypoint{{30, 40}, 1.5, "D100", 7}, Waypoint{{30.1, 40.1}, 0, "D750", 9}}));
  EXPECT_EQ(j["code"], "Ok");
  EXPECT_EQ(j["routes"][0]["distance"], 20000);
  EXPECT_EQ(j["routes"][0]["duration"], 900);
  EXPECT_EQ(j["routes"][0]["geometry"]["coordinates"].size(), 3u);
  const auto& l = j["routes"][0]["legs"][0];
  EXPECT_EQ(l["steps"].size(), 3u);
  EXPECT_EQ(l["steps"][1]["maneuver"]["type"], "turn");
  EXPECT_EQ(l["steps"][1]["maneuver"]["modifier"], "right");
  EXPECT_EQ(l["steps"][1]["maneuver"]["location"], nlohmann::json::parse("[30.0,40.1]"));
  EXPECT_EQ(l["annotation"]["nodes"].size(), 3u);
  EXPECT_EQ(l["annotation"]["distance"].size(), 2u);
  EXPECT_EQ(j["waypoints"][0]["name"], "D100");
  EXPECT_EQ(j["waypoints"][0]["location"], nlohmann::json::parse("[30.0,40.0]"));

  q.overview = Overview::None;
  q.geometries = GeometryEncoding::Polyline;
  const auto k = nlohmann::json::parse(RouteAnswer(q, {route}, {}));
  EXPECT_FALSE(k["routes"][0].contains("geometry"));
  EXPECT_TRUE(k["routes"][0]["legs"][0]["steps"][0]["geometry"].is_string());

  EXPECT_EQ(nlohmann::json::parse(OsrmErrorBody({"NoRoute", "bad \xff bytes"}))["code"], "NoRoute");
}

TEST(OsrmAnswer, SimplifiedOverviewDropsPointsNearTheLine) {
  PathLeg leg;
  // A straight line with a 50 m wiggle, then a 5 km corner.
  leg.segments = {Segment({30, 40}, {30.1, 40.0004}, "A"), Segment({30.1, 40.0004}, {30.2, 40}, "A"),
                  Segment({30.2, 40}, {30.2, 40.05}, "A")};
  RoutePath route{{leg}, 0, 0};
  EXPECT_EQ(OverviewPoints(route, Overview::Full).size(), 4u);
  const std::vector<LonLat> simplified = OverviewPoints(route, Overview::Simplified);
  ASSERT_EQ(simplified.size(), 3u);
  EXPECT_NEAR(simplified[1].lon, 30.2, 1e-12);
}
