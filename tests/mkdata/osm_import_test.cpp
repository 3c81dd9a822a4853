// The map compiler's OpenStreetMap input: small hand-written OSM files that each show one rule of
// the import, the real extracts that Debian packages ship, and damaged input.
#ifdef TARVIK_WITH_OSM
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <random>
#include <sstream>
#include <tuple>

#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "osm_fixture.h"
#include "tools/mkdata/osm_reader.h"
#include "tools/mkdata/road_generalisation.h"

using namespace tarvik;

namespace mkdata_test {
namespace {

constexpr double PI = 3.14159265358979323846;

// Converts an OSM file to another format (by the output's name) with libosmium.
void ConvertOsm(const std::string& from, const std::string& to) {
  osmium::io::Reader reader{from};
  osmium::io::Writer writer{to, reader.header(), osmium::io::overwrite::allow};
  while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
  writer.close();
  reader.close();
}

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OsmRoadName, RefFirstWithTheERoadLeadingElseName) {
  struct Case {
    const char* ref;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"D100;E80", "Ankara Yolu", "E80;D100"},  // E road first, split at ";"
      {"O-4; E80", "", "E80;O-4"},              // spaces around the parts go
      {"D750", "x", "D750"},
      {"", "Atat\xC3\xBCrk Bulvar\xC4\xB1", "Atat\xFCrk Bulvari"},  // UTF-8 name to ISO 8859-1
      {"", "", ""},
      {"\xE4\xB8\xAD", "Main", "Main"},  // a ref ISO 8859-1 cannot write gives way to the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(c.expected, tarvik::OsmRoadName(c.ref, c.name));
  }
}

TEST(OsmGeneralisation, DouglasPeuckerKeepsTheEndsAndTheFarPoints) {
  std::vector<tarvik::LonLat> line;
  for (int i = 0; i <= 100; ++i) line.push_back({30.0 + i * 0.001, 40.0 + (i == 50 ? 0.01 : 0.0)});
  const auto kept = tarvik::SimplifyLine(line, 0.05);
  // The ends, the 1.1 km spike and its two neighbours (each 1.1 km off the line to the spike).
  ASSERT_EQ(5u, kept.size());
  EXPECT_DOUBLE_EQ(30.049, kept[1].lon);
  EXPECT_DOUBLE_EQ(40.01, kept[2].lat);
  EXPECT_DOUBLE_EQ(30.051, kept[3].lon);
  EXPECT_EQ(2u, tarvik::SimplifyLine(line, 2.0).size());
}

