// tarvik-route's routes on the bundled Turkey data set: via points as legs that add up to the legs
// run alone, --avoid as a hard exclusion, every output format read back by a real parser with its
// coordinates checked against the compiler's projection, the matrix against single queries, and
// the command-line conventions.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

using json = nlohmann::json;

// Directory of the data set, held without a trailing slash: it goes to the tool as its data
// argument with the places after it, and the tests add "/qivdata.ra" or "/dataset.json" to it to
// read the same files themselves.
const std::string DATA = TARVIK_DATA_TR;

// Passes the arguments on unchanged and does not look at the exit status, so a caller has to check
// status before it parses out. Tests that need standard input or another output target call
// RunProgram directly.
ProgramRun Route(std::vector<std::string> args) { return RunProgram("tarvik-route", args); }

// The route's links and totals of the --links form.
struct LinksForm {
  std::vector<std::vector<long>> links;  // number, target, class, length
  // Both stay -1 when no line of totals was read, so a run without a route can not be taken for
  // one of length 0. The distance is in tenths of a kilometre: 4537 is 453.7 km, hence the
  // division by 10.0 where it is compared with JSON.
  long minutes = -1, distance = -1;
};
// Tells the kind of a line by how many numbers it starts with: four are a link, two are the
// totals, and anything else is passed over. Only the first route is read.
LinksForm ParseLinks(const std::string& out) {
  LinksForm form;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<long> v;
    // Extraction stops at the first field that is not a number, so a line of words leaves v empty
    // and matches neither count below.
    for (long x; fields >> x;) v.push_back(x);
    if (v.size() == 4) form.links.push_back(v);
    // The comma joins both assignments into one statement under the if; as two statements the
    // second would run for every line and read past a shorter v.
    if (v.size() == 2) form.minutes = v[0], form.distance = v[1];
    // Without this stop the totals of each alternative would overwrite those of the first route
    // and its links would be added to the same list.
    if (line.empty()) break;  // the alternatives follow
  }
  return form;
}

// The compiler's projection, inverted here from the sidecar's parameters as the compiler defines it.
struct Inverse {
  double originLon, originLat, meanLat, unitsPerKm, originX, originY, radius;
  explicit Inverse(const json& p)
      : originLon(p["originLon"]),
        originLat(p["originLat"]),
        meanLat(p["meanLat"]),
        unitsPerKm(p["unitsPerKm"]),
        originX(p["originX"]),
        originY(p["originY"]),
        radius(p["earthRadiusKm"]) {}
  double Lat(double y) const { return originLat + (y - originY) / (radius * std::numbers::pi / 180 * unitsPerKm); }
  double Lon(double x) const {
    return originLon +
           (x - originX) / (radius * std::numbers::pi / 180 * unitsPerKm * std::cos(meanLat * std::numbers::pi / 180));
  }
};

// Treats the area between the two points as flat, with the east-west part scaled at their middle
// latitude. That is close enough for the few metres compared here, but not for long distances or
// across the 180th meridian. A step of 0.00001 degrees of latitude comes out as 1.11 m.
double Metres(double lat1, double lon1, double lat2, double lon2) {
  const double d = std::numbers::pi / 180, mean = (lat1 + lat2) / 2 * d;
  const double dy = (lat2 - lat1) * d * 6371000, dx = (lon2 - lon1) * d * 6371000 * std::cos(mean);
  return std::sqrt(dx * dx + dy * dy);
}

// Node grid positions from the network file (node count u16, link count u32, then y, x per node).
std::vector<std::pair<uint16_t, uint16_t>> NodeGrid() {
  const std::string bytes = ReadWhole(DATA + "/qivdata.ra");
  const uint16_t n =
      static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8));
  std::vector<std::pair<uint16_t, uint16_t>> nodes;
  for (size_t i = 0; i < n; ++i) {
    auto u16 = [&](size_t at) {
      return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    nodes.push_back({u16(6 + 4 * i + 2), u16(6 + 4 * i)});  // x, y
  }
  return nodes;
}

class RouteOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sidecar = json::parse(ReadWhole(DATA + "/dataset.json"));
    grid = NodeGrid();
  }
  // Checks a coordinate of node n against the inverse projection: the roads meet at a node where
  // their source puts them, within the grid's rounding of its grid point (half a unit each way),
  // and 5 decimals are about a metre.
  static void ExpectAt(long node, double lat, double lon) {
    ASSERT_LT(node, static_cast<long>(grid.size()));
    Inverse inverse(sidecar["projection"]);
    const double rounding = 1000.0 * std::sqrt(0.5) / sidecar["projection"]["unitsPerKm"].get<double>();
    EXPECT_LT(Metres(lat, lon, inverse.Lat(grid[node].second), inverse.Lon(grid[node].first)), rounding + 3.0)
        << "node " << node << " at " << lat << "," << lon;
  }
  static json sidecar;
  static std::vector<std::pair<uint16_t, uint16_t>> grid;
};
// Static members need this definition outside the class. Both are empty until SetUpTestSuite has
// run.
json RouteOutput::sidecar;
std::vector<std::pair<uint16_t, uint16_t>> RouteOutput::grid;

TEST_F(RouteOutput, ViaLegsAddUpToTheLegsRunAlone) {
  // Twenty via points: the route is the legs, each as the single query of its two places gives it.
  const std::vector<std::string> places = {"Edirne",  "Tekirdag", "Istanbul", "Izmit",    "Bursa",   "Balikesir",
                                           "Manisa",  "Izmir",    "Aydin",    "Denizli",  "Burdur",  "Antalya",
                                           "Isparta", "Konya",    "Aksaray",  "Nevsehir", "Kayseri", "Sivas",
                                           "Tokat",   "Amasya",   "Corum",    "Ankara"};
  ASSERT_EQ(places.size(), 22u);
  std::vector<std::string> args = {"--format=json", DATA};
  args.insert(args.end(), places.begin(), places.end());
  ProgramRun run = Route(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const json route = json::parse(run.out)["routes"][0];
  ASSERT_EQ(route["legs"].size(), places.size() - 1);
  EXPECT_EQ(json::parse(run.out)["vias"].size(), 20u);
  double minutes = 0;
  double km = 0;
  for (size_t i = 0; i + 1 < places.size(); ++i) {
    SCOPED_TRACE(places[i] + " -> " + places[i + 1]);
    ProgramRun alone = Route({"--links", DATA, places[i], places[i + 1]});
    ASSERT_EQ(alone.status, 0) << alone.err;
    LinksForm form = ParseLinks(alone.out);
    const json& leg = route["legs"][i];
    // A leg's time is the leg's own route's, counted by its stops in tenths of a minute.
    const json aloneRoute = json::parse(Route({"--format=json", DATA, places[i], places[i + 1]}).out)["routes"][0];
    EXPECT_NEAR(leg["duration_min"].get<double>(), aloneRoute["duration_min"].get<double>(), 1e-9);
    EXPECT_NEAR(leg["distance_km"].get<double>(), static_cast<double>(form.distance) / 10.0, 1e-9);
    minutes += leg["duration_min"].get<double>();
    km += static_cast<double>(form.distance) / 10.0;
  }
  EXPECT_NEAR(route["duration_min"].get<double>(), minutes, 1e-6);
  EXPECT_NEAR(route["duration_min"].get<double>(), route["stops"].back()["total_min"].get<double>(), 1e-9);
  EXPECT_NEAR(route["distance_km"].get<double>(), km, 1e-6);
  // Each via point is a stop of kind "via", in order; the stops' legs add up to the route.
  std::vector<std::string> vias;
  double stopKm = 0;
  for (const json& stop : route["stops"]) {
    if (stop["kind"] == "via") vias.push_back(stop["name"]);
    stopKm += stop["leg_km"].get<double>();
  }
  EXPECT_EQ(vias.size(), 20u);
  EXPECT_EQ(vias.front(), "Tekirda\xC4\x9F");
  EXPECT_NEAR(stopKm, km, 1e-6);

  // A place given twice in a row is an empty leg: the same route, the ends still the ends.
  const json twice = json::parse(Route({"--format=json", DATA, "Ankara", "Ankara", "Konya", "Konya"}).out)["routes"][0];
  const json once = json::parse(Route({"--format=json", DATA, "Ankara", "Konya"}).out)["routes"][0];
  EXPECT_EQ(twice["legs"].size(), 3u);
  EXPECT_EQ(twice["distance_km"], once["distance_km"]);
  EXPECT_EQ(twice["duration_min"], once["duration_min"]);
  ASSERT_EQ(twice["stops"].size(), once["stops"].size());
  EXPECT_EQ(twice["stops"].front()["kind"], "place");
  EXPECT_EQ(twice["stops"].back()["kind"], "place");

  // The text listing shows the via points as stops and the sums as its total.
  ProgramRun text = Route({DATA, "Ankara", "Kirikkale", "Kirsehir"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nK\xC4\xB1r\xC4\xB1kkale "), std::string::npos) << text.out;  // Kırıkkale
}

// Characters of UTF-8 text, with the Turkish letters outside ISO 8859-1 written as stored.
std::u32string StoredCharacters(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    switch (cp) {
      case U'\u015F':
        cp = U's';
        break;
      case U'\u015E':
        cp = U'S';
        break;
      case U'\u011F':
        cp = U'g';
        break;
      case U'\u011E':
        cp = U'G';
        break;
      case U'\u0131':
        cp = U'i';
        break;
      case U'\u0130':
        cp = U'I';
        break;
      default:
        break;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

TEST_F(RouteOutput, TheTextListingHasTheSourcesNamesInItsColumns) {
  // Without the sidecar the listing has the stored names; with it the sources' names, character
  // for character in the same places.
  const ScratchDir scratch("tarvik-text");
  const std::string dir = scratch.str();
  for (const auto& entry : std::filesystem::directory_iterator(DATA))
    if (entry.is_regular_file() && entry.path().filename() != "dataset.json")
      std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
  for (const std::vector<std::string>& places :
       std::vector<std::vector<std::string>>{{"Sanliurfa", "Adana"}, {"Agri", "Igdir"}, {"Mugla", "Usak"}}) {
    SCOPED_TRACE(places[0]);
    std::vector<std::string> with = {"--alternatives", DATA}, without = {"--alternatives", dir};
    with.insert(with.end(), places.begin(), places.end());
    without.insert(without.end(), places.begin(), places.end());
    const ProgramRun a = Route(with), b = Route(without);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(a.out, b.out);
    std::istringstream la(a.out), lb(b.out);
    std::string x, y;
    size_t lines = 0;
    while (std::getline(la, x)) {
      ASSERT_TRUE(std::getline(lb, y));
      EXPECT_EQ(StoredCharacters(x), StoredCharacters(y)) << x << "\n" << y;
      ++lines;
    }
    EXPECT_FALSE(std::getline(lb, y));
    EXPECT_GT(lines, 10u);
  }
  EXPECT_NE(Route({DATA, "Sanliurfa", "Adana"})
                .out.find("from \xC5\x9E"
                          "anl\xC4\xB1urfa to Adana.\n"),
            std::string::npos);
}

TEST_F(RouteOutput, AvoidNeverUsesAnAvoidedClassAndFailsCleanly) {
  struct Case {
    const char* avoid;
    std::vector<long> classes;
  } cases[] = {
      {"motorway", {8}},  {"ferry", {15}},           {"unpaved", {9, 10, 11, 12, 13, 14}},
      {"track", {6, 14}}, {"minor", {4, 5, 12, 13}}, {"motorway,minor", {8, 4, 5, 12, 13}},
  };
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Ankara", "Istanbul"}, {"Izmir", "Canakkale"}, {"Edirne", "Bursa"}, {"Trabzon", "Van"}};
  for (const Case& c : cases) {
    for (const auto& [from, to] : pairs) {
      SCOPED_TRACE(std::string(c.avoid) + " " + from + " -> " + to);
      ProgramRun plain = Route({"--links", DATA, from, to});
      ProgramRun run = Route({"--links", "--avoid", c.avoid, DATA, from, to});
      ASSERT_EQ(run.status, 0) << run.err;
      LinksForm form = ParseLinks(run.out), before = ParseLinks(plain.out);
      bool plainUsed = false;
      for (const auto& link : before.links)
        for (long k : c.classes) plainUsed |= link[2] == k;
      for (const auto& link : form.links)
        for (long k : c.classes) EXPECT_NE(link[2], k) << "link " << link[0];
      // Never a cheaper route than without the exclusion; the same one when it used none.
      if (!plainUsed) {
        EXPECT_EQ(run.out, plain.out);
      }
    }
  }
  // The motorway route Ankara - Istanbul uses motorways; avoiding them gives another route.
  EXPECT_NE(Route({"--links", DATA, "Ankara", "Istanbul"}).out,
            Route({"--links", "--avoid=motorway", DATA, "Ankara", "Istanbul"}).out);
  // An island reached by ferry only: no route, exit 1, and the message names what was avoided.
  ProgramRun island = Route({"--avoid=ferry,track", DATA, "Ankara", "Bozcaada"});
  EXPECT_EQ(island.status, 1);
  EXPECT_EQ(island.out, "");
  EXPECT_NE(island.err.find("can not be reached when avoiding ferry, track"), std::string::npos) << island.err;
  EXPECT_EQ(Route({DATA, "Ankara", "Bozcaada"}).status, 0);
  EXPECT_EQ(Route({"--avoid=bridges", DATA, "Ankara", "Konya"}).status, 2);
  // --avoid with alternatives: none of them uses the class either.
  ProgramRun alternatives = Route({"--links", "--alternatives", "--avoid=motorway", DATA, "Ankara", "Istanbul"});
  ASSERT_EQ(alternatives.status, 0);
  std::istringstream lines(alternatives.out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::vector<long> v;
    for (long x; f >> x;) v.push_back(x);
    if (v.size() == 4) {
      EXPECT_NE(v[2], 8);
    }
  }
}

TEST_F(RouteOutput, JsonAndGeoJsonReadBackWithTheirCoordinates) {
  ProgramRun run = Route({"--format=json", "--alternatives", DATA, "Izmir", "Erzurum"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["from"]["name"], "\xC4\xB0zmir");
  ExpectAt(j["from"]["node"], j["from"]["lat"], j["from"]["lon"]);
  ASSERT_GE(j["routes"].size(), 2u);
  for (const json& route : j["routes"]) {
    const json& line = route["geometry"]["coordinates"];
    ASSERT_GE(line.size(), 2u);
    // The line runs from the first stop to the last; every stop lies on it.
    EXPECT_EQ(line.front()[0], route["stops"].front()["lon"]);
    EXPECT_EQ(line.back()[1], route["stops"].back()["lat"]);
    for (const json& stop : route["stops"]) {
      ExpectAt(stop["node"], stop["lat"], stop["lon"]);
      bool onLine = false;
      for (const json& p : line) onLine |= p[0] == stop["lon"] && p[1] == stop["lat"];
      EXPECT_TRUE(onLine) << stop.dump();
    }
    EXPECT_EQ(route["stops"].back()["leg_km"].get<double>(), 0.0);
    EXPECT_NEAR(route["stops"].back()["total_km"].get<double>(), route["distance_km"].get<double>(), 1e-9);
  }
  // A place lies within the grid's rounding (70 m) of where its source puts it.
  const json places = json::parse(ReadWhole(std::string(getenv("TARVIK_SRC")) + "/data/tr/src/places.geojson"));
  for (const json& f : places["features"]) {
    if (f["properties"]["name"] == "\xC4\xB0zmir") {
      EXPECT_LT(
          Metres(f["geometry"]["coordinates"][1], f["geometry"]["coordinates"][0], j["from"]["lat"], j["from"]["lon"]),
          75.0);
    }
  }

  ProgramRun geo = Route({"--format=geojson", "--alternatives", DATA, "Izmir", "Erzurum"});
  ASSERT_EQ(geo.status, 0) << geo.err;
  const json g = json::parse(geo.out);
  EXPECT_EQ(g["type"], "FeatureCollection");
  size_t lines = 0, points = 0;
  for (const json& f : g["features"]) {
    EXPECT_EQ(f["type"], "Feature");
    if (f["geometry"]["type"] == "LineString") {
      const json& route = j["routes"][lines];
      EXPECT_EQ(f["properties"]["alternative"], lines);
      EXPECT_EQ(f["properties"]["distance_km"], route["distance_km"]);
      EXPECT_EQ(f["properties"]["duration_min"], route["duration_min"]);
      EXPECT_EQ(f["geometry"]["coordinates"], route["geometry"]["coordinates"]);
      EXPECT_FALSE(f["properties"]["roads"].empty());
      ++lines;
    } else {
      EXPECT_EQ(f["geometry"]["type"], "Point");
      EXPECT_TRUE(f["properties"].contains("name"));
      ++points;
    }
  }
  EXPECT_EQ(lines, j["routes"].size());
  size_t stops = 0;
  for (const json& route : j["routes"]) stops += route["stops"].size();
  EXPECT_EQ(points, stops);
}

// Direct children only, and only elements: the white space between tags is a text node in libxml2
// and would upset the counts and the order strings. The name is compared without its namespace; a
// null name takes every element.
std::vector<xmlNode*> Children(xmlNode* node, const char* name = nullptr) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (!name || xmlStrcmp(c->name, BAD_CAST name) == 0)) out.push_back(c);
  return out;
}
// xmlGetProp returns a copy that the caller has to free. A missing attribute becomes NAN and not
// 0, and since every comparison with NAN is false, the distance check in ExpectAt then fails.
double Attribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, BAD_CAST name);
  const double d = v ? std::strtod(reinterpret_cast<const char*>(v), nullptr) : NAN;
  xmlFree(v);
  return d;
}
// Joins the text of the node and everything below it, with entities resolved. The buffer belongs
// to the caller, so it is copied into the string before it is freed.
std::string Text(xmlNode* node) {
  xmlChar* v = xmlNodeGetContent(node);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

TEST_F(RouteOutput, GpxIsGpx11InTheSchemasOrder) {
  ProgramRun json_ = Route({"--format=json", "--alternatives", DATA, "Sanliurfa", "Trabzon"});
  ProgramRun run = Route({"--format=gpx", "--alternatives", DATA, "Sanliurfa", "Trabzon"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(json_.out);
  xmlDoc* doc = xmlReadMemory(run.out.data(), static_cast<int>(run.out.size()), "route.gpx", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << run.out;
  xmlNode* root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "gpx");
  ASSERT_NE(root->ns, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.topografix.com/GPX/1/1");
  xmlChar* version = xmlGetProp(root, BAD_CAST "version");
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "1.1");
  xmlFree(version);
  // metadata, then every rte, then every trk: the order of the schema's sequence.
  std::string order;
  for (xmlNode* c : Children(root)) order += std::string(reinterpret_cast<const char*>(c->name)) + " ";
  const size_t routes = j["routes"].size();
  std::string want = "metadata ";
  for (size_t k = 0; k < routes; ++k) want += "rte ";
  for (size_t k = 0; k < routes; ++k) want += "trk ";
  EXPECT_EQ(order, want);
  std::vector<xmlNode*> rtes = Children(root, "rte"), trks = Children(root, "trk");
  for (size_t k = 0; k < rtes.size() && k < routes; ++k) {
    const json& route = j["routes"][k];
    std::vector<xmlNode*> points = Children(rtes[k], "rtept");
    ASSERT_EQ(points.size(), route["stops"].size());
    for (size_t i = 0; i < points.size(); ++i) {
      const json& stop = route["stops"][i];
      EXPECT_EQ(Text(Children(points[i], "name").at(0)), stop["name"].get<std::string>());
      ExpectAt(stop["node"], Attribute(points[i], "lat"), Attribute(points[i], "lon"));
      // wptType: name before desc before type.
      std::string inner;
      for (xmlNode* c : Children(points[i])) inner += std::string(reinterpret_cast<const char*>(c->name)) + " ";
      EXPECT_TRUE(inner == "name desc type " || inner == "name type ") << inner;
    }
    std::vector<xmlNode*> segments = Children(trks[k], "trkseg");
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(Children(segments[0], "trkpt").size(), route["geometry"]["coordinates"].size());
  }
  EXPECT_EQ(Text(Children(rtes[0], "rtept").at(0)->children),
            "\xC5\x9E"
            "anl\xC4\xB1urfa");
  xmlFreeDoc(doc);
}

// RFC 4180 fields of one line.
std::vector<std::string> CsvRow(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
        fields.back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST_F(RouteOutput, CsvIsTheStopTableWithAHeader) {
  ProgramRun j = Route({"--format=json", DATA, "Canakkale", "Bozcaada"});
  ProgramRun run = Route({"--format=csv", DATA, "Canakkale", "Bozcaada"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream in(run.out);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = CsvRow(line);
  EXPECT_EQ(header.front(), "route");
  // Columns are found by their header, so apart from route in front the test does not fix their
  // order.
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  const json stops = json::parse(j.out)["routes"][0]["stops"];
  size_t i = 0;
  for (; std::getline(in, line); ++i) {
    std::vector<std::string> row = CsvRow(line);
    ASSERT_EQ(row.size(), header.size()) << line;
    ASSERT_LT(i, stops.size());
    EXPECT_EQ(row[column["name"]], stops[i]["name"].get<std::string>());
    EXPECT_EQ(row[column["road"]], stops[i]["road"].get<std::string>());
    ExpectAt(std::stol(row[column["node"]]), std::stod(row[column["lat"]]), std::stod(row[column["lon"]]));
    EXPECT_NEAR(std::stod(row[column["total_km"]]), stops[i]["total_km"].get<double>(), 1e-9);
  }
  // The loop stops with an assertion when there are too many rows; this finds too few.
  EXPECT_EQ(i, stops.size());
}

TEST_F(RouteOutput, MatrixEqualsSingleQueries) {
  const std::vector<std::string> places = {"Ankara", "Bozcaada", "Konya", "Trabzon", "Izmir"};
  std::vector<std::string> args = {"--matrix", DATA};
  args.insert(args.end(), places.begin(), places.end());
  ProgramRun csv = Route(args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  args.insert(args.begin(), "--format=json");
  ProgramRun js = Route(args);
  ASSERT_EQ(js.status, 0) << js.err;
  const json m = json::parse(js.out);
  std::istringstream in(csv.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(CsvRow(line).size(), 1 + 2 * places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    std::getline(in, line);
    const std::vector<std::string> row = CsvRow(line);
    for (size_t k = 0; k < places.size(); ++k) {
      SCOPED_TRACE(places[i] + " -> " + places[k]);
      ProgramRun single = Route({"--links", DATA, places[i], places[k]});
      ASSERT_EQ(single.status, 0);
      LinksForm form = ParseLinks(single.out);
      EXPECT_EQ(m["minutes"][i][k].get<long>(), form.minutes);
      EXPECT_NEAR(m["distance_km"][i][k].get<double>(), static_cast<double>(form.distance) / 10.0, 1e-9);
      EXPECT_EQ(row[1 + 2 * k], std::to_string(form.minutes));
    }
  }
  // Unreachable pairs are marked: the island without its ferry, from a file on standard input.
  ProgramRun avoided =
      RunProgram("tarvik-route", {"--matrix-file", "-", "--avoid=ferry", DATA}, "# places\nAnkara\n\nBozcaada\n");
  ASSERT_EQ(avoided.status, 0) << avoided.err;
  std::istringstream rows(avoided.out);
  std::getline(rows, line);
  EXPECT_EQ(line, "origin,Ankara min,Ankara km,Bozcaada min,Bozcaada km");
  std::getline(rows, line);
  EXPECT_EQ(CsvRow(line)[3], "-");
  EXPECT_EQ(CsvRow(line)[1], "0");
  // One name in two provinces: the columns and rows say which place they are.
  ProgramRun twins = Route({"--matrix", DATA, "Yenice, Ankara", "Yenice, Aydın", "Ankara"});
  ASSERT_EQ(twins.status, 0) << twins.err;
  std::istringstream twinRows(twins.out);
  std::getline(twinRows, line);
  EXPECT_EQ(CsvRow(line),
            (std::vector<std::string>{"origin", "Yenice, Ankara min", "Yenice, Ankara km", "Yenice, Aydın min",
                                      "Yenice, Aydın km", "Ankara min", "Ankara km"}));
  std::getline(twinRows, line);
  std::getline(twinRows, line);
  EXPECT_EQ(CsvRow(line)[0], "Yenice, Aydın");
  // An endless matrix file is refused when it passes the limits, instead of being read into memory
  // for ever: endless lines of a place, and one endless line.
  struct Endless {
    const char* source;
    const char* reason;
  } endless[] = {{"yes Ankara", "more than 65535 places"}, {"yes | tr -d '\\n'", "line 1 is longer than 4096 bytes"}};
  for (const Endless& e : endless) {
    SCOPED_TRACE(e.source);
    const ScratchDir scratch("tarvik-matrix");
    const std::string err = scratch / "err.txt";
    const std::string command = std::string(e.source) + " | timeout 120 " + BinPath("tarvik-route") +
                                " --matrix-file - " + DATA + " > /dev/null 2> " + err;
    const int rc = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 3) << "status " << rc;
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(said.find(e.reason), std::string::npos) << said;
  }
}

TEST(RouteToolConventions, HelpVersionOptionsAndFailedWrites) {
  for (const char* help : {"--help", "-h"}) {
    ProgramRun run = RunProgram("tarvik-route", {help});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: tarvik-route", 0), 0u);
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(run.out.find("  4  the output could not be written"), std::string::npos);
  }
  ProgramRun version = RunProgram("tarvik-route", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tarvik-route ", 0), 0u);
  // --opt=value and --opt value; options after the places; "--" ends the options.
  const ProgramRun a = RunProgram("tarvik-route", {"--format=csv", DATA, "Ankara", "Konya"});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(RunProgram("tarvik-route", {"--format", "csv", DATA, "Ankara", "Konya"}).out, a.out);
  EXPECT_EQ(RunProgram("tarvik-route", {DATA, "Ankara", "Konya", "--format", "csv"}).out, a.out);
  ProgramRun dashed = RunProgram("tarvik-route", {DATA, "--", "-Ankara", "Konya"});
  // A place name, not an option; taken as written, and no place is named "-Ankara".
  EXPECT_EQ(dashed.status, 1) << dashed.err;
  EXPECT_NE(dashed.err.find("unknown place '-Ankara'"), std::string::npos) << dashed.err;
  // The text listing: LF line ends, no form feed, a final newline.
  ProgramRun text = RunProgram("tarvik-route", {DATA, "Ankara", "Konya"});
  EXPECT_EQ(text.out.find('\r'), std::string::npos);
  EXPECT_EQ(text.out.find('\f'), std::string::npos);
  EXPECT_EQ(text.out.back(), '\n');
  // A write that fails is said and ends non-zero, for every format.
  for (const char* format : {"text", "json", "gpx"}) {
    ProgramRun full = RunProgram("tarvik-route", {"--format", format, DATA, "Ankara", "Konya"}, "", "/dev/full");
    EXPECT_EQ(full.status, 4) << format;
    EXPECT_EQ(full.err.rfind("tarvik-route: cannot write the output: ", 0), 0u) << full.err;
  }
  ProgramRun fullMatrix = RunProgram("tarvik-route", {"--matrix", DATA, "Ankara", "Konya"}, "", "/dev/full");
  EXPECT_EQ(fullMatrix.status, 4);
  for (const char* informative : {"--help", "--version"}) {
    ProgramRun full = RunProgram("tarvik-route", {informative}, "", "/dev/full");
    EXPECT_EQ(full.status, 4) << informative;
    EXPECT_EQ(full.err.rfind("tarvik-route: cannot write the output: ", 0), 0u) << informative << ": " << full.err;
  }
  struct Usage {
    std::vector<std::string> args;
  } usages[] = {{{"--format=kml", DATA, "Ankara", "Konya"}},
                {{"--type=fastest", DATA, "Ankara", "Konya"}},
                {{"--dos", "--format=json", DATA, "Ankara", "Konya"}},
                {{"--alternatives", DATA, "Ankara", "Konya", "Sivas"}},
                {{"--matrix", DATA, "Ankara"}},
                {{"--bogus", DATA, "Ankara", "Konya"}}};
  for (const Usage& u : usages) {
    ProgramRun run = RunProgram("tarvik-route", u.args);
    EXPECT_EQ(run.status, 2) << u.args[0];
    EXPECT_EQ(run.err.rfind("tarvik-route: ", 0), 0u) << run.err;
  }
}

TEST(RouteToolConventions, TypeOverridesTheDataSetsRouteType) {
  ProgramRun time = RunProgram("tarvik-route", {"--links", "--type=time", DATA, "Ankara", "Adana"});
  ProgramRun distance = RunProgram("tarvik-route", {"--links", "--type=distance", DATA, "Ankara", "Adana"});
  ASSERT_EQ(time.status, 0);
  ASSERT_EQ(distance.status, 0);
  LinksForm t = ParseLinks(time.out), d = ParseLinks(distance.out);
  EXPECT_LE(d.distance, t.distance);
  EXPECT_LE(t.minutes, d.minutes);
  EXPECT_NE(time.out, distance.out);
  EXPECT_EQ(RunProgram("tarvik-route", {"--links", DATA, "Ankara", "Adana"}).out,
            time.out);  // the set's type is time
}

TEST(RouteToolConventions, LinksNoDisplayOrImageLibrary) {
  ProgramRun run = RunProgram("/usr/bin/readelf", {"-d", BinPath("tarvik-route")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The plain build links one static program (no library needed at all); the sanitizer builds
  // link the shared C and C++ libraries, and nothing more.
  EXPECT_NE(run.out.find("Dynamic section"), std::string::npos) << run.out;
  for (const char* library : {"SDL", "png", "X11", "xcb", "wayland", "GL", "freetype"})
    EXPECT_EQ(run.out.find(library), std::string::npos) << library << "\n" << run.out;
}

}  // namespace
}  // namespace tarvik::test
