// The OpenStreetMap import's indexes against plain searches: the used nodes' positions by id
// (NodeIdIndex, dense and sparse) against a sorted list of the distinct ids, the nearest point
// (NearestIndex) against a scan of every point, and the store of every node's location
// (NodeLocations) against the nodes as they were added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "platform/geodesy.h"
#include "tools/mkdata/nearest_index.h"
#include "tools/mkdata/node_id_index.h"
#include "tools/mkdata/node_locations.h"

namespace {

using tarvik::LonLat;

// Every id of `asked` looked up in the index and in the sorted distinct ids, in the order given.
void ExpectSameAsSortedIds(const std::vector<int64_t>& ids, const std::vector<int64_t>& asked, const char* name) {
  std::vector<int64_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const tarvik::NodeIdIndex index(ids);
  ASSERT_EQ(sorted.size(), index.size()) << name;
  for (const int64_t id : asked) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), id);
    const int64_t expected = it != sorted.end() && *it == id ? it - sorted.begin() : -1;
    ASSERT_EQ(expected, index.Index(id)) << name << ": id " << id;
  }
}

TEST(OsmIndexes, NodeIdsGetTheirPlaceAmongTheDistinctIdsInEitherForm) {
  std::mt19937_64 random(7);
  const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    std::vector<int64_t> ids;
  };
  std::vector<Case> cases;
  {
    // An export's numbering: close ids, in runs, with repeats (junctions) and gaps.
    std::vector<int64_t> ids;
    for (int64_t id = 1000; id < 60000; id += 1 + static_cast<int64_t>(random() % 3)) ids.push_back(id);
    for (int k = 0; k < 5000; ++k) ids.push_back(ids[random() % ids.size()]);
    std::shuffle(ids.begin(), ids.end(), random);
    cases.push_back({"dense", ids});
  }
  {
    // A cut from the planet: few ids over a range far too wide for one bit an id, negative ones
    // (new objects) and the extremes included.
    std::vector<int64_t> ids{lowest, highest, -5, 0, 12'000'000'000};
    for (int k = 0; k < 3000; ++k) ids.push_back(static_cast<int64_t>(random() % 13'000'000'000ull));
    for (int k = 0; k < 500; ++k) ids.push_back(ids[random() % ids.size()]);
    cases.push_back({"sparse", ids});
  }
  cases.push_back({"one id", {42}});
  cases.push_back({"none", {}});
  for (const Case& c : cases) {
    std::vector<int64_t> asked = c.ids;
    for (const int64_t id : c.ids) {
      // The neighbours of each id, but not past the ends of the range (the extremes are asked below).
      if (id > lowest + 1) asked.push_back(id - 1);
      if (id < highest - 1) asked.push_back(id + 1);
    }
    asked.insert(asked.end(), {lowest, highest, -1, 0, 1, 999, 60001});
    std::sort(asked.begin(), asked.end());
    ExpectSameAsSortedIds(c.ids, asked, c.name);  // onward, as a file gives its nodes
    std::reverse(asked.begin(), asked.end());
    ExpectSameAsSortedIds(c.ids, asked, c.name);  // backward
    std::shuffle(asked.begin(), asked.end(), random);
    ExpectSameAsSortedIds(c.ids, asked, c.name);  // any order
  }
}

#ifdef TARVIK_WITH_OSM
// The store gives back every node as it was added, in that order, whether its ids follow one another
// (stored without them) or not, across blocks and files; past its limit it holds nothing.
TEST(OsmIndexes, AllNodeLocationsComeBackInTheOrderRead) {
  struct Node {
    int64_t id;
    int32_t x, y;
    uint32_t file;
    bool operator==(const Node&) const = default;
  };
  const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    std::vector<Node> nodes;
  };
  std::vector<Case> cases;
  {
    // An export: one run of ids over more than one block, then a second file from 1 again.
    std::vector<Node> nodes;
    for (int64_t id = 1; id <= 150'000; ++id) nodes.push_back({id, static_cast<int32_t>(id), -7, 0});
    for (int64_t id = 1; id <= 10; ++id) nodes.push_back({id, 5, static_cast<int32_t>(id), 1});
    cases.push_back({"runs", nodes});
  }
  {
    // A run broken after some nodes (the block keeps its ids from there), gaps, ids going back,
    // a repeat, an invalid location, and the two's complement ends next to one another.
    std::vector<Node> nodes{{10, 1, 1, 0},     {11, 2, 2, 0},
                            {12, 3, 3, 0},     {40, 4, 4, 0},
                            {13, 5, 5, 0},     {13, 6, 6, 0},
                            {-3, 7, 7, 0},     {highest, 8, 8, 0},
                            {lowest, 9, 9, 0}, {lowest + 1, osmium::Location::undefined_coordinate, 0, 0}};
    for (int64_t id = 1'000'000'000'000; id < 1'000'000'200'000; id += 3) nodes.push_back({id, 1, 2, 2});
    cases.push_back({"scattered", nodes});
  }
  cases.push_back({"none", {}});
  for (const Case& c : cases) {
    tarvik::NodeLocations store(size_t{64} << 20);
    for (const Node& n : c.nodes) ASSERT_TRUE(store.Add(n.id, osmium::Location(n.x, n.y), n.file)) << c.name;
    EXPECT_FALSE(store.GaveUp()) << c.name;
    EXPECT_EQ(c.nodes.size(), store.size()) << c.name;
    std::vector<Node> back;
    store.ForEach([&](int64_t id, const osmium::Location& l, uint32_t file) {
      back.push_back({id, l.x(), l.y(), file});
    });
    EXPECT_TRUE(back == c.nodes) << c.name;
  }
  // 1.5 blocks of ids in a run fit in 1 MB; in ids that do not follow one another they do not.
  for (const int64_t step : {int64_t{1}, int64_t{2}}) {
    tarvik::NodeLocations store(size_t{1} << 20);
    bool all = true;
    for (int64_t k = 0; k < 100'000; ++k) all = store.Add(1 + k * step, osmium::Location(1, 1), 0) && all;
    EXPECT_EQ(step == 1, all) << step;
    EXPECT_EQ(step != 1, store.GaveUp()) << step;
    size_t seen = 0;
    store.ForEach([&](int64_t, const osmium::Location&, uint32_t) { ++seen; });
    EXPECT_EQ(step == 1 ? 100'000u : 0u, seen) << step;
    EXPECT_EQ(seen, store.size()) << step;
  }
}
#endif

// The nearest point within reach by a scan of all: the lowest index of the nearest.
long ScanNearest(const std::vector<LonLat>& points, const LonLat& p, double reachKm, double* km) {
  long best = -1;
  double bestKm = reachKm;
  for (size_t i = 0; i < points.size(); ++i) {
    const double d = tarvik::GeodesicKm(p, points[i]);
    if (d < bestKm) {
      bestKm = d;
      best = static_cast<long>(i);
    }
  }
  *km = bestKm;
  return best;
}

TEST(OsmIndexes, TheNearestPointIsTheOneAScanOfAllFinds) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> lon(30.0, 34.0), lat(38.0, 40.0), unit(0.0, 1.0);
  struct Case {
    const char* name;
    size_t points;
    double cellKm, reachKm;
    double lonSpread;  // degrees of longitude the points spread over (beyond lon's range)
  };
  const Case cases[] = {
      {"places about road nodes", 2000, 1.0, 1.0, 0},
      {"road nodes about places", 5000, 5.0, 5.0, 0},
      {"towns far off", 300, 20.0, 200.0, 0},
      {"few points", 3, 1.0, 1.0, 0},
      {"no point", 0, 1.0, 1.0, 0},
      {"an extent of too many cells", 3000, 0.5, 1.0, 300},
  };
  for (const Case& c : cases) {
    std::vector<LonLat> points;
    for (size_t i = 0; i < c.points; ++i) {
      if (i % 10 == 9) {
        points.push_back(points[random() % points.size()]);  // two points at one position: the lower index
        continue;
      }
      points.push_back({lon(random) + (c.lonSpread ? (unit(random) - 0.5) * c.lonSpread : 0), lat(random)});
    }
    const tarvik::NearestIndex index(points, c.cellKm);
    for (int q = 0; q < 3000; ++q) {
      LonLat p{lon(random), lat(random)};
      if (q % 3 == 0 && !points.empty()) {
        // Beside a point, within and about the reach.
        const LonLat& o = points[random() % points.size()];
        p = {o.lon + (unit(random) - 0.5) * c.reachKm / 50, o.lat + (unit(random) - 0.5) * c.reachKm / 70};
      }
      double want = 0, got = -1;
      const long expected = ScanNearest(points, p, c.reachKm, &want);
      ASSERT_EQ(expected, index.Nearest(p, c.reachKm, &got)) << c.name << " at " << p.lon << "," << p.lat;
      EXPECT_EQ(want, got) << c.name;
    }
    EXPECT_EQ(-1, index.Nearest({-120.0, -40.0}, c.reachKm, nullptr)) << c.name;  // far from all
  }
}

// Many positions at once, over the cores: every position that has a point within reach is told,
// once, in order, with what Nearest answers for it alone.
TEST(OsmIndexes, TheNearestOfEachIsToldInOrderAsNearestAnswers) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> lon(30.0, 31.0), lat(39.0, 40.0);
  std::vector<LonLat> points, asked;
  for (int i = 0; i < 2000; ++i) points.push_back({lon(random), lat(random)});
  for (int i = 0; i < 20000; ++i) asked.push_back({lon(random), lat(random)});
  const tarvik::NearestIndex index(points, 1.0);
  struct Answer {
    size_t i;
    long nearest;
    double km;
    bool operator==(const Answer&) const = default;
  };
  std::vector<Answer> expected, told;
  for (size_t i = 0; i < asked.size(); ++i) {
    double km = 0;
    const long n = index.Nearest(asked[i], 1.0, &km);
    if (n >= 0) expected.push_back({i, n, km});
  }
  ASSERT_GT(expected.size(), 1000u);
  ASSERT_LT(expected.size(), asked.size());
  index.NearestOfEach(
      asked.size(), [&](size_t i) { return asked[i]; }, 1.0,
      [&](size_t i, long n, double km) {
        told.push_back({i, n, km});
      });
  EXPECT_TRUE(told == expected);
  index.NearestOfEach(
      0, [&](size_t i) { return asked[i]; }, 1.0, [&](size_t, long, double) { ADD_FAILURE() << "none asked"; });
}

}  // namespace