// The distance in km of p from the segment a-b, in the same local plane as the simplifier's.
double SegmentKm(const tarvik::LonLat& p, const tarvik::LonLat& a, const tarvik::LonLat& b, double kx, double ky) {
  const double bx = (b.lon - a.lon) * kx, by = (b.lat - a.lat) * ky;
  const double qx = (p.lon - a.lon) * kx, qy = (p.lat - a.lat) * ky;
  const double len2 = bx * bx + by * by;
  const double t = len2 > 0 ? std::clamp((qx * bx + qy * by) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(qx - t * bx, qy - t * by);
}

// Long lines, where a span may be split in its middle part: the ends are kept, the kept points are
// a subsequence of the line, and every point left out lies within the tolerance of the kept
// segment that spans it. A zigzag whose every corner is off the tolerance keeps every corner; a
// zigzag within it keeps the ends only.
TEST(OsmGeneralisation, LongLinesStayWithinTheToleranceAndZigzagsKeepTheirCorners) {
  struct Case {
    const char* name;
    std::function<tarvik::LonLat(int)> point;
    int count;
    double toleranceKm;
    int expectedKept;  // 0: not fixed
  };
  std::mt19937 rng(26);
  double walkLon = 30.0, walkLat = 40.0;
  const Case cases[] = {
      // 0.002 degrees apart, 0.0015 degrees (about 0.17 km) off the axis on alternate sides.
      {"zigzag off the tolerance",
       [](int i) {
         return tarvik::LonLat{30.0 + i * 0.002, 40.0 + (i % 2) * 0.0015};
       },
       20001, 0.05, 20001},
      {"zigzag within the tolerance",
       [](int i) {
         return tarvik::LonLat{30.0 + i * 0.002, 40.0 + (i % 2) * 0.0015};
       },
       20001, 0.5, 2},
      {"zigzag with a growing swing",
       [](int i) {
         return tarvik::LonLat{30.0 + i * 0.002, 40.0 + (i % 2) * 0.00001 * i};
       },
       5001, 0.05, 0},
      {"random walk",
       [&](int) {
         walkLon += std::uniform_real_distribution<double>(-0.001, 0.003)(rng);
         walkLat += std::uniform_real_distribution<double>(-0.002, 0.002)(rng);
         return tarvik::LonLat{walkLon, walkLat};
       },
       30000, 0.1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tarvik::LonLat> line;
    for (int i = 0; i < c.count; ++i) line.push_back(c.point(i));
    const std::vector<tarvik::LonLat> kept = tarvik::SimplifyLine(line, c.toleranceKm);
    ASSERT_GE(kept.size(), 2u);
    if (c.expectedKept) {
      EXPECT_EQ(static_cast<size_t>(c.expectedKept), kept.size());
    }
    EXPECT_EQ(line.front().lon, kept.front().lon);
    EXPECT_EQ(line.back().lon, kept.back().lon);
    const double kx = 6371.0 * M_PI / 180 * std::cos(line[0].lat * M_PI / 180), ky = 6371.0 * M_PI / 180;
    size_t k = 0;  // kept[k] is the last kept point at or before line[i]
    double worst = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (k + 1 < kept.size() && line[i].lon == kept[k + 1].lon && line[i].lat == kept[k + 1].lat) {
        ++k;
        continue;
      }
      ASSERT_LT(k + 1, kept.size()) << "point " << i << " lies beyond the last kept point";
      worst = std::max(worst, SegmentKm(line[i], kept[k], kept[k + 1], kx, ky));
    }
    EXPECT_EQ(k + 1, kept.size()) << "the kept points are not a subsequence of the line";
    EXPECT_LE(worst, c.toleranceKm + 1e-9);
  }
}

// Every way from a centre node to an end of its own, one way for each rule of the class table and
// the one-way sense.
TEST_F(OsmCompilerTest, EachWayGetsItsClassAndOnewaySense) {
  struct Case {
    OsmTags tags;
    int roadClass;  // -1: left out
    int forward, backward;
  };
  const std::vector<Case> cases = {
      {{{"highway", "motorway"}}, 8, 1, 0},  // a motorway is one-way as drawn
      {{{"highway", "motorway"}, {"oneway", "no"}}, 8, 1, 1},
      {{{"highway", "motorway_link"}}, 8, 1, 0},
      {{{"highway", "trunk"}}, 1, 1, 1},
      {{{"highway", "primary"}, {"oneway", "yes"}}, 2, 1, 0},
      {{{"highway", "secondary"}, {"oneway", "-1"}}, 3, 0, 1},
      {{{"highway", "tertiary"}, {"oneway", "true"}}, 4, 1, 0},
      {{{"highway", "unclassified"}, {"oneway", "1"}}, 5, 1, 0},
      {{{"highway", "residential"}, {"junction", "roundabout"}}, 5, 1, 0},
      {{{"highway", "track"}, {"surface", "gravel"}}, 14, 1, 1},
      {{{"highway", "primary"}, {"surface", "dirt"}}, 10, 1, 1},
      {{{"route", "ferry"}}, 15, 1, 1},
      {{{"highway", "residential"}, {"access", "no"}, {"motorcar", "yes"}}, 5, 1, 1},
      {{{"highway", "footway"}}, -1, 0, 0},
      {{{"highway", "service"}}, -1, 0, 0},
      {{{"highway", "primary"}, {"access", "no"}}, -1, 0, 0},
      {{{"highway", "secondary"}, {"motor_vehicle", "private"}}, -1, 0, 0},
      {{{"highway", "primary"}, {"area", "yes"}}, -1, 0, 0},
  };
  OsmXml xml;
  xml.Node(1, 2000, 2000, {{"place", "town"}, {"name", "Merkez"}, {"population", "8000"}});
  std::vector<std::pair<uint16_t, uint16_t>> ends;
  for (size_t k = 0; k < cases.size(); ++k) {
    const double a = 2 * PI * static_cast<double>(k) / static_cast<double>(cases.size());
    ends.push_back({static_cast<uint16_t>(std::lround(2000 + 40 * std::cos(a))),
                    static_cast<uint16_t>(std::lround(2000 + 40 * std::sin(a)))});
    xml.Node(100 + static_cast<long>(k), ends.back().first, ends.back().second);
    xml.Way(10 + static_cast<long>(k), {1, 100 + static_cast<long>(k)}, cases[k].tags);
  }
  // A two-way ring through the kept roads' ends: every one-way spoke is on a way back, so the
  // network is strongly connected and keeps them.
  std::vector<long> ring;
  for (size_t k = 0; k < cases.size(); ++k)
    if (cases[k].roadClass >= 0) ring.push_back(100 + static_cast<long>(k));
  ring.push_back(ring.front());
  xml.Way(9, ring, {{"highway", "residential"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  Load();
  const RoadNetwork& net = workspace.network();
  const NodeIndex centre = NodeAt(2000, 2000);
  ASSERT_NE(NONODE, centre);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].tags[0].second + " case " + std::to_string(k));
    const NodeIndex end = NodeAt(ends[k].first, ends[k].second);
    if (cases[k].roadClass < 0) {
      EXPECT_EQ(NONODE, end);
      continue;
    }
    ASSERT_NE(NONODE, end);
    const LinkIndex l = LinkBetween(centre, end);
    ASSERT_NE(NOROAD, l);
    EXPECT_EQ(cases[k].roadClass, net.LinkClass(l));
    EXPECT_EQ(cases[k].forward, net.LinkForward(l) ? 1 : 0);
    EXPECT_EQ(cases[k].backward, net.LinkBackward(l) ? 1 : 0);
    EXPECT_NEAR(40, net.LinkLength(l), 1);  // 4 km
  }
  EXPECT_NE(std::string::npos, summary_.report.find("class  8 motorway")) << summary_.report;
}

// A road drawn over several ways with bends becomes one link as long as the road (the sum of its
// pieces, not the line between its ends); a roundabout with its arms and a dual carriageway's two
// halves become one node and one two-way link.
TEST_F(OsmCompilerTest, ChainsContractAndJunctionsMerge) {
  OsmXml xml;
  // A zigzag road of 41 points from (1000, 3000) to (1400, 3000), 5 grid units (0.5 km) off the
  // line at every other point, drawn as four ways.
  std::vector<long> ids;
  double km = 0;
  for (int i = 0; i <= 40; ++i) {
    const double y = 3000 + (i % 2 ? 5 : 0);
    xml.Node(1000 + i, 1000 + 10 * i, y);
    if (i > 0)
      km += tarvik::GeodesicKm({LonOf(1000 + 10 * (i - 1)), LatOf(3000 + (i % 2 ? 0 : 5))},
                               {LonOf(1000 + 10 * i), LatOf(y)});
  }
  for (int w = 0; w < 4; ++w) {
    std::vector<long> refs;
    for (int i = 10 * w; i <= 10 * w + 10; ++i) refs.push_back(1000 + i);
    xml.Way(100 + w, refs, {{"highway", "secondary"}, {"ref", "D200"}});
  }
  xml.Node(1, 1000, 3000, {{"place", "town"}, {"name", "Bati"}, {"population", "9000"}});
  // A roundabout of radius 50 m at (1200, 3500): eight ring nodes; arms north, east and south,
  // and west a dual carriageway (two one-way halves 40 m apart) to a junction J at (1150, 3500),
  // from which a minor road leads on west.
  std::vector<long> ring;
  for (int k = 0; k < 8; ++k) {
    const double a = 2 * PI * k / 8;
    xml.Node(2000 + k, 1200 + 0.5 * std::cos(a), 3500 + 0.5 * std::sin(a));
    ring.push_back(2000 + k);
  }
  ring.push_back(2000);
  xml.Way(200, ring, {{"highway", "primary"}, {"junction", "roundabout"}});
  xml.Node(2100, 1200, 3550).Node(2101, 1250, 3500).Node(2102, 1200, 3450);
  xml.Way(201, {2002, 2100}, {{"highway", "primary"}});  // north, from the ring node at 90 degrees
  xml.Way(202, {2000, 2101}, {{"highway", "primary"}});  // east
  xml.Way(203, {2006, 2102}, {{"highway", "primary"}});  // south
  xml.Node(2200, 1150, 3500.2).Node(2201, 1150, 3499.8).Node(2202, 1150, 3500);
  xml.Node(2210, 1175, 3500.2).Node(2211, 1175, 3499.8);
  xml.Way(204, {2003, 2210, 2200, 2202}, {{"highway", "trunk"}, {"oneway", "yes"}});  // leaving the ring
  xml.Way(205, {2202, 2201, 2211, 2005}, {{"highway", "trunk"}, {"oneway", "yes"}});  // coming back
  xml.Node(2300, 1100, 3500);
  xml.Way(206, {2202, 2300}, {{"highway", "tertiary"}});
  xml.Way(207, {2101, 1040}, {{"highway", "primary"}});  // the east arm leads on to the road's east end
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  Load();
  const RoadNetwork& net = workspace.network();
  const NodeIndex west = NodeAt(1000, 3000), east = NodeAt(1400, 3000);
  ASSERT_NE(NONODE, west);
  ASSERT_NE(NONODE, east);
  const LinkIndex road = LinkBetween(west, east);
  ASSERT_NE(NOROAD, road);
  EXPECT_NEAR(km * 10, net.LinkLength(road), 1.0);
  EXPECT_GT(net.LinkLength(road), 400 + 10);  // longer than the line between the ends
  EXPECT_STREQ("D200", workspace.names().RoadNameOf(road));

  const NodeIndex roundabout = NodeAt(1200, 3500);
  ASSERT_NE(NONODE, roundabout);
  EXPECT_EQ(4u, Degree(roundabout));
  const NodeIndex junction = NodeAt(1150, 3500);
  ASSERT_NE(NONODE, junction);
  const LinkIndex dual = LinkBetween(roundabout, junction);
  ASSERT_NE(NOROAD, dual);
  EXPECT_TRUE(net.LinkForward(dual));
  EXPECT_TRUE(net.LinkBackward(dual));
  EXPECT_EQ(1, net.LinkClass(dual));
  // The mean of the two halves' geodesic lengths (each about 4.8 km at 42 N).
  auto km2 = [](std::vector<std::pair<double, double>> pts) {
    double sum = 0;
    for (size_t i = 1; i < pts.size(); ++i)
      sum += tarvik::GeodesicKm({LonOf(pts[i - 1].first), LatOf(pts[i - 1].second)},
                                {LonOf(pts[i].first), LatOf(pts[i].second)});
    return sum;
  };
  const double c = 0.5 * std::cos(3 * PI / 4), s = 0.5 * std::sin(3 * PI / 4);
  const double out = km2({{1200 + c, 3500 + s}, {1175, 3500.2}, {1150, 3500.2}, {1150, 3500}});
  const double back = km2({{1150, 3500}, {1150, 3499.8}, {1175, 3499.8}, {1200 + c, 3500 - s}});
  EXPECT_NEAR((out + back) / 2 * 10, net.LinkLength(dual), 1);
  // The two road ends, the north and south arms' ends, the roundabout, J and the end of the minor
  // road (the east arm runs on to the road's east end).
  EXPECT_EQ(7u, summary_.nodes);
}

TEST_F(OsmCompilerTest, DetachedPiecesGoAndLongLinksAreCut) {
  OsmXml xml;
  xml.Node(1, 1000, 1000, {{"place", "city"}, {"name", "Bir"}, {"population", "200000"}});
  xml.Node(2, 1500, 1000).Node(3, 3500, 1000);  // 250 km: three links
  xml.Way(10, {1, 2, 3}, {{"highway", "trunk"}});
  xml.Node(4, 1000, 1200).Node(5, 1050, 1200);  // 20 km north, joined to nothing
  xml.Way(11, {4, 5}, {{"highway", "trunk"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  Load();
  const RoadNetwork& net = workspace.network();
  EXPECT_EQ(NONODE, NodeAt(1000, 1200));
  EXPECT_EQ(NONODE, NodeAt(1050, 1200));
  EXPECT_NE(std::string::npos, summary_.report.find("1 links in pieces not connected")) << summary_.report;
  EXPECT_EQ(4u, net.NodeCount());
  uint32_t total = 0;
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) {
    EXPECT_LE(net.LinkLength(l), 1023);
    total += net.LinkLength(l);
  }
  EXPECT_NEAR(2 * 2500, total, 6);
}

// Ten local roads off a motorway: within the budget all stay; with a budget of ten nodes the
// local roads go (and the report says so), and the motorway becomes one link; a budget that the
// motorway alone exceeds is refused.
TEST_F(OsmCompilerTest, TheBudgetLeavesOutTheLowestClassesFirst) {
  OsmXml xml;
  std::vector<long> motorway;
  for (int i = 0; i <= 11; ++i) {
    xml.Node(1 + i, 1000 + 30 * i, 1000,
             i == 0 ? OsmTags{{"place", "city"}, {"name", "Bas"}, {"population", "150000"}} : OsmTags{});
    motorway.push_back(1 + i);
    if (i == 0 || i == 11) continue;
    xml.Node(100 + i, 1000 + 30 * i, 1020);
    xml.Way(100 + i, {1 + i, 100 + i}, {{"highway", "residential"}});
  }
  xml.Way(1, motorway, {{"highway", "motorway"}, {"oneway", "no"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  EXPECT_EQ(22u, summary_.nodes);
  EXPECT_EQ(std::string::npos, summary_.report.find("left out for the budget"));

  ASSERT_EQ(0, CompileOsm(xml, 10)) << error_;
  EXPECT_EQ(2u, summary_.nodes);
  EXPECT_EQ(2u, summary_.links);
  EXPECT_NE(std::string::npos, summary_.report.find("class 5 (local road) left out")) << summary_.report;
  EXPECT_NE(std::string::npos, summary_.report.find("(left out for the budget)")) << summary_.report;

  std::filesystem::remove_all(out_);
  EXPECT_NE(0, CompileOsm(xml, 1));
  EXPECT_NE(std::string::npos, error_.find("budget is 1")) << error_;
  EXPECT_TRUE(OutputEmpty());
}

// Hamlets that need nodes of their own go before any road class that matters more.
TEST_F(OsmCompilerTest, TheBudgetLeavesOutHamletsBeforeStateRoads) {
  OsmXml xml;
  xml.Node(1, 1000, 1000, {{"place", "city"}, {"name", "Bas"}, {"population", "150000"}});
  xml.Node(2, 1300, 1000).Node(3, 1000, 1300);
  xml.Way(1, {1, 2}, {{"highway", "motorway"}, {"oneway", "no"}});
  xml.Way(2, {1, 3}, {{"highway", "primary"}});
  for (int k = 0; k < 10; ++k)  // 1.5 to 3.4 km from the city's node
    xml.Node(10 + k, 1010 + 2 * k, 1015, {{"place", "hamlet"}, {"name", "Mezra " + std::to_string(k)}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  EXPECT_EQ(13u, summary_.nodes);
  ASSERT_EQ(0, CompileOsm(xml, 5)) << error_;
  EXPECT_EQ(3u, summary_.nodes);
  EXPECT_EQ(1u, summary_.places);
  EXPECT_NE(std::string::npos, summary_.report.find("places of kind hamlet left out")) << summary_.report;
  EXPECT_NE(std::string::npos, summary_.report.find("10 left out for the budget")) << summary_.report;
  EXPECT_EQ(std::string::npos, summary_.report.find("class 2 (state road) left out")) << summary_.report;
}

TEST_F(OsmCompilerTest, PlacesStationsAndProvinces) {
  OsmXml xml;
  std::vector<long> road;
  for (int i = 0; i <= 6; ++i) {
    xml.Node(1 + i, 1000 + 100 * i, 1000);
    road.push_back(1 + i);
  }
  xml.Way(1, road, {{"highway", "tertiary"}});  // class 4, which does not raise its nodes' map level
  // Two provinces: west x 900..1300, east x 1300..1700, drawn as two ways each.
  auto square = [&](long id, double x0, double x1, const char* name) {
    xml.Node(id, x0, 900).Node(id + 1, x1, 900).Node(id + 2, x1, 1100).Node(id + 3, x0, 1100);
    xml.Way(id, {id, id + 1, id + 2}).Way(id + 1, {id + 2, id + 3, id});
    xml.Relation(id, {"w" + std::to_string(id), "w" + std::to_string(id + 1)},
                 {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "4"}, {"name", name}});
  };
  square(500, 900, 1300, "Alfa");
  square(600, 1300, 1700, "Beta");
  xml.Node(20, 1000, 1000,
           {{"place", "city"}, {"name", "B\xC3\xBCy\xC3\xBCk\xC5\x9F\x65hir"}, {"population", "150000"}});
  xml.Node(21, 1100, 1001, {{"place", "village"}, {"name", "K\xC3\xB6y"}, {"population", "300"}});
  xml.Node(22, 1200, 1000, {{"place", "village"}, {"name", "Yenice"}, {"population", "3000"}});
  xml.Node(23, 1400, 1000, {{"place", "village"}, {"name", "Yenice"}, {"population", "3000"}});
  xml.Node(24, 1600, 1000.5, {{"place", "town"}, {"name", "Son"}, {"population", "8000"}});
  xml.Node(25, 1500, 1000, {{"amenity", "fuel"}, {"brand", "Orvel"}, {"name", "Orvel Kuzey"}});
  xml.Node(26, 1590, 1000, {{"amenity", "fuel"}, {"brand", "Orvel"}});
  xml.Node(27, 1300, 1000, {{"amenity", "fuel"}, {"brand", "Other"}, {"name", "Other Fuel"}});
  xml.Node(28, 1000, 2000, {{"place", "hamlet"}, {"name", "Uzak"}});  // 100 km from any road
  // A town drawn as an area 3 km north of the road: its centre is the place, joined to Yenice's node.
  xml.Node(30, 1200, 1020).Node(31, 1220, 1020).Node(32, 1220, 1040).Node(33, 1200, 1040);
  xml.Way(30, {30, 31, 32, 33, 30}, {{"place", "town"}, {"name", "Alan"}, {"population", "25000"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  Load();
  ASSERT_TRUE(LoadNodeLevels(workspace.network()));
  const RoadNetwork& net = workspace.network();
  struct Case {
    const char* name;
    double x, y;  // where its node is
    int level;
  };
  const Case cases[] = {
      {"B\xFCy\xFCksehir", 1000, 1000, 0},  // over 100,000
      {"+K\xF6y", 1100, 1000, 3},           // a small village, on the road's node beside it
      {"Yenice~Alfa", 1200, 1000, 3},
      {"Yenice~Beta", 1400, 1000, 3},
      {"Son", 1600, 1000, 2},
      {"Orvel Kuzey", 1500, 1000, 3},
      {"Orvel Son", 1590, 1000, 3},  // named after the nearest place
      {"Alan", 1210, 1030, 1},       // the area's centre, joined by a connector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodeIndex n = workspace.names().FindPlaceNode(c.name);
    ASSERT_NE(NONODE, n);
    EXPECT_STREQ(c.name, workspace.names().PlaceNameOfNode(n));
    EXPECT_NEAR(c.x, net.NodeX(n), 1);
    EXPECT_NEAR(c.y, net.NodeY(n), 1);
    EXPECT_EQ(c.level, net.NodeLevel(n));
  }
  EXPECT_EQ(8u, summary_.places);
  EXPECT_EQ(NONODE, workspace.names().FindPlaceNode("Uzak"));
  EXPECT_EQ(NONODE, workspace.names().FindPlaceNode("Other"));
  EXPECT_NE(std::string::npos, summary_.report.find("hamlet            0 kept,      1 further")) << summary_.report;
}

// Borders (the ways of admin_level=2 relations) and coasts are simplified and cut at the window:
// the border that runs on to 60 E, far outside the grid, is cut, not refused.
TEST_F(OsmCompilerTest, BordersAndCoastsAreCutToTheWindow) {
  OsmXml xml;
  xml.Node(1, 1000, 1000, {{"place", "town"}, {"name", "Kiyi"}, {"population", "9000"}});
  xml.Node(2, 1200, 1000);
  xml.Way(1, {1, 2}, {{"highway", "primary"}});
  xml.Node(10, 1000, 1100).Node(11, 1100, 1110).Node(12, 1200, 1100);
  xml.Node(13, 1200, 1100).Node(14, 1000, 1100);
  xml.Node(15, 1000, 900).Node(16, 1100, 900.1).Node(17, 1200, 900);  // the middle point is within tolerance
  xml.Way(10, {10, 11, 12}).Way(11, {12, 13});
  xml.Way(12, {15, 16, 17}, {{"natural", "coastline"}});
  {
    // A node at 60 E, 40 N.
    const double x = ORIGIN_GRID + (60.0 - ORIGIN_LON) * KmPerDegLon() * UNITS_PER_KM;
    xml.Node(19, x, 1100);
  }
  xml.Way(13, {12, 19});
  xml.Relation(1, {"w10", "w11", "w13"},
               {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "2"}, {"name", "Ulke"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  // Border: 2 segments, the way of one point twice none, the far way one (cut); coast: one, its
  // middle point 10 m off the line simplified away.
  EXPECT_EQ(4u, summary_.boundarySegments) << summary_.report;
  EXPECT_NE(std::string::npos, summary_.report.find("borders and coasts: 4 ways read")) << summary_.report;
}

// West Oakland (python-osmnx-doc): real streets with one-way ones, footways and service roads,
// read from bzip2 XML and from PBF, with the places from a GeoJSON file beside it.
TEST_F(OsmCompilerTest, RealExtractReadsTheSameFromXmlAndPbf) {
  if (!std::filesystem::exists(WEST_OAKLAND)) GTEST_SKIP() << WEST_OAKLAND << " missing (scripts/deps.sh osm)";
  WriteText("settings.json", R"({"attachDistanceKm":0.1,"osm":{"placeDistanceKm":2,"mergeDistanceKm":0.02}})");
  const std::string places = WriteText(
      "places.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"West Oakland"},"geometry":{"type":"Point","coordinates":[-122.2950,37.8030]}},)"
      R"({"type":"Feature","properties":{"name":"Prescott"},"geometry":{"type":"Point","coordinates":[-122.2990,37.8070]}}]})");
  const std::string pbf = (root_ / "west-oakland.osm.pbf").string();
  ConvertOsm(WEST_OAKLAND, pbf);
  ASSERT_EQ(0, CompileFiles({WEST_OAKLAND, places})) << error_;
  const std::filesystem::path fromXml = root_ / "from-xml";
  std::filesystem::rename(out_, fromXml);
  ASSERT_EQ(0, CompileFiles({pbf, places})) << error_;
  for (const char* file : {"qivdata.ra", "unicorn.ra", "rdname.ra", "ndname.ra", "nlevels.ra", "bound.ra"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(FileBytes(fromXml / file), FileBytes(std::filesystem::path(out_) / file));
  }
  Load();
  const RoadNetwork& net = workspace.network();
  bool sawSeventh = false, sawGoss = false, sawOneWay = false;
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) {
    const char* name = workspace.names().RoadNameOf(l);
    const std::string road = name ? name : "";
    EXPECT_NE("Campbell Village Court", road);  // a footway
    // 7th Street is a dual carriageway of one-way halves: one two-way link where the halves pair up.
    if (road == "7th Street") {
      sawSeventh = true;
      EXPECT_EQ(3, net.LinkClass(l));
    }
    sawOneWay = sawOneWay || net.LinkForward(l) != net.LinkBackward(l);
    if (road == "Goss Street") {
      sawGoss = true;
      EXPECT_EQ(5, net.LinkClass(l));
    }
  }
  EXPECT_TRUE(sawSeventh);
  EXPECT_TRUE(sawGoss);
  EXPECT_TRUE(sawOneWay);
  EXPECT_EQ(2u, summary_.places);
}

// The city of Karlsruhe (osmium-tool's example extract: its admin_level=6 relation of 45 ways,
// nothing else) tells apart two villages of one name: the one inside takes the city's name, the
// one outside the nearest town's.
TEST_F(OsmCompilerTest, RealAdminAreaTellsPlacesOfOneNameApart) {
  if (!std::filesystem::exists(KARLSRUHE)) GTEST_SKIP() << KARLSRUHE << " missing (scripts/deps.sh osm)";
  WriteText("settings.json", R"({"attachDistanceKm":0.5,"osm":{"provinceAdminLevel":6}})");
  const std::string roads = WriteText("roads.osm", R"(<?xml version='1.0' encoding='UTF-8'?>
<osm version="0.6">
  <node id="1" lat="49.0140" lon="8.4040"><tag k="place" v="village"/><tag k="name" v="Dorf"/><tag k="population" v="3000"/></node>
  <node id="2" lat="49.0000" lon="8.2500"><tag k="place" v="village"/><tag k="name" v="Dorf"/><tag k="population" v="3000"/></node>
  <node id="3" lat="49.0000" lon="8.1000"><tag k="place" v="town"/><tag k="name" v="Westheim"/><tag k="population" v="12000"/></node>
  <way id="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="primary"/></way>
</osm>
)");
  ASSERT_EQ(0, CompileFiles({KARLSRUHE, roads})) << error_;
  Load();
  const NodeIndex inside = workspace.names().FindPlaceNode("Dorf~Karlsruhe");
  const NodeIndex outside = workspace.names().FindPlaceNode("Dorf~Westheim");
  ASSERT_NE(NONODE, inside);
  ASSERT_NE(NONODE, outside);
  EXPECT_GT(workspace.network().NodeX(inside), workspace.network().NodeX(outside));
  EXPECT_EQ(0u, summary_.boundarySegments);  // a city's outline is no border
}

// Damaged input: the message names the file and what is wrong, and nothing is written.
TEST_F(OsmCompilerTest, BadInputIsRefusedAndNothingIsWritten) {
  OsmXml good;
  good.Node(1, 1000, 1000, {{"place", "town"}, {"name", "Ilk"}, {"population", "9000"}});
  for (int i = 2; i < 400; ++i) good.Node(i, 1000 + i, 1000 + (i % 7));
  std::vector<long> refs;
  for (int i = 1; i < 400; ++i) refs.push_back(i);
  good.Way(1, refs, {{"highway", "primary"}});
  const std::string goodXml = WriteText("good.osm", good.Text());
  const std::string truncated = (root_ / "truncated.osm.pbf").string();
  ConvertOsm(goodXml, truncated);
  std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) * 2 / 3);

  OsmXml missing = good;
  missing.Way(2, {1, 9999}, {{"highway", "primary"}});
  OsmXml loop = good;
  loop.Relation(7, {"r8", "w1"}, {{"type", "route"}}).Relation(8, {"r9"}).Relation(9, {"r7"});
  OsmXml noRoads;
  noRoads.Node(1, 1000, 1000, {{"place", "town"}, {"name", "Ilk"}}).Node(2, 1010, 1000);
  noRoads.Way(1, {1, 2}, {{"highway", "footway"}});

  struct Case {
    std::string file;
    const char* says;
  };
  std::vector<Case> cases = {
      {truncated, "cannot be read as OpenStreetMap"},
      {WriteText("missing.osm", missing.Text()), "way 2 references node 9999"},
      {WriteText("loop.osm", loop.Text()), "relation 7 is a member of itself (r7 -> r8 -> r9 -> r7)"},
      {WriteText("noroads.osm", noRoads.Text()), "no road that the class table keeps"},
      {WriteText("broken.osm", "<?xml version='1.0'?>\n<osm version=\"0.6\">\n  <node id=\"1\" lat=\"40\""),
       "cannot be read as OpenStreetMap"},
      {(root_ / "absent.osm.pbf").string(), "cannot be read"},
      // Read once, a pipe would leave the next pass waiting for ever.
      {(root_ / "pipe.osm").string(), "is not a regular file (a pipe or a device)"},
      {(root_ / "folder.osm.pbf").string(), "is a directory"},
  };
  ASSERT_EQ(::mkfifo(cases[cases.size() - 2].file.c_str(), 0600), 0);
  std::filesystem::create_directory(cases.back().file);
  if (std::filesystem::exists(KARLSRUHE))
    cases.push_back({KARLSRUHE, "no road that the class table keeps (45 ways read)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(out_);
    EXPECT_EQ(-1, CompileFiles({c.file}));
    EXPECT_NE(std::string::npos, error_.find(c.file)) << error_;
    EXPECT_NE(std::string::npos, error_.find(c.says)) << error_;
    EXPECT_TRUE(OutputEmpty());
  }
}

}  // namespace
}  // namespace mkdata_test
namespace mkdata_test {

// The largest piece is strongly connected: a one-way road out of the town that never comes back
// and one that only comes in are left out with whatever hangs on them alone; a ring of one-way
// roads (a gyratory) stays, since every node of it reaches every other.
TEST_F(OsmCompilerTest, TheKeptPieceIsStronglyConnected) {
  OsmXml xml;
  xml.Node(1, 2000, 2000, {{"place", "town"}, {"name", "Merkez"}});
  xml.Node(2, 2100, 2000).Node(3, 2100, 2100).Node(4, 2000, 2100);
  xml.Way(1, {1, 2, 3, 4, 1}, {{"highway", "primary"}});
  xml.Node(5, 2300, 2000).Node(6, 2400, 2000);  // out, one way, and a two-way road beyond
  xml.Way(2, {2, 5}, {{"highway", "primary"}, {"oneway", "yes"}});
  xml.Way(3, {5, 6}, {{"highway", "residential"}});
  xml.Node(7, 1800, 2100);  // in, one way
  xml.Way(4, {7, 4}, {{"highway", "secondary"}, {"oneway", "yes"}});
  xml.Node(8, 2100, 2300).Node(9, 2000, 2400).Node(10, 2200, 2400);  // a one-way ring on a two-way road
  xml.Way(5, {3, 8}, {{"highway", "secondary"}});
  xml.Way(6, {8, 9, 10, 8}, {{"highway", "tertiary"}, {"oneway", "yes"}});
  xml.Way(7, {10, 4}, {{"highway", "residential"}});
  ASSERT_EQ(0, CompileOsm(xml)) << error_;
  Load();
  for (const auto& [x, y, kept] : std::vector<std::tuple<uint16_t, uint16_t, bool>>{
           {2000, 2000, true},
           {2100, 2100, true},
           {2300, 2000, false},
           {2400, 2000, false},
           {1800, 2100, false},
           {2200, 2400, true},
       })
    EXPECT_EQ(kept, NodeAt(x, y) != NONODE) << x << "," << y;
  EXPECT_NE(std::string::npos, summary_.report.find("roads: 3 links in pieces not connected")) << summary_.report;
}

// A file read once with every node's location and every way kept, and (past the memory limits of
// those) read again for the used nodes' locations or the ways' lines, gives one extract: the same
// nodes and refs, the last file's location of a node in two files, the places in one order, the
// borders (a way of one file in a relation of the next), provinces and place areas; and the same
// refusal of a used node without a location.
TEST_F(OsmCompilerTest, OnePassOrMoreReadTheSameExtract) {
  OsmXml a;
  a.Node(30, 2000, 2000).Node(7, 2100, 2000).Node(31, 2200, 2010, {{"place", "village"}, {"name", "Koy"}});
  a.Node(8, 2300, 2000).Node(-4, 2100, 2100).Node(12, 2200, 2100).Node(13, 2150, 2200).Node(99, 2500, 2500);
  a.Node(20, 1900, 1900).Node(21, 2400, 1900).Node(22, 2400, 2300).Node(23, 1900, 2300);
  a.Node(40, 2210, 2050, {{"amenity", "fuel"}, {"brand", "Orvel"}, {"name", "Orvel Merkez"}});
  a.Way(1, {30, 7, 31, 8}, {{"highway", "primary"}, {"ref", "D100"}});
  a.Way(2, {7, -4, 12, 8}, {{"highway", "residential"}, {"oneway", "-1"}});
  a.Way(3, {-4, 12, 13, -4}, {{"place", "town"}, {"name", "Kasaba"}});
  a.Way(4, {20, 21, 22, 23, 20}, {{"name", "Sinir"}});
  a.Relation(5, {"w4"}, {{"boundary", "administrative"}, {"admin_level", "2"}});
  a.Relation(6, {"w4"}, {{"boundary", "administrative"}, {"admin_level", "4"}, {"name", "Il"}});
  OsmXml b;
  b.Node(8, 2301, 2001).Node(50, 2300, 2200).Node(51, 2350, 2250, {{"place", "hamlet"}, {"name", "Mezra"}});
  b.Node(60, 2320, 2210).Node(61, 2330, 2220).Node(62, 2340, 2200);
  b.Way(9, {8, 50}, {{"highway", "tertiary"}, {"name", "Yol"}});
  b.Way(10, {60, 61, 62}, {{"natural", "coastline"}});
  b.Relation(11, {"w2"}, {{"boundary", "administrative"}, {"admin_level", "2"}});  // a road of file a
  const std::vector<std::string> files{WriteText("a.osm", a.Text()), WriteText("b.osm", b.Text())};
  OsmSettings settings;
  std::string error;
  ASSERT_TRUE(ReadOsmSettings("", MapProfile::Country, &settings, &error)) << error;
  settings.brands = {"Orvel"};
  OsmExtract two;
  ASSERT_TRUE(ReadOsmFiles(files, settings, &two, &error)) << error;
  ASSERT_EQ(3u, two.boundaries.size());  // road 2 (in a relation of file b), way 4, the coast
  EXPECT_EQ(4u, two.boundaries[0].size());
  EXPECT_EQ(5u, two.boundaries[1].size());
  EXPECT_EQ(3u, two.boundaries[2].size());
  // Road 2 as the way runs, though it is one-way against it.
  EXPECT_NEAR(LonOf(2100), two.boundaries[0][0].lon, 1e-6);
  EXPECT_NEAR(LonOf(2301), two.boundaries[0][3].lon, 1e-6);  // node 8 where file b puts it
  for (const auto& [nodeBytes, wayBytes] :
       {std::pair<size_t, size_t>{0, OSM_WAYS_KEPT_BYTES}, {OSM_ALL_NODE_LOCATIONS_BYTES, 0}, {0, 0}}) {
    SCOPED_TRACE("limits " + std::to_string(nodeBytes) + ", " + std::to_string(wayBytes));
    OsmExtract three;
    ASSERT_TRUE(ReadOsmFiles(files, settings, &three, &error, nodeBytes, wayBytes)) << error;
    auto same = [](const std::vector<LonLat>& p, const std::vector<LonLat>& q) {
      return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                        [](const LonLat& u, const LonLat& v) { return u.lon == v.lon && u.lat == v.lat; });
    };
    EXPECT_EQ(15u, three.nodes.size());  // the roads', the place area's, the border's and the coast's
    EXPECT_TRUE(same(two.nodes, three.nodes));
    EXPECT_EQ(two.refs, three.refs);
    EXPECT_EQ(two.refKm, three.refKm);
    ASSERT_EQ(3u, two.roads.size());
    ASSERT_EQ(two.roads.size(), three.roads.size());
    for (size_t i = 0; i < two.roads.size(); ++i) {
      EXPECT_EQ(two.roads[i].id, three.roads[i].id);
      EXPECT_EQ(two.roads[i].first, three.roads[i].first);
      EXPECT_EQ(two.roads[i].count, three.roads[i].count);
    }
    // Node 8 lies where the second file puts it.
    const LonLat node8{LonOf(2301), LatOf(2001)};
    EXPECT_TRUE(std::any_of(two.nodes.begin(), two.nodes.end(), [&](const LonLat& p) {
      return std::abs(p.lon - node8.lon) < 1e-7 && std::abs(p.lat - node8.lat) < 1e-7;
    }));
    // The place area first, then the nodes' places and the station in file order.
    std::vector<std::string> names, namesThree;
    for (const OsmPlace& p : two.places) names.push_back(p.name);
    for (const OsmPlace& p : three.places) namesThree.push_back(p.name);
    EXPECT_EQ((std::vector<std::string>{"Kasaba", "Koy", "Orvel Merkez", "Mezra"}), names);
    EXPECT_EQ(names, namesThree);
    for (size_t i = 0; i < two.places.size() && i < three.places.size(); ++i)
      EXPECT_TRUE(same({two.places[i].pos}, {three.places[i].pos})) << names[i];
    ASSERT_EQ(two.boundaries.size(), three.boundaries.size());
    for (size_t i = 0; i < two.boundaries.size(); ++i) EXPECT_TRUE(same(two.boundaries[i], three.boundaries[i])) << i;
    ASSERT_EQ(1u, two.provinces.size());
    ASSERT_EQ(1u, three.provinces.size());
    EXPECT_TRUE(same(two.provinces[0].lines.at(0), three.provinces[0].lines.at(0)));
    EXPECT_EQ(two.nodesRead, three.nodesRead);
    EXPECT_EQ(two.waysRead, three.waysRead);
    EXPECT_EQ(two.relationsRead, three.relationsRead);
  }
  // A used node without a location is refused alike, naming the file and the node.
  const std::string broken =
      WriteText("broken.osm",
                OsmXml().Text().insert(std::string(OsmXml().Text()).find("</osm>"),
                                       "  <node id=\"1\" version=\"1\"/>\n  <node id=\"2\" version=\"1\" lat=\"40\" "
                                       "lon=\"30\"/>\n  <way id=\"1\" version=\"1\">\n    <nd ref=\"1\"/>\n    <nd "
                                       "ref=\"2\"/>\n    <tag k=\"highway\" v=\"primary\"/>\n  </way>\n"));
  for (const size_t limit : {OSM_ALL_NODE_LOCATIONS_BYTES, size_t{0}}) {
    OsmExtract x;
    EXPECT_FALSE(ReadOsmFiles({files[0], broken}, settings, &x, &error, limit, limit));
    EXPECT_EQ(broken + ": node 1 has no valid location", error) << limit;
  }
}

// A town's extract without place=* nodes takes its named points as places (the settings' list;
// the two stops of one station are one place); a place in two overlapping files is one place; a
// GeoJSON file with places beside the extract keeps the named points out.
TEST_F(OsmCompilerTest, NamedPointsArePlacesOnceEach) {
  OsmXml xml;
  xml.Node(1, 2000, 2000).Node(2, 2100, 2000).Node(3, 2200, 2000);
  xml.Way(1, {1, 2, 3}, {{"highway", "residential"}, {"name", "Main Street"}});
  xml.Node(10, 2000, 2003, {{"amenity", "cafe"}, {"name", "Kahve"}});
  xml.Node(11, 2100, 2002, {{"railway", "station"}, {"name", "Gar"}});
  xml.Node(12, 2101, 2003, {{"public_transport", "stop_position"}, {"name", "Gar"}});
  xml.Node(13, 2200, 2003, {{"shop", "bakery"}, {"name", "Firin"}});
  xml.Node(14, 2150, 2003, {{"name", "No kind"}});
  xml.Node(15, 2050, 2003, {{"building", "yes"}, {"name", "Not listed"}});
  const std::string a = WriteText("a.osm", xml.Text());
  const std::string b = WriteText("b.osm", xml.Text());
  ASSERT_EQ(0, CompileFiles({a, b})) << error_;
  EXPECT_EQ(3u, summary_.places) << summary_.report;
  EXPECT_NE(std::string::npos, summary_.report.find("3 named points taken as places")) << summary_.report;
  EXPECT_NE(std::string::npos, summary_.report.find("1 of a name already taken")) << summary_.report;
  Load();
  for (const char* name : {"Kahve", "Gar", "Firin"}) EXPECT_NE(NONODE, workspace.names().FindPlaceNode(name)) << name;
  // With places of its own the input needs none of the named points.
  const std::string places = WriteText(
      "places.geojson", Collection({Place(2000, 2000, R"("name":"Merkez")"), Place(2200, 2000, R"("name":"Dogu")")}));
  workspace.Drop();
  ASSERT_EQ(0, CompileFiles({places, a})) << error_;
  EXPECT_EQ(2u, summary_.places);
}

// The city profile: junctions 0.02 km apart stay apart, the grid is as fine as the extent allows,
// and the summary says what was chosen; the country profile merges them.
TEST_F(OsmCompilerTest, TheProfileSetsMergeDistanceAndGrid) {
  WriteText("settings.json", R"({"osm":{"brands":["Orvel"]}})");  // no projection: the profile's grid
  OsmXml xml;
  xml.Node(1, 2000, 2000, {{"place", "town"}, {"name", "Merkez"}});
  xml.Node(2, 2010, 2000).Node(3, 2010.3, 2000).Node(4, 2020, 2000).Node(5, 2010.3, 2010).Node(6, 2010, 1990);
  xml.Way(1, {1, 2, 3, 4}, {{"highway", "primary"}});
  xml.Way(2, {3, 5}, {{"highway", "residential"}});
  xml.Way(3, {2, 6}, {{"highway", "residential"}});
  const std::string file = WriteText("town.osm", xml.Text());
  struct Case {
    MapProfile profile;
    const char* line;
    uint32_t nodes;
  };
  for (const Case& c : {Case{MapProfile::Country, "profile: country (10 grid units a km", 5},
                        Case{MapProfile::City, "profile: city (1000 grid units a km", 6}}) {
    ASSERT_EQ(0, CompileFiles({file}, 65535, c.profile)) << error_;
    EXPECT_NE(std::string::npos, summary_.report.find(c.line)) << summary_.report;
    EXPECT_EQ(c.nodes, summary_.nodes) << summary_.report;
    DataSetSidecar sidecar;
    std::string reason;
    ASSERT_EQ(SidecarStatus::Loaded, ReadDataSetSidecar(out_, &sidecar, &reason)) << reason;
    EXPECT_DOUBLE_EQ(c.profile == MapProfile::City ? 0.5 : 5.0, sidecar.snapLimitKm);
  }
}

// A named point beside a town's street: the country profile keeps the street's node nearest it as
// a node, which cuts the street (0.14 km) into two links, each stored as 0.1 km, as long as the
// detour round the block (0.18 km, also 0.2 km stored: the search could take either); the city
// profile leaves the street one link and sets the place on a node off it.
TEST_F(OsmCompilerTest, ATownsPlaceCutsNoStreet) {
  WriteText("settings.json", R"({"projection":{"originLon":30,"originLat":40,"meanLat":40,"unitsPerKm":1000,)"
                             R"("originX":1000,"originY":1000},"osm":{"mergeDistanceKm":0}})");
  OsmXml xml;  // positions in tenths of a km
  xml.Node(1, 1000, 1000).Node(2, 1000.7, 1000).Node(3, 1001.4, 1000).Node(4, 1000.7, 1000.6);
  xml.Way(1, {1, 2, 3}, {{"highway", "residential"}, {"name", "Main Street"}});
  xml.Way(2, {1, 4, 3}, {{"highway", "residential"}, {"name", "Back Street"}});
  xml.Node(10, 1000.7, 1000.1, {{"amenity", "cafe"}, {"name", "Kahve"}});
  const std::string file = WriteText("town.osm", xml.Text());
  struct Case {
    MapProfile profile;
    uint16_t mainStreetLength;  // stored, from the west end to the east end
  };
  for (const Case& c : {Case{MapProfile::Country, 2}, Case{MapProfile::City, 1}}) {
    SCOPED_TRACE(DefaultsOf(c.profile).name);
    workspace.Drop();
    ASSERT_EQ(0, CompileFiles({file}, 65535, c.profile)) << error_;
    Load();
    const RoadNetwork& net = workspace.network();
    const NodeIndex west = NodeAt(1000, 1000), east = NodeAt(1140, 1000);
    ASSERT_NE(NONODE, west);
    ASSERT_NE(NONODE, east);
    EXPECT_NE(NONODE, workspace.names().FindPlaceNode("Kahve"));
    // Main Street's stored length: its links from the west end along it to the east end.
    uint16_t length = 0;
    NodeIndex at = west;
    for (int step = 0; step < 3 && at != east; ++step) {
      const LinkSpan span = net.LinkRange(at);
      LinkIndex next = NOROAD;
      for (LinkIndex l = span.first; l < span.end; ++l)
        if (std::string("Main Street") == workspace.names().RoadNameOf(l) &&
            net.NodeX(net.LinkTarget(l)) > net.NodeX(at))
          next = l;
      ASSERT_NE(NOROAD, next);
      length += net.LinkLength(next);
      at = net.LinkTarget(next);
    }
    EXPECT_EQ(east, at);
    EXPECT_EQ(c.mainStreetLength, length);
  }
}

// A side street 0.03 km past a crossing: with the country profile's rounding alone the piece of
// the street between them is a link of its own, stored as 0.1 km, so that the street from A to B
// (0.29 km) weighs 0.4 km; the city profile makes that piece part of the crossing, the side street
// and the rest of the street beginning there with it.
TEST_F(OsmCompilerTest, AShortLinkFromACrossingToASideStreetJoinsTheCrossing) {
  WriteText("settings.json", R"({"projection":{"originLon":30,"originLat":40,"meanLat":40,"unitsPerKm":1000,)"
                             R"("originX":1000,"originY":1000},"osm":{"mergeDistanceKm":0}})");
  OsmXml xml;  // positions in tenths of a km
  xml.Node(1, 1000, 1000).Node(2, 1001.5, 1000).Node(3, 1001.8, 1000).Node(4, 1002.9, 1000);
  xml.Node(5, 1001.5, 1001.5).Node(6, 1001.5, 998.5).Node(7, 1001.8, 999);
  xml.Way(1, {1, 2, 3, 4}, {{"highway", "residential"}, {"name", "Main Street"}});
  xml.Way(2, {5, 2, 6}, {{"highway", "residential"}, {"name", "Cross Street"}});
  xml.Way(3, {3, 7}, {{"highway", "residential"}, {"name", "Side Street"}});
  xml.Node(10, 1000, 1000.1, {{"amenity", "cafe"}, {"name", "Kahve"}});
  const std::string file = WriteText("town.osm", xml.Text());
  struct Case {
    MapProfile profile;
    bool sideJunction;           // the side street's junction is a node
    uint16_t mainStreet;         // stored, from A to B
    uint16_t sideToCrossStreet;  // stored, from the side street's end to the crossing
  };
  for (const Case& c : {Case{MapProfile::Country, true, 4, 2}, Case{MapProfile::City, false, 3, 1}}) {
    SCOPED_TRACE(DefaultsOf(c.profile).name);
    workspace.Drop();
    ASSERT_EQ(0, CompileFiles({file}, 65535, c.profile)) << error_;
    Load();
    const RoadNetwork& net = workspace.network();
    const NodeIndex a = NodeAt(1000, 1000), crossing = NodeAt(1150, 1000), b = NodeAt(1290, 1000);
    const NodeIndex side = NodeAt(1180, 1000), sideEnd = NodeAt(1180, 900);
    ASSERT_NE(NONODE, a);
    ASSERT_NE(NONODE, crossing);
    ASSERT_NE(NONODE, b);
    ASSERT_NE(NONODE, sideEnd);
    EXPECT_EQ(c.sideJunction, side != NONODE);
    const LinkIndex ac = LinkBetween(a, crossing);
    ASSERT_NE(NOROAD, ac);
    int main = net.LinkLength(ac), toCrossing = 0;  // sums of lengths in 0.1 km
    if (c.sideJunction) {
      ASSERT_NE(NOROAD, LinkBetween(crossing, side));
      ASSERT_NE(NOROAD, LinkBetween(side, b));
      ASSERT_NE(NOROAD, LinkBetween(sideEnd, side));
      main += net.LinkLength(LinkBetween(crossing, side)) + net.LinkLength(LinkBetween(side, b));
      toCrossing = net.LinkLength(LinkBetween(sideEnd, side)) + net.LinkLength(LinkBetween(side, crossing));
    } else {
      ASSERT_NE(NOROAD, LinkBetween(crossing, b));
      ASSERT_NE(NOROAD, LinkBetween(sideEnd, crossing));
      main += net.LinkLength(LinkBetween(crossing, b));
      toCrossing = net.LinkLength(LinkBetween(sideEnd, crossing));
    }
    EXPECT_EQ(c.mainStreet, main);
    EXPECT_EQ(c.sideToCrossStreet, toCrossing);
  }
}

}  // namespace mkdata_test

#endif  // TARVIK_WITH_OSM
