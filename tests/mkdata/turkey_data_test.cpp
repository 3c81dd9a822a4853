// Invariants of the bundled Turkey data set as the build compiled it. The data set is copied to a
// scratch folder first: releasing the routing part rewrites "params.ra".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "network/route_search.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

#ifdef TARVIK_DATA_TR

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TurkeyData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("tarvik_tr_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& entry : std::filesystem::directory_iterator(TARVIK_DATA_TR))
      if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    workspace.Fresh(dir_.string());
    loaded_ = LoadNetwork(workspace.network(), 31) == 0 && LoadNodeLevels(workspace.network());
  }
  static void TearDownTestSuite() {
    workspace.Drop();
    std::filesystem::remove_all(dir_);
  }
  void SetUp() override { ASSERT_TRUE(loaded_) << "the data set in " << TARVIK_DATA_TR << " did not load"; }

  // Nodes reached from n over drivable links: forward from n (toward) or backward into n.
  static std::vector<bool> Reach(NodeIndex from, bool forward) {
    std::vector<bool> seen(workspace.network().NodeCount(), false);
    std::deque<NodeIndex> queue{from};
    seen[from] = true;
    while (!queue.empty()) {
      const NodeIndex n = queue.front();
      queue.pop_front();
      const LinkSpan span = workspace.network().LinkRange(n);
      for (LinkIndex l = span.first; l < span.end; ++l) {
        if (!(forward ? workspace.network().LinkForward(l) : workspace.network().LinkBackward(l))) continue;
        const NodeIndex t = workspace.network().LinkTarget(l);
        if (!seen[t]) {
          seen[t] = true;
          queue.push_back(t);
        }
      }
    }
    return seen;
  }

  static double StraightKm(NodeIndex a, NodeIndex b) {
    const double dx = (double(workspace.network().NodeX(a)) - workspace.network().NodeX(b)) / 10.0,
                 dy = (double(workspace.network().NodeY(a)) - workspace.network().NodeY(b)) / 10.0;
    return std::sqrt(dx * dx + dy * dy);
  }

  static std::filesystem::path dir_;
  static bool loaded_;
  // The copy's route data, loaded once for the suite and released when the suite ends.
  static inline TestWorkspace workspace;
};

std::filesystem::path TurkeyData::dir_;
bool TurkeyData::loaded_ = false;

TEST_F(TurkeyData, EveryPlaceReachesAnkaraAndBack) {
  const NodeIndex ankara = workspace.names().FindPlaceNode("Ankara");
  ASSERT_NE(NONODE, ankara);
  const std::vector<bool> from = Reach(ankara, true), to = Reach(ankara, false);
  const int32_t places = workspace.names().PlaceNameCount();
  ASSERT_GT(places, 1900);
  int unreachable = 0;
  for (int32_t k = 0; k < places; ++k) {
    const char* name = workspace.names().PlaceNameAt(k);
    ASSERT_NE(nullptr, name);
    const std::string text = name;
    const NodeIndex n = workspace.names().FindPlaceNode(text.c_str());
    ASSERT_NE(NONODE, n) << text;
    if (!from[n] || !to[n]) {
      ADD_FAILURE() << text << " is cut off from Ankara";
      if (++unreachable > 10) return;
    }
  }
}

TEST_F(TurkeyData, PlaceNamesAreUniqueAndNameTheirNodes) {
  const int32_t places = workspace.names().PlaceNameCount();
  std::set<std::string> names;
  std::set<NodeIndex> nodes;
  for (int32_t k = 0; k < places; ++k) {
    const std::string name = workspace.names().PlaceNameAt(k);
    EXPECT_TRUE(names.insert(name).second) << name;
    const NodeIndex n = workspace.names().FindPlaceNode(name.c_str());
    ASSERT_NE(NONODE, n) << name;
    EXPECT_TRUE(nodes.insert(n).second) << name;
    const char* back = workspace.names().PlaceNameOfNode(n);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(name, back);
  }
}

