// The OpenStreetMap round trip of the bundled Turkey sources: written as OSM with dual
// carriageways, roundabouts, slip roads and zigzag shape (tarvik-osm-export --round-trip), read
// back by the compiler's OSM input, and routed by distance between provincial capitals beside the
// data set compiled from the GeoJSON sources. The generalisation has to undo what the writer
// added; the routes must agree within 2 % for at least 95 % of the pairs. (bench/osm/roundtrip.py
// does the same at full density for all 3,240 pairs of the 81 capitals.)
#ifdef TARVIK_WITH_OSM
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

// The route's distance in km from tarvik-route --links (its last line: minutes, tenths of km).
double RouteKm(const std::string& bin, const fs::path& data, const std::string& from, const std::string& to) {
  int status = 0;
  const std::string out =
      RunCommand("'" + bin + "/tarvik-route' --links '" + data.string() + "' '" + from + "' '" + to + "' 2>/dev/null", &status);
  if (status != 0) return -1;
  const size_t last = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
  std::istringstream line(out.substr(last == std::string::npos ? 0 : last + 1));
  long minutes = 0, tenths = -1;
  line >> minutes >> tenths;
  return tenths < 0 ? -1 : tenths / 10.0;
}

TEST(OsmRoundTrip, TurkeyComesBackWithinTwoPercent) {
  const char* bin = std::getenv("TARVIK_BIN");
  const char* srcRoot = std::getenv("TARVIK_SRC");
  ASSERT_NE(nullptr, bin);
  ASSERT_NE(nullptr, srcRoot);
  const fs::path src = fs::path(srcRoot) / "data/tr/src";
  const fs::path work = fs::temp_directory_path() / ("tarvik_osm_roundtrip_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  // Both data sets route by distance.
  std::ifstream in(src / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string settings = text.str();
  const size_t at = settings.find("\"routeType\": 0");
  ASSERT_NE(std::string::npos, at);
  settings.replace(at, 14, "\"routeType\": 1");
  std::ofstream(work / "settings.json") << settings;
  const std::string sources = "'" + (src / "places.geojson").string() + "' '" + (src / "roads.geojson").string() +
                              "' '" + (src / "boundaries.geojson").string() + "'";
  const std::string osm = (work / "tr.osm.pbf").string();
  int status = 0;
  // Shape points every 500 m keep the test quick; the benchmark takes them every 200 m.
  RunCommand(std::string("'") + bin + "/tarvik-osm-export' --round-trip --spacing 0.5 --out '" + osm + "' " + sources, &status);
  ASSERT_EQ(0, status);
  const std::string mkdata = std::string("'") + bin + "/tarvik-mkdata' --settings '" + (work / "settings.json").string() + "'";
  RunCommand(mkdata + " --out '" + (work / "geojson").string() + "' " + sources, &status);
  ASSERT_EQ(0, status);
  const std::string report = RunCommand(mkdata + " --out '" + (work / "osm").string() + "' '" + osm + "'", &status);
  ASSERT_EQ(0, status) << report;
  // The writer drew motorways and main roads twice, with slip roads: the import folds them.
  EXPECT_NE(std::string::npos, report.find("class  8 motorway")) << report;

  const char* const capitals[] = {"Istanbul", "Ankara", "Izmir", "Edirne", "Antalya", "Trabzon", "Van",
                                  "Samsun", "Gaziantep", "Erzurum", "Bolu", "Adapazari", "Izmit", "Sinop"};
  int pairs = 0, within = 0;
  std::string worst;
  for (size_t i = 0; i < std::size(capitals); ++i) {
    for (size_t j = i + 1; j < std::size(capitals); ++j) {
      ++pairs;
      const double a = RouteKm(bin, work / "geojson", capitals[i], capitals[j]);
      const double b = RouteKm(bin, work / "osm", capitals[i], capitals[j]);
      ASSERT_GT(a, 0) << capitals[i] << " " << capitals[j];
      ASSERT_GT(b, 0) << capitals[i] << " " << capitals[j];
      if (std::abs(a - b) <= 0.02 * a) ++within;
      else worst += std::string(capitals[i]) + "-" + capitals[j] + ": " + std::to_string(a) + " vs " + std::to_string(b) + "\n";
    }
  }
  EXPECT_GE(within, std::ceil(0.95 * pairs)) << worst;
  fs::remove_all(work);
}

}  // namespace
#endif  // TARVIK_WITH_OSM
