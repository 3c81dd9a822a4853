// tarvik-mkdata's command line: options in either form and place, the same files either way, and
// usage errors with status 2 that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// Runs tarvik-mkdata as a separate program and checks what a caller sees: exit status, output text
// and files. A small valid map is compiled twice with the options written differently, then faulty
// command lines are tried. Each run writes below one scratch folder.
struct TempDir {
  // Must stay ahead of path, which is initialised from it in declaration order.
  const ScratchDir scratch{"tarvik-mkdata-cli"};
  const std::string path = scratch.str();
};

TEST(MapCompilerCommandLine, OptionsAsEitherFormAndUsageErrors) {
  TempDir temp;
  const std::string input = temp.path + "/in.geojson";
  std::ofstream(input) << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"A"},"geometry":{"type":"Point","coordinates":[30.0,40.0]}},
{"type":"Feature","properties":{"name":"B"},"geometry":{"type":"Point","coordinates":[30.1,40.1]}},
{"type":"Feature","properties":{"class":2},"geometry":{"type":"LineString","coordinates":[[30.0,40.0],[30.1,40.1]]}}]})";
  const ProgramRun a = RunProgram("tarvik-mkdata", {"--out=" + temp.path + "/a", input});
  const ProgramRun b = RunProgram("tarvik-mkdata", {input, "--out", temp.path + "/b"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  // The output folders differ, so equal files also show that the folder's name does not enter
  // them.
  EXPECT_EQ(ReadWhole(temp.path + "/a/qivdata.ra"), ReadWhole(temp.path + "/b/qivdata.ra"));
  EXPECT_EQ(ReadWhole(temp.path + "/a/dataset.json"), ReadWhole(temp.path + "/b/dataset.json"));
  // In turn: no output folder, no input, an unknown option, and --out without its value.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {input}, {"--out", temp.path + "/c"}, {"--bogus", "--out", "x", input}, {"--out"}}) {
    const ProgramRun run = RunProgram("tarvik-mkdata", args);
    EXPECT_EQ(run.status, 2) << args[0];
    // rfind from position 0 can match only at the start of the text.
    EXPECT_EQ(run.err.rfind("tarvik-mkdata: ", 0), 0u) << run.err;
  }
  EXPECT_FALSE(fs::exists(temp.path + "/c"));
  const ProgramRun version = RunProgram("tarvik-mkdata", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tarvik-mkdata ", 0), 0u);
}

}  // namespace
}  // namespace tarvik::test
