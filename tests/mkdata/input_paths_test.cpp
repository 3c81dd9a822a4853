// A directory where the map compiler expects a file (a GeoJSON input, the settings) is refused in
// words that name it, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

TEST(MapCompilerInputs, ADirectoryInPlaceOfAFileIsNamedAndSaidToBeOne) {
  const ScratchDir scratch("tarvik-mkdata-inputs");
  const std::string folder = scratch.str() + "/roads.geojson", out = scratch.str() + "/out";
  std::filesystem::create_directories(folder);
  const std::string input = scratch.str() + "/one.geojson";
  std::ofstream(input) << R"({"type":"FeatureCollection","features":[]})";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--out", out, folder}, folder + ": is a directory, not a GeoJSON file"},
      {{"--settings", folder, "--out", out, input}, folder + ": is a directory, not a settings file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const ProgramRun run = RunProgram("tarvik-mkdata", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvik-mkdata: " + c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("internal failure"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace tarvik::test
