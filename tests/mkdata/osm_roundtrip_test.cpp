// The OpenStreetMap round trip of the bundled Turkey sources: written as OSM with dual
// carriageways, roundabouts, slip roads and zigzag shape (tarvik-osm-export --round-trip), read
// back by the compiler's OSM input, and routed by distance between provincial capitals beside the
// data set compiled from the GeoJSON sources, all 3,240 pairs of the 81 provincial capitals. The
// generalisation has to undo what the writer added; the routes must agree within 2 % for at least
// 95 % of the pairs. (bench/osm/roundtrip.py does the same with a shape point every 200 m or less.)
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

#include "tests/support/scratch_dir.h"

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

// The 81 provincial capitals, as a typed search finds them (accents optional).
const char* const CAPITALS =
    "Adana Adiyaman Afyonkarahisar Agri Amasya Ankara Antalya Artvin Aydin Balikesir Bilecik Bingol Bitlis "
    "Bolu Burdur Bursa Canakkale Cankiri Corum Denizli Diyarbakir Edirne Elazig Erzincan Erzurum Eskisehir "
    "Gaziantep Giresun Gumushane Hakkari Antakya Isparta Mersin Istanbul Izmir Kars Kastamonu Kayseri "
    "Kirklareli Kirsehir Izmit Konya Kutahya Malatya Manisa Kahramanmaras Mardin Mugla Mus Nevsehir Nigde "
    "Ordu Rize Adapazari Samsun Siirt Sinop Sivas Tekirdag Tokat Trabzon Tunceli Sanliurfa Usak Van Yozgat "
    "Zonguldak Aksaray Bayburt Karaman Kirikkale Batman Sirnak Bartin Ardahan Igdir Yalova Karabuk Kilis "
    "Osmaniye Duzce";

// The distances in km between every pair of the capitals (tarvik-route --matrix, CSV: a row per
// origin, then minutes and km for each destination), by row; empty when the tool fails.
std::vector<std::vector<double>> DistanceMatrix(const std::string& bin, const fs::path& data) {
  int status = 0;
  const std::string out =
      RunCommand("'" + bin + "/tarvik-route' --matrix --type=distance '" + data.string() + "' " + CAPITALS, &status);
  std::vector<std::vector<double>> rows;
  if (status != 0) return rows;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    std::vector<double> km;
    for (size_t k = 2; k < fields.size(); k += 2) km.push_back(fields[k] == "-" ? -1 : std::atof(fields[k].c_str()));
    rows.push_back(km);
  }
  return rows;
}

TEST(OsmRoundTrip, TurkeyComesBackWithinTwoPercent) {
  const char* bin = std::getenv("TARVIK_BIN");
  const char* srcRoot = std::getenv("TARVIK_SRC");
  ASSERT_NE(nullptr, bin);
  ASSERT_NE(nullptr, srcRoot);
  const fs::path src = fs::path(srcRoot) / "data/tr/src";
  const ScratchDir scratch("tarvik-osm-roundtrip");
  const fs::path work = scratch.path();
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
  RunCommand(std::string("'") + bin + "/tarvik-osm-export' --round-trip --spacing 0.5 --out '" + osm + "' " + sources,
             &status);
  ASSERT_EQ(0, status);
  const std::string mkdata =
      std::string("'") + bin + "/tarvik-mkdata' --settings '" + (work / "settings.json").string() + "'";
  RunCommand(mkdata + " --out '" + (work / "geojson").string() + "' " + sources, &status);
  ASSERT_EQ(0, status);
  const std::string report = RunCommand(mkdata + " --out '" + (work / "osm").string() + "' '" + osm + "'", &status);
  ASSERT_EQ(0, status) << report;
  // The writer drew motorways and main roads twice, with slip roads: the import folds them.
  EXPECT_NE(std::string::npos, report.find("class  8 motorway")) << report;

  const auto geojson = DistanceMatrix(bin, work / "geojson");
  const auto roundTrip = DistanceMatrix(bin, work / "osm");
  ASSERT_EQ(81u, geojson.size());
  ASSERT_EQ(81u, roundTrip.size());
  int pairs = 0, within = 0, close = 0;
  std::string worst;
  for (size_t i = 0; i < 81; ++i) {
    ASSERT_EQ(81u, geojson[i].size());
    ASSERT_EQ(81u, roundTrip[i].size());
    for (size_t j = i + 1; j < 81; ++j) {
      ++pairs;
      const double a = geojson[i][j], b = roundTrip[i][j];
      ASSERT_GT(a, 0) << i << " " << j;
      ASSERT_GT(b, 0) << i << " " << j;
      if (std::abs(a - b) <= 0.005 * a) ++close;
      if (std::abs(a - b) <= 0.02 * a)
        ++within;
      else
        worst +=
            std::to_string(i) + "-" + std::to_string(j) + ": " + std::to_string(a) + " vs " + std::to_string(b) + "\n";
    }
  }
  EXPECT_EQ(3240, pairs);
  EXPECT_GE(within, std::ceil(0.95 * pairs)) << worst;
  // The links keep the roads' lengths even where the merged junctions' centres moved their ends
  // (a link's drawn line longer than its road once made the motorway routes 2 % too long).
  EXPECT_GE(close, std::ceil(0.99 * pairs));
}

}  // namespace
#endif  // TARVIK_WITH_OSM