TEST_F(TurkeyData, NodesAscendInYAndLinksFitTheirField) {
  for (uint32_t n = 1; n < workspace.network().NodeCount(); ++n)
    ASSERT_LE(workspace.network().NodeY(static_cast<NodeIndex>(n - 1)),
              workspace.network().NodeY(static_cast<NodeIndex>(n)));
  // The stored lengths, before the loader's rule that makes a 0 into a 1.
  const std::vector<uint8_t> file = ReadFile(dir_ / "qivdata.ra");
  ASSERT_GE(file.size(), 6u);
  const uint32_t n = file[0] | (file[1] << 8);
  const uint32_t l = file[2] | (file[3] << 8) | (file[4] << 16) | (uint32_t(file[5]) << 24);
  ASSERT_EQ(workspace.network().NodeCount(), n);
  ASSERT_EQ(workspace.network().LinkCount(), l);
  ASSERT_GE(file.size(), 6 + 4 * size_t(n) + 4 * size_t(l));
  for (uint32_t k = 0; k < l; ++k) {
    const size_t at = 6 + 4 * size_t(n) + 4 * size_t(k) + 2;
    const uint16_t attributes = static_cast<uint16_t>(file[at] | (file[at + 1] << 8));
    const uint16_t length = (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT;
    ASSERT_GE(length, 1) << "link " << k;
    ASSERT_LE(length, 1023) << "link " << k;
  }
  for (LinkIndex k = 0; k < workspace.network().LinkCount(); ++k) {
    const LinkIndex r = workspace.network().ReverseLink(k);
    ASSERT_NE(NOROAD, r) << "link " << k;
    ASSERT_EQ(k, workspace.network().ReverseLink(r)) << "link " << k;
    ASSERT_EQ(workspace.network().LinkLength(k), workspace.network().LinkLength(r));
  }
}

TEST_F(TurkeyData, TheEightyOneProvincialCapitalsArePresent) {
  // ISO 8859-1: the Turkish letters outside it written s, g, i, I, S, G.
  const char* const capitals[] = {"Adana",
                                  "Adiyaman",
                                  "Afyonkarahisar",
                                  "Agri",
                                  "Amasya",
                                  "Ankara",
                                  "Antalya",
                                  "Artvin",
                                  "Aydin",
                                  "Balikesir",
                                  "Bilecik",
                                  "Bing\xF6l",
                                  "Bitlis",
                                  "Bolu",
                                  "Burdur",
                                  "Bursa",
                                  "\xC7\x61nakkale",
                                  "\xC7\x61nkiri",
                                  "\xC7orum",
                                  "Denizli",
                                  "Diyarbakir",
                                  "Edirne",
                                  "Elazig",
                                  "Erzincan",
                                  "Erzurum",
                                  "Eskisehir",
                                  "Gaziantep",
                                  "Giresun",
                                  "G\xFCm\xFCshane",
                                  "Hakk\xE2ri",
                                  "Antakya",
                                  "Isparta",
                                  "Mersin",
                                  "Istanbul",
                                  "Izmir",
                                  "Kars",
                                  "Kastamonu",
                                  "Kayseri",
                                  "Kirklareli",
                                  "Kirsehir",
                                  "Izmit",
                                  "Konya",
                                  "K\xFCtahya",
                                  "Malatya",
                                  "Manisa",
                                  "Kahramanmaras",
                                  "Mardin",
                                  "Mugla",
                                  "Mus",
                                  "Nevsehir",
                                  "Nigde",
                                  "Ordu",
                                  "Rize",
                                  "Adapazari",
                                  "Samsun",
                                  "Siirt",
                                  "Sinop",
                                  "Sivas",
                                  "Tekirdag",
                                  "Tokat",
                                  "Trabzon",
                                  "Tunceli",
                                  "Sanliurfa",
                                  "Usak",
                                  "Van",
                                  "Yozgat",
                                  "Zonguldak",
                                  "Aksaray",
                                  "Bayburt",
                                  "Karaman",
                                  "Kirikkale",
                                  "Batman",
                                  "Sirnak",
                                  "Bartin",
                                  "Ardahan",
                                  "Igdir",
                                  "Yalova",
                                  "Karab\xFCk",
                                  "Kilis",
                                  "Osmaniye",
                                  "D\xFC\x7a\x63\x65"};
  ASSERT_EQ(81u, std::size(capitals));
  for (const char* name : capitals) {
    const NodeIndex n = workspace.names().FindPlaceNode(name);
    ASSERT_NE(NONODE, n) << name;
    const char* found = workspace.names().PlaceNameOfNode(n);
    ASSERT_NE(nullptr, found) << name;
    EXPECT_STREQ(name, found);
  }
}

TEST_F(TurkeyData, RoutesAreNoShorterThanTheStraightLine) {
  const char* const cities[] = {"Istanbul", "Ankara", "Izmir",     "Antalya", "Trabzon",
                                "Van",      "Edirne", "Gaziantep", "Sinop",   "Bozcaada"};
  for (const char* from : cities) {
    for (const char* to : cities) {
      if (from == to) continue;
      SCOPED_TRACE(std::string(from) + " to " + to);
      const NodeIndex a = workspace.names().FindPlaceNode(from), b = workspace.names().FindPlaceNode(to);
      ASSERT_NE(NONODE, a);
      ASSERT_NE(NONODE, b);
      RouteLinks route = workspace.search().ComputeRoute(a, b).links;
      ASSERT_NE(nullptr, route);
      uint32_t minutes = 0;
      uint16_t distance = 0;
      workspace.search().RouteTotals(a, &minutes, &distance);
      uint32_t summed = 0;
      NodeIndex at = a;
      for (size_t k = 0; route[k] != NOROAD; ++k) {
        summed += workspace.network().LinkLength(route[k]);
        at = workspace.network().LinkTarget(route[k]);
      }
      FreeRoute(route);
      EXPECT_EQ(b, at);
      EXPECT_EQ(summed, distance);
      const double km = distance / 10.0, straight = StraightKm(a, b);
      EXPECT_GE(km, straight);
      EXPECT_LE(km, 2.0 * straight + 30.0);  // no absurd detour either
      EXPECT_GT(minutes, 0u);
    }
  }
}

// Reservoirs, rivers and ranges without a pass road lie between some towns: their routes go round
// (at least half as long again as the straight line, where a road straight across would be a
// quarter longer), while the bridges, dam roads and ferries of the time carry the routes that
// cross them (at most 1.4 times the straight line, where going round would be twice as long).
TEST_F(TurkeyData, RoutesGoRoundWaterAndRangesAndTakeTheirCrossings) {
  struct Pair {
    const char* from;
    const char* to;
    bool round;  // round the barrier, or over its crossing
    const char* why;
  };
  const Pair pairs[] = {
      {"Adiyaman", "Malatya", true, "the Malatya mountains"},
      {"Van", "Sirnak", true, "the Southeastern Taurus"},
      {"Agri", "Kars", true, "the mountains north of Agri"},
      {"Elazig", "Erzincan", true, "the Keban reservoir and the Munzur crest"},
      {"Mardin", "Batman", true, "the Tigris"},
      {"Samsun", "Erbaa", true, "the Canik mountains and the Yesilirmak gorge"},
      {"Mus", "Sason", true, "the crest south of the Mus plain"},
      {"Pamukova", "Sapanca", true, "the Samanli mountains"},
      {"Amasya", "Ladik", true, "Akdag"},
      {"Erbaa", "Tokat", true, "the mountains north of the Tokat basin"},
      {"Cankiri", "Iskilip", true, "the Kizilirmak"},
      {"Malatya", "Elazig", false, "the Karakaya reservoir, bridged at Komurhan"},
      {"Adiyaman", "Sanliurfa", false, "the Ataturk dam's road"},
      {"K\xE2hta", "Siverek", false, "the ferry over the Ataturk reservoir"},
      {"Elazig", "Pertek", false, "the ferry over the Keban reservoir"},
      {"Nizip", "Birecik", false, "the Euphrates bridge at Birecik"},
      {"Kalecik", "Sulakyurt", false, "the Kizilirmak bridge at Kalecik"},
      {"Kizilirmak", "Sungurlu", false, "the Kizilirmak bridge at Kizilirmak"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.from) + " to " + pair.to + ": " + pair.why);
    const NodeIndex a = workspace.names().FindPlaceNode(pair.from), b = workspace.names().FindPlaceNode(pair.to);
    ASSERT_NE(NONODE, a);
    ASSERT_NE(NONODE, b);
    RouteLinks route = workspace.search().ComputeRoute(a, b).links;
    ASSERT_NE(nullptr, route);
    FreeRoute(route);
    uint32_t minutes = 0;
    uint16_t distance = 0;
    workspace.search().RouteTotals(a, &minutes, &distance);
    const double km = distance / 10.0, straight = StraightKm(a, b);
    if (pair.round)
      EXPECT_GE(km, 1.5 * straight);
    else
      EXPECT_LE(km, 1.4 * straight);
  }
}

