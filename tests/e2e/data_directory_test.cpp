// The planner's data directory: a plain file given as one is said to be no directory (not a damaged
// data set description), and the planner ends with the status of a missing network; the network it
// loads is the one whose files the data set check read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/program.h"
#include "dataset/route_workspace.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"
#include "tests/support/data_set_copy.h"
#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

TEST(PlannerDataDirectory, APlainFileIsSaidToBeNoDirectory) {
  const ScratchDir scratch("tarvik-planner-dir");
  const std::string file = scratch.str() + "/tr";
  std::ofstream(file) << "not a data set\n";
  const ProgramRun run = RunProgram("tarvik", {"--display=headless", file});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("tarvik: the data directory '" + file + "' is not a directory"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
}

// Another data set put in the directory's place between the check and the load changes nothing:
// the network, its names and its levels are those of the bytes the check read.
TEST(PlannerDataDirectory, TheNetworkLoadedIsTheOneChecked) {
  namespace fs = std::filesystem;
  const ScratchDir scratch("tarvik-planner-dir");
  const std::string dir = CopyDataSet(TARVIK_DATA_TR, scratch.str());
  const std::string other = scratch.str() + "/other";
  std::ofstream(scratch.str() + "/other.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yayladagi"},"geometry":{"type":"Point","coordinates":[36.06,35.90]}},
{"type":"Feature","properties":{"name":"Antakya"},"geometry":{"type":"Point","coordinates":[36.16,36.20]}},
{"type":"Feature","properties":{"class":2,"name":"D827"},"geometry":{"type":"LineString","coordinates":[[36.06,35.90],[36.16,36.20]]}}]})";
  ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", other, scratch.str() + "/other.geojson"}).status, 0);

  RouteWorkspace direct(HostToDosPath(dir.c_str()));
  direct.network.paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(direct.network, NET_ALL_PARTS), 0) << direct.network.loadFault.reason;
  ASSERT_TRUE(LoadNodeLevels(direct.network));
  const std::string levels(direct.network.levels.get(), direct.network.levels.get() + direct.network.levelBytes);

  DataSetSidecar sidecar;
  const DataSetCheck check = CheckDataSet(HostToDosPath(dir.c_str()), &sidecar);
  ASSERT_FALSE(check.problem) << check.problem->file << " " << check.problem->reason;
  for (const auto& entry : fs::directory_iterator(other))
    fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string(), fs::copy_options::overwrite_existing);
  RouteWorkspace planner(HostToDosPath(dir.c_str()));
  planner.network.paramsWriteBack = false;
  LoadCheckedNetwork(planner, check);
  EXPECT_EQ(planner.network.NodeCount(), direct.network.NodeCount());
  EXPECT_EQ(planner.network.LinkCount(), direct.network.LinkCount());
  EXPECT_NE(planner.names.FindPlaceNode("Ankara"), NONODE);
  ASSERT_TRUE(planner.network.HasNodeLevels());
  EXPECT_EQ(std::string(planner.network.levels.get(), planner.network.levels.get() + planner.network.levelBytes),
            levels);
}

}  // namespace
}  // namespace tarvik::test
