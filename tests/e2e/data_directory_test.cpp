// A plain file given as the planner's data directory is said to be no directory (not a damaged data
// set description), and the planner ends with the status of a missing network.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace tarvik::test