// One route of the route tool's --links listing: its links (link, length) and totals.
struct ListedRoute {
  std::vector<std::pair<uint32_t, uint32_t>> links;
  uint32_t minutes = 0, distance = 0;
};

// Runs tarvik-route with the options on the copied data set and keeps what it prints; false when
// it fails.
bool RunRouteTool(const std::filesystem::path& dir, const std::string& options, const std::string& from,
                  const std::string& to, std::string* out) {
  const char* bin = std::getenv("TARVIK_BIN");
  if (bin == nullptr) return false;
  const std::string command =
      std::string(bin) + "/tarvik-route " + options + " '" + dir.string() + "' '" + from + "' '" + to + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  out->clear();
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
  return pclose(pipe) == 0;
}

// Runs tarvik-route --links --alternatives on the copied data set; false when it fails.
bool ListAlternatives(const std::filesystem::path& dir, const std::string& from, const std::string& to,
                      std::vector<ListedRoute>* routes) {
  std::string out;
  if (!RunRouteTool(dir, "--links --alternatives", from, to, &out)) return false;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the two place names
  ListedRoute route;
  std::vector<std::vector<uint32_t>> rows;
  auto close = [&]() {
    if (rows.empty()) return;
    for (size_t k = 0; k + 1 < rows.size(); ++k) route.links.emplace_back(rows[k].at(0), rows[k].at(3));
    route.minutes = rows.back().at(0);
    route.distance = rows.back().at(1);
    routes->push_back(route);
    route = ListedRoute();
    rows.clear();
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      close();
      continue;
    }
    std::istringstream fields(line);
    std::vector<uint32_t> row;
    for (uint32_t v; fields >> v;) row.push_back(v);
    if (row.size() != 4 && row.size() != 2) return false;
    rows.push_back(row);
  }
  close();
  return true;
}

