// Only the planner writes into a data directory (its routing parameters, at the end of a run): a
// query of the route tool leaves every file there as it was, also the temporary file a planner
// killed during its write-back left behind; the planner's next write-back removes that one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/data_set_copy.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// Every file of a directory with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = ReadWhole(entry.path());
  return files;
}

TEST(DataDirectoryWrites, AQueryLeavesTheDirectoryAndThePlannersWriteBackClearsItsStaleTemporaryFile) {
  const ScratchDir scratch("tarvik-data-writes");
  const std::string dir = CopyDataSet(TARVIK_DATA_TR, scratch.str());
  // The temporary file of a write-back whose process is gone.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = dir + "/params.ra.tmp" + std::to_string(gone);
  std::ofstream(stale, std::ios::binary) << "half a parameter file";
  const std::map<std::string, std::string> before = Files(dir);

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {dir, "Ankara", "Istanbul"}, {"--format=json", dir, "Ankara", "Istanbul"}, {"--nodes", dir, "0", "1"}}) {
    SCOPED_TRACE(args[0]);
    const ProgramRun query = RunProgram("tarvik-route", args);
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(Files(dir), before);
  }

  const std::string params = ReadWhole(dir + "/params.ra");
  const ProgramRun planner = RunProgram("tarvik", {"--display=headless", "--keys=", dir});
  EXPECT_EQ(planner.status, 0) << planner.err;
  EXPECT_FALSE(fs::exists(stale)) << "the write-back removes it";
  EXPECT_EQ(ReadWhole(dir + "/params.ra"), params);
}

}  // namespace
}  // namespace tarvik::test
