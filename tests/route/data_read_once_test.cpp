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
#include "network/link_shapes.h"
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

// A file the run says it may not need is looked at (kind and size) and read and checked only when
// a loader asks for it: the roads' lines are not read for a text listing, and one that does not
// belong is refused once they are needed, by the data set check's words, never parsed.
TEST(DataReadOnce, AFileCheckedWhenUsedIsRefusedWhenItIsUsed) {
  const ScratchDir scratch("tarvik-read-once");
  const std::string dir = scratch.str() + "/tr";
  CopyDataSet(DATA, dir);
  std::string shapes = ReadWhole(dir + "/shapes.bin");
  ASSERT_GT(shapes.size(), 100u);
  shapes[shapes.size() / 2] = static_cast<char>(shapes[shapes.size() / 2] ^ 0x10);
  std::ofstream(dir + "/shapes.bin", std::ios::binary) << shapes;

  DataSetSidecar sidecar;
  DataSetCheck check = CheckDataSet(dir, &sidecar, [](const std::string& file) { return file == LINK_SHAPE_FILE; });
  ASSERT_FALSE(check.problem) << check.problem->file << " " << check.problem->reason;
  EXPECT_EQ(check.files.Refusal(LINK_SHAPE_FILE), nullptr);  // not read yet
  EXPECT_EQ(check.files.Find(LINK_SHAPE_FILE), nullptr);
  ASSERT_NE(check.files.Refusal(LINK_SHAPE_FILE), nullptr);
  EXPECT_NE(check.files.Refusal(LINK_SHAPE_FILE)->reason.find("has CRC-32 "), std::string::npos);
  int error = 0;
  EXPECT_EQ(DataFileBytesFrom(&check.files, dir, LINK_SHAPE_FILE, &error), nullptr);  // not read again from disk
  RouteData data(dir);
  data.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(data.network, NET_ALL_PARTS, &check.files), 0) << data.network.loadFault.reason;
  std::string reason;
  EXPECT_EQ(ReadLinkShapes(data.network, &data.shapes, &reason, &check.files), LinkShapeStatus::Damaged);
  EXPECT_NE(reason.find("has CRC-32 "), std::string::npos) << reason;

  // The route tool: the text listing does without the lines; the forms that draw the route and a
  // position need them and refuse the data set, naming the file.
  const ProgramRun text = RunProgram("tarvik-route", {dir, "Ankara", "Istanbul"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, RunProgram("tarvik-route", {DATA, "Ankara", "Istanbul"}).out);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--format=json", dir, "Ankara", "Istanbul"}, {dir, "39.92,32.85", "Istanbul"}}) {
    SCOPED_TRACE(args[0]);
    const ProgramRun refused = RunProgram("tarvik-route", args);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("cannot be used: shapes.bin has CRC-32 "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("it does not belong to the data set"), std::string::npos) << refused.err;
  }
  // Intact, a file checked when used loads as one checked at once.
  CopyDataSet(DATA, dir);
  DataSetCheck intact = CheckDataSet(dir, &sidecar, [](const std::string& file) { return file == LINK_SHAPE_FILE; });
  ASSERT_FALSE(intact.problem);
  const DataFileBytes bytes = intact.files.Find(LINK_SHAPE_FILE);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), ReadWhole(dir + "/shapes.bin"));
}

// The node levels come from the set's bytes as the other files do: a file swapped after the check
// changes nothing, one checked when used that does not belong is refused by the check's words and
// leaves no levels, and a missing one (the file is optional) leaves none without a fault.
TEST(DataReadOnce, TheNodeLevelsAreTheCheckedBytes) {
  const ScratchDir scratch("tarvik-read-once");
  const std::string dir = scratch.str() + "/tr";
  CopyDataSet(DATA, dir);
  const std::string levels = ReadWhole(dir + "/" + LEVELS_FILE);
  ASSERT_GT(levels.size(), 10u);
  std::string changed = levels;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x03);
  enum class Then { Swapped, DamagedCheckedWhenUsed, Missing };
  for (const Then then : {Then::Swapped, Then::DamagedCheckedWhenUsed, Then::Missing}) {
    SCOPED_TRACE(static_cast<int>(then));
    std::ofstream(dir + "/" + LEVELS_FILE, std::ios::binary) << levels;
    if (then == Then::DamagedCheckedWhenUsed) std::ofstream(dir + "/" + LEVELS_FILE, std::ios::binary) << changed;
    if (then == Then::Missing) fs::remove(dir + "/" + LEVELS_FILE);
    DataSetSidecar sidecar;
    DataSetCheck check = CheckDataSet(dir, &sidecar, [then](const std::string& file) {
      return then == Then::DamagedCheckedWhenUsed && file == LEVELS_FILE;
    });
    ASSERT_FALSE(check.problem) << check.problem->file << " " << check.problem->reason;
    if (then == Then::Swapped) std::ofstream(dir + "/" + LEVELS_FILE, std::ios::binary) << changed;
    RouteData data(dir);
    data.network.paramsWriteBack = false;
    ASSERT_EQ(LoadNetwork(data.network, NET_ALL_PARTS, &check.files), 0) << data.network.loadFault.reason;
    const bool loaded = LoadNodeLevels(data.network, &check.files);
    EXPECT_EQ(loaded, then == Then::Swapped);
    EXPECT_EQ(data.network.HasNodeLevels(), then == Then::Swapped);
    if (then == Then::Swapped) {
      ASSERT_EQ(data.network.levelBytes, levels.size());
      EXPECT_EQ(std::string(data.network.levels.get(), data.network.levels.get() + levels.size()), levels);
    }
    if (then == Then::DamagedCheckedWhenUsed) {
      EXPECT_EQ(fs::path(DosToHostPath(data.network.loadFault.file.c_str())).filename(), LEVELS_FILE);
      EXPECT_NE(data.network.loadFault.reason.find("has CRC-32 "), std::string::npos) << data.network.loadFault.reason;
    } else {
      EXPECT_TRUE(data.network.loadFault.file.empty()) << data.network.loadFault.reason;
    }
  }
}

}  // namespace
}  // namespace tarvik::test