// Ankara to Istanbul: the main route runs 1.1 to 1.4 times the straight line, as the real road
// does, and the result screen's test (more than 5 km and more than a tenth of its length on roads
// the main route does not use) accepts at least one alternative, which is no faster than the main
// route.
TEST_F(TurkeyData, AnkaraToIstanbulHasAnAcceptedAlternative) {
  std::vector<ListedRoute> routes;
  ASSERT_TRUE(ListAlternatives(dir_, "Ankara", "Istanbul", &routes));
  ASSERT_GE(routes.size(), 2u);
  const double straight =
      StraightKm(workspace.names().FindPlaceNode("Ankara"), workspace.names().FindPlaceNode("Istanbul"));
  const double km = routes[0].distance / 10.0;
  EXPECT_GE(km, 1.1 * straight);
  EXPECT_LE(km, 1.4 * straight);
  std::set<uint32_t> used;
  for (const auto& link : routes[0].links) used.insert(link.first);
  for (size_t k = 1; k < routes.size(); ++k) {
    SCOPED_TRACE("alternative " + std::to_string(k));
    uint32_t shared = 0, summed = 0;
    for (const auto& link : routes[k].links) {
      summed += link.second;
      if (used.count(link.first)) shared += link.second;
    }
    EXPECT_EQ(summed, routes[k].distance);
    EXPECT_LT(shared + 50, routes[k].distance);
    EXPECT_LT(shared, routes[k].distance - routes[k].distance / 10);
    EXPECT_GE(routes[k].minutes, routes[0].minutes);
    for (const auto& link : routes[k].links) used.insert(link.first);
  }
}

