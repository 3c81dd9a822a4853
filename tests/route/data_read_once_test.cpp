// Each data file is read once: the manifest check keeps the bytes whose sizes and CRC-32s it
// checked, and the loaders parse those very bytes. Files swapped on disk between the check and the
// load change nothing; the route data loaded so equals the data loaded from the files themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dataset/route_data.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

const std::string DATA = TARVIK_DATA_TR;

void CopyDataSet(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), to + "/" + entry.path().filename().string(), fs::copy_options::overwrite_existing);
}

// Every node's position and place name, every link and road name: what a load gives.
std::string Contents(RoadNetwork& network, NameIndex& names) {
  std::string out = std::to_string(network.NodeCount()) + " nodes, " + std::to_string(network.LinkCount()) + " links\n";
  for (NodeIndex n = 0; n < network.NodeCount(); ++n) {
    const char* name = names.PlaceNameOfNode(n);
    out += std::to_string(network.NodeX(n)) + "," + std::to_string(network.NodeY(n)) + " " + (name ? name : "-") + "\n";
  }
  for (LinkIndex l = 0; l < network.LinkCount(); ++l) {
    const char* road = names.RoadNameOf(l);
    out += std::to_string(network.LinkTarget(l)) + " " + std::to_string(network.links[l].attributes) + " " +
           (road ? road : "-") + "\n";
  }
  return out;
}

TEST(DataReadOnce, TheLoadersParseTheBytesTheManifestCheckRead) {
  const ScratchDir scratch("tarvik-read-once");
  const std::string dir = scratch.str() + "/tr", other = scratch.str() + "/other";
  CopyDataSet(DATA, dir);
  std::ofstream(scratch.str() + "/other.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yayladagi"},"geometry":{"type":"Point","coordinates":[36.06,35.90]}},
{"type":"Feature","properties":{"name":"Antakya"},"geometry":{"type":"Point","coordinates":[36.16,36.20]}},
{"type":"Feature","properties":{"class":2,"name":"D827"},"geometry":{"type":"LineString","coordinates":[[36.06,35.90],[36.16,36.20]]}}]})";
  ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", other, scratch.str() + "/other.geojson"}).status, 0);

  // Loaded from the files themselves, without the check's bytes.
  RouteData direct(dir);
  direct.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(direct.network, NET_ALL_PARTS), 0) << direct.network.loadFault.reason;
  const std::string expected = Contents(direct.network, direct.names);

  DataSetSidecar sidecar;
  DataSetCheck check = CheckDataSet(dir, &sidecar);
  ASSERT_FALSE(check.problem) << check.problem->file << " " << check.problem->reason;
  for (const ManifestEntry& e : sidecar.manifest) {
    SCOPED_TRACE(e.file);
    const DataFileBytes bytes = check.files.Find(e.file);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), ReadWhole(dir + "/" + e.file));
  }
  // Another data set in the directory's place after the check: the load is still the checked one.
  CopyDataSet(other, dir);
  RouteData checked(dir);
  checked.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(checked.network, NET_ALL_PARTS, &check.files), 0) << checked.network.loadFault.reason;
  EXPECT_EQ(Contents(checked.network, checked.names), expected);
  EXPECT_NE(checked.names.FindPlaceNode("Ankara"), NONODE);
  // And loaded from the files now there, it is the other set.
  RouteData now(dir);
  now.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(now.network, NET_ALL_PARTS), 0) << now.network.loadFault.reason;
  EXPECT_EQ(now.network.NodeCount(), 2);
}

// LoadRouteData reads each file once and refuses the same damage as before, naming the file; the
// data it loads answers as the files do.
TEST(DataReadOnce, RouteDataLoadedOnceAnswersAsTheFiles) {
  const ScratchDir scratch("tarvik-read-once");
  const std::string dir = scratch.str() + "/tr";
  CopyDataSet(DATA, dir);
  RouteDataFailure failure;
  std::unique_ptr<RouteData> data = LoadRouteData(dir, NET_ALL_PARTS, &failure);
  ASSERT_NE(data, nullptr) << failure.fault.file << " " << failure.fault.reason;
  RouteData direct(dir);
  direct.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(direct.network, NET_ALL_PARTS), 0);
  EXPECT_EQ(Contents(data->network, data->names), Contents(direct.network, direct.names));
  EXPECT_TRUE(data->shapes.Loaded());

  fs::resize_file(dir + "/rdind.ra", 1000);
  EXPECT_EQ(LoadRouteData(dir, NET_ALL_PARTS, &failure), nullptr);
  EXPECT_EQ(failure.fault.file, "rdind.ra");
  EXPECT_TRUE(failure.sidecar);
  EXPECT_NE(failure.fault.reason.find("is 1000 bytes; the data set's is "), std::string::npos) << failure.fault.reason;
}

}  // namespace
}  // namespace tarvik::test
