// The programs with the data set's sidecar (dataset.json): the route tool's positions lie where the
// sidecar's projection puts the nodes, the manifest makes both programs refuse a data directory
// with a file of another set or a damaged file, naming the file; without it the route tool falls
// back to the stored names and says that it has no coordinates. The sidecar's own reading is
// tested with network/ (tests/network/dataset_sidecar_test).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "tests/support/data_set_copy.h"
#include "tests/support/program_run.h"

using namespace tarvik;

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

struct TempDir {
  const ScratchDir scratch{"tarvik-sidecar"};
  const std::string path = scratch.str();
};

std::string CopyOfTheDataSet(const std::string& to) { return CopyDataSet(DATA, to); }

// A place's position in the route tool's answer (where the roads meet at its node) projects into
// the grid cell of its node.
TEST(DataSetSidecar, APlacesPositionProjectsIntoItsNodesCell) {
  DataSetSidecar s;
  std::string reason;
  ASSERT_EQ(ReadDataSetSidecar(DATA, &s, &reason), SidecarStatus::Loaded) << reason;
  const ProgramRun run = RunProgram("tarvik-route", {"--format=json", DATA, "Ankara", "Konya"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json from = json::parse(run.out)["from"];
  double gx = 0, gy = 0;
  s.projection.ToGrid(GeoPosition{from["lat"], from["lon"]}, &gx, &gy);
  RoadNetwork net(DATA);
  net.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(net, NET_NODES));
  const NodeIndex node = from["node"].get<NodeIndex>();
  EXPECT_NEAR(gx, net.NodeX(node), 0.51);  // 5 decimals are a metre: a hundredth of the grid
  EXPECT_NEAR(gy, net.NodeY(node), 0.51);
}

TEST(DataSetSidecar, TheManifestNamesTheFileThatDoesNotBelong) {
  TempDir temp;
  // Another data set: two towns and a road.
  const std::string other = temp.path + "/other";
  std::ofstream(temp.path + "/other.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yayladagi"},"geometry":{"type":"Point","coordinates":[36.06,35.90]}},
{"type":"Feature","properties":{"name":"Antakya"},"geometry":{"type":"Point","coordinates":[36.16,36.20]}},
{"type":"Feature","properties":{"class":2,"name":"D827"},"geometry":{"type":"LineString","coordinates":[[36.06,35.90],[36.16,36.20]]}}]})";
  ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", other, temp.path + "/other.geojson"}).status, 0);
  ASSERT_TRUE(fs::exists(other + "/dataset.json"));

  struct Case {
    const char* name;
    const char* file;  // the file the message must name
    void (*damage)(const std::string& dir, const std::string& other);
  } cases[] = {
      {"a name table of another set", "ndname.ra",
       [](const std::string& dir, const std::string& other) {
         fs::copy_file(other + "/ndname.ra", dir + "/ndname.ra", fs::copy_options::overwrite_existing);
       }},
      {"one byte changed", "qivdata.ra",
       [](const std::string& dir, const std::string&) {
         std::fstream f(dir + "/qivdata.ra", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         f.put('\x5A');
       }},
      {"cut short", "rdind.ra",
       [](const std::string& dir, const std::string&) { fs::resize_file(dir + "/rdind.ra", 1000); }},
      {"zero-filled", "ndind.ra",
       [](const std::string& dir, const std::string&) {
         const auto size = fs::file_size(dir + "/ndind.ra");
         std::ofstream(dir + "/ndind.ra", std::ios::binary) << std::string(size, '\0');
       }},
      {"a FIFO", "bound.ra",
       [](const std::string& dir, const std::string&) {
         fs::remove(dir + "/bound.ra");
         ::mkfifo((dir + "/bound.ra").c_str(), 0644);
       }},
      {"a link to /dev/zero", "nlevels.ra",
       [](const std::string& dir, const std::string&) {
         fs::remove(dir + "/nlevels.ra");
         fs::create_symlink("/dev/zero", dir + "/nlevels.ra");
       }},
      {"the sidecar of another set", "bound.ra",  // the first file of the list that differs
       [](const std::string& dir, const std::string& other) {
         fs::copy_file(other + "/dataset.json", dir + "/dataset.json", fs::copy_options::overwrite_existing);
       }},
      {"a damaged sidecar", "dataset.json",
       [](const std::string& dir, const std::string&) { std::ofstream(dir + "/dataset.json") << "{\"format\": 1, "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    const std::string dir = CopyOfTheDataSet(copy.path);
    c.damage(dir, other);
    const ProgramRun route = RunProgram("tarvik-route", {dir, "Ankara", "Istanbul"});
    EXPECT_EQ(route.status, 3);
    EXPECT_EQ(route.out, "");
    EXPECT_NE(route.err.find(std::string("tarvik-route: the data in '") + dir + "' cannot be used: " + c.file),
              std::string::npos)
        << route.err;
    const ProgramRun planner = RunProgram("tarvik", {"--display=headless", "--keys=", dir});
    EXPECT_EQ(planner.status, 3);
    EXPECT_NE(planner.err.find(std::string("'") + c.file + "'"), std::string::npos) << planner.err;
  }
  // The routing parameters are the planner's to rewrite: their size alone is checked.
  TempDir copy;
  const std::string dir = CopyOfTheDataSet(copy.path);
  std::string params = ReadWhole(dir + "/params.ra");
  params[66] = static_cast<char>(params[66] ^ 1);
  std::ofstream(dir + "/params.ra", std::ios::binary) << params;
  EXPECT_EQ(RunProgram("tarvik-route", {dir, "Ankara", "Istanbul"}).status, 0);
}

TEST(DataSetSidecar, WithoutItTheToolUsesTheStoredNamesAndSaysSo) {
  TempDir copy;
  const std::string dir = CopyOfTheDataSet(copy.path);
  fs::remove(dir + "/dataset.json");
  const ProgramRun run = RunProgram("tarvik-route", {"--format=json", dir, "Sanliurfa", "Adana"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tarvik-route: note: the data in '" + dir + "' has no dataset.json"), std::string::npos)
      << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["from"]["name"], "Sanliurfa");
  EXPECT_TRUE(j["from"]["lat"].is_null());
  EXPECT_TRUE(j["routes"][0]["geometry"].is_null());
  for (const char* format : {"geojson", "gpx"}) {
    const ProgramRun refused = RunProgram("tarvik-route", {"--format", format, dir, "Sanliurfa", "Adana"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("has no dataset.json, so it has no coordinates"), std::string::npos) << refused.err;
  }
  // Positions need the projection.
  EXPECT_EQ(RunProgram("tarvik-route", {dir, "39.9,32.8", "Adana"}).status, 1);
  // With the sidecar the same route has the sources' names.
  EXPECT_EQ(json::parse(RunProgram("tarvik-route", {"--format=json", DATA, "Sanliurfa", "Adana"}).out)["from"]["name"],
            "\xC5\x9E"
            "anl\xC4\xB1urfa");
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

TEST(SidecarNames, AControlCharacterInASourceNameKeepsTheGpxWellFormed) {
  TempDir temp;
  const std::string dir = CopyOfTheDataSet(temp.path);
  json sidecar = json::parse(ReadWhole(dir + "/dataset.json"));
  ASSERT_TRUE(sidecar["places"].contains("Ankara"));
  sidecar["places"]["Ankara"]["name"] =
      "Ank\x01"
      "ara";
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();
  const ProgramRun run = RunProgram("tarvik-route", {"--format=gpx", dir, "Ankara", "Konya"});
  ASSERT_EQ(run.status, 0) << run.err;
  xmlDoc* doc = xmlReadMemory(run.out.data(), static_cast<int>(run.out.size()), "route.gpx", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << run.out.substr(0, 300);
  if (doc) xmlFreeDoc(doc);
  EXPECT_NE(run.out.find("<name>Ank\xEF\xBF\xBD"
                         "ara - Konya</name>"),
            std::string::npos)
      << run.out.substr(0, 300);
}

}  // namespace
}  // namespace tarvik::test