// One route listing of the route tool (names as the data holds them): the names of its stops, in
// order, and its totals line.
struct Listing {
  std::vector<std::string> stops;
  std::string totals;
};

// The stop rows follow the table's head rule and end at the rule over the totals, whose line
// comes next. A stop where only the road changes has no name (its row begins with blanks).
bool ReadListing(const std::string& text, Listing* listing) {
  std::istringstream in(text);
  std::string line;
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  while (next() && line.rfind("-----", 0) != 0) {
  }
  while (next() && !line.empty() && line.find("--------") == std::string::npos) {
    std::string name = line.substr(0, 28);
    name.erase(name.find_last_not_of(' ') + 1);
    listing->stops.push_back(name);
  }
  while (next() && line.empty()) {
  }
  listing->totals = line;
  return !listing->stops.empty() && !listing->totals.empty();
}

// The motorways are those of the early 1990s: between towns that only later motorways join, the
// route is the same whether motorways are avoided or not, while the ones open then carry the
// routes along them.
TEST_F(TurkeyData, OnlyTheMotorwaysOfTheEraCarryRoutes) {
  struct Pair {
    const char* from;
    const char* to;
    bool motorway;  // a motorway of the time runs between them
    const char* why;
  };
  const Pair pairs[] = {
      {"Ankara", "Kizilcahamam", true, "the TEM from Gerede to Ankara"},
      {"Gebze", "Izmit", true, "the TEM from Istanbul to Duzce"},
      {"Izmir", "Urla", true, "the first stretch of the Cesme motorway, 1992"},
      {"Bursa", "Izmir", false, "the Gebze-Izmir motorway, 2016-19"},
      {"Ankara", "Nigde", false, "the Ankara-Nigde motorway, 2020"},
      {"Mersin", "Adana", false, "the Mersin-Tarsus-Adana motorway, later in the 1990s"},
      {"Adana", "Gaziantep", false, "the Adana-Gaziantep motorway, 1993-96"},
      {"Gaziantep", "Sanliurfa", false, "the Gaziantep-Sanliurfa motorway, 2006"},
      {"Izmir", "Aydin", false, "the Izmir-Aydin motorway, 1996"},
      {"Edirne", "Luleburgaz", false, "the motorway west of Kinali, finished 1997"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.from) + " to " + pair.to + ": " + pair.why);
    std::string any, avoiding;
    ASSERT_TRUE(RunRouteTool(dir_, "--raw", pair.from, pair.to, &any));
    ASSERT_TRUE(RunRouteTool(dir_, "--raw --avoid=motorway", pair.from, pair.to, &avoiding));
    ASSERT_FALSE(any.empty());
    if (pair.motorway)
      EXPECT_NE(any, avoiding);
    else
      EXPECT_EQ(any, avoiding);
  }
}

// The main roads run through the villages beside them, so the long description of a route between
// towns names some minor places that the short one leaves out: only minor places are added, the
// short description's stops keep their order, the totals do not change, a route of a few hundred
// km gains a handful (not dozens), and even the longest route stays far below the stop table's
// 149 rows.
TEST_F(TurkeyData, LongDescriptionsAddTheVillagesOnTheMainRoads) {
  std::set<std::string> minor;  // the minor places as the stop table shows them
  for (int32_t k = 0; k < workspace.names().PlaceNameCount(); ++k) {
    const std::string name = workspace.names().PlaceNameAt(k);
    if (name[0] == '+')
      minor.insert(name.substr(1, name.find('~') == std::string::npos ? std::string::npos : name.find('~') - 1));
  }
  struct Pair {
    const char* from;
    const char* to;
    size_t fewest, most;  // villages the long description adds
  };
  const Pair pairs[] = {
      {"Ankara", "Istanbul", 2, 10}, {"Izmir", "Antalya", 2, 10},  {"Samsun", "Ordu", 1, 6},
      {"Adana", "Gaziantep", 1, 6},  {"Edirne", "Hakkari", 5, 40},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.from) + " to " + pair.to);
    std::string shortText, longText;
    ASSERT_TRUE(RunRouteTool(dir_, "--raw", pair.from, pair.to, &shortText));
    ASSERT_TRUE(RunRouteTool(dir_, "--raw --long", pair.from, pair.to, &longText));
    Listing brief, full;
    ASSERT_TRUE(ReadListing(shortText, &brief)) << shortText;
    ASSERT_TRUE(ReadListing(longText, &full)) << longText;
    EXPECT_EQ(brief.totals, full.totals);
    std::vector<std::string> added;
    size_t next = 0;  // the short description's next stop, to be met in order
    for (const std::string& stop : full.stops) {
      if (next < brief.stops.size() && stop == brief.stops[next]) {
        ++next;
        continue;
      }
      added.push_back(stop);
      EXPECT_TRUE(minor.count(stop)) << stop << " is added but is no minor place";
    }
    EXPECT_EQ(brief.stops.size(), next) << "the short description's stops are not all in the long one, in order";
    EXPECT_GE(added.size(), pair.fewest);
    EXPECT_LE(added.size(), pair.most);
    EXPECT_LT(full.stops.size(), 149u);
  }
}

TEST_F(TurkeyData, BoundaryLinesLieInTheGridInAscendingOrder) {
  const std::vector<uint8_t> file = ReadFile(dir_ / "bound.ra");
  ASSERT_GT(file.size(), 8000u);
  ASSERT_EQ(0u, file.size() % 8);
  int previous = -1;
  for (size_t at = 0; at < file.size(); at += 8) {
    int16_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = static_cast<int16_t>(file[at + 2 * k] | (file[at + 2 * k + 1] << 8));
    for (int16_t c : v) ASSERT_GE(c, 0);
    ASSERT_LE(v[1], v[3]) << "record " << at / 8;
    ASSERT_GE(v[3], previous) << "record " << at / 8;
    previous = v[3];
  }
}

TEST_F(TurkeyData, BrandStationsMinorPlacesAndRoadNamesAreThere) {
  int stations = 0, minor = 0;
  for (int32_t k = 0; k < workspace.names().PlaceNameCount(); ++k) {
    const std::string name = workspace.names().PlaceNameAt(k);
    if (name.rfind("Orvel ", 0) == 0) ++stations;
    if (name[0] == '+') ++minor;
  }
  EXPECT_GE(stations, 24);
  EXPECT_GE(minor, 100);
  std::set<std::string> roads;
  for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l) {
    const char* name = workspace.names().RoadNameOf(l);
    if (name) roads.insert(name);
  }
  for (const char* name : {"E80;D100", "O-4(TEM)", "D750", "E90;D400", "O-3(TEM)"})
    EXPECT_TRUE(roads.count(name)) << name;
}

}  // namespace

#endif  // TARVIK_DATA_TR
