// What the route tool says about arguments it cannot take as they are: an option left without its
// value, option values in another case, a matrix with no places, a plain file where the data
// directory belongs, a place name after "--" taken as written, and places of one name that only
// their nodes and positions tell apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

TEST(ToolMessages, ArgumentsTheToolCannotTakeAsTheyAre) {
  const ScratchDir scratch("tarvik-messages");
  const std::string plainFile = scratch.str() + "/places.txt";
  std::ofstream(plainFile) << "Ankara\nKonya\n";
  const std::string emptyFile = scratch.str() + "/none.txt";
  std::ofstream(emptyFile) << "# nothing\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string said;  // in standard error; "" when the tool answers
  } cases[] = {
      // An empty value is a usage error, not the next argument taken as the value.
      {{"--format=", "json", DATA, "Ankara", "Konya"}, "", 2, "--format= needs a value"},
      {{"--type=", "time", DATA, "Ankara", "Konya"}, "", 2, "--type= needs a value"},
      {{"--avoid=", "ferry", DATA, "Ankara", "Konya"}, "", 2, "--avoid= needs a value"},
      {{"--matrix-file=", DATA}, "", 2, "--matrix-file= needs a value"},
      // Option values in any case.
      {{"--format=JSON", "--type=Distance", "--avoid=Ferry,MOTORWAY", DATA, "Ankara", "Konya"}, "", 0, ""},
      // CSV is the matrix's own format.
      {{"--matrix", "--format=csv", DATA, "Ankara", "Konya"}, "", 0, ""},
      {{"--matrix", "--format=gpx", DATA, "Ankara", "Konya"}, "", 2, "the matrix is CSV"},
      // A matrix file that holds no place.
      {{"--matrix-file=-", DATA}, "", 2, "no places were read from standard input"},
      {{"--matrix-file=" + emptyFile, DATA}, "", 2, "no places were read from '" + emptyFile + "'"},
      // A plain file where the data directory belongs.
      {{plainFile, "Ankara", "Konya"}, "", 3, "the data directory '" + plainFile + "' is not a directory"},
      // After "--", a name that begins with "-" is a name as written; there is no "-Ankara".
      {{DATA, "--", "-Ankara", "Konya"}, "", 1, "unknown place '-Ankara'; did you mean Ankara?"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ProgramRun run = RunProgram("tarvik-route", c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.said.empty()) {
      EXPECT_NE(run.out, "");
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("tarvik-route: " + c.said), std::string::npos) << run.err;
    }
  }
  // The value's case does not change the answer.
  EXPECT_EQ(RunProgram("tarvik-route", {"--format=JSON", "--avoid=FERRY", DATA, "Ankara", "Konya"}).out,
            RunProgram("tarvik-route", {"--format=json", "--avoid=ferry", DATA, "Ankara", "Konya"}).out);
  const ProgramRun matrix = RunProgram("tarvik-route", {"--matrix", "--format=csv", DATA, "Ankara", "Konya"});
  EXPECT_EQ(matrix.out, RunProgram("tarvik-route", {"--matrix", DATA, "Ankara", "Konya"}).out);
  // Standard input closed: no places either.
  const ProgramRun closed =
      RunProgram("/bin/sh", {"-c", BinPath("tarvik-route") + " --matrix-file=- " + DATA + " <&-"});
  EXPECT_EQ(closed.status, 2) << closed.err;
  EXPECT_NE(closed.err.find("no places were read from standard input"), std::string::npos) << closed.err;
}

// Two places named "Tya" with no province: the candidates show their nodes and positions, by which
// either is then had.
TEST(ToolMessages, PlacesOfOneNameThatNothingElseTellsApart) {
  const ScratchDir scratch("tarvik-tya");
  const std::string input = scratch.str() + "/in.geojson", dir = scratch.str() + "/out";
  std::ofstream(input) << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Tya1"},"geometry":{"type":"Point","coordinates":[30.0,40.0]}},
{"type":"Feature","properties":{"name":"Tya2"},"geometry":{"type":"Point","coordinates":[30.5,40.2]}},
{"type":"Feature","properties":{"name":"Kale"},"geometry":{"type":"Point","coordinates":[30.2,40.1]}},
{"type":"Feature","properties":{"ref":"D1","class":1},"geometry":{"type":"LineString",
 "coordinates":[[30.0,40.0],[30.2,40.1],[30.5,40.2]]}}]})";
  const ProgramRun made = RunProgram("tarvik-mkdata", {"--out", dir, input});
  ASSERT_EQ(made.status, 0) << made.err;
  // The sources' own names are one and the same, without a province.
  json sidecar = json::parse(ReadWhole(dir + "/dataset.json"));
  sidecar["places"]["Tya1"]["name"] = "Tya";
  sidecar["places"]["Tya2"]["name"] = "Tya";
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();

  const ProgramRun run = RunProgram("tarvik-route", {dir, "Tya", "Kale"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> candidates;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("tarvik-route:   Tya", 0) == 0) candidates.push_back(line);
  ASSERT_EQ(candidates.size(), 2u) << run.err;
  EXPECT_NE(candidates[0], candidates[1]);
  EXPECT_NE(run.err.find("give one of them by its node number with --nodes"), std::string::npos) << run.err;
  // Each is then had by the node number its line shows, or near enough by its position.
  for (const std::string& line : candidates) {
    SCOPED_TRACE(line);
    const size_t node = line.find("(node "), at = line.find(" at ");
    ASSERT_NE(node, std::string::npos);
    ASSERT_NE(at, std::string::npos);
    const std::string number = std::to_string(std::stol(line.substr(node + 6)));
    const ProgramRun byNode = RunProgram("tarvik-route", {"--nodes", "--format=json", dir, number, "1"});
    ASSERT_EQ(byNode.status, 0) << byNode.err;
    const json from = json::parse(byNode.out)["from"];
    EXPECT_EQ(from["name"], "Tya");
    EXPECT_EQ(std::to_string(from["node"].get<long>()), number);
    const std::string position = line.substr(at + 4, line.size() - at - 5);
    const ProgramRun byPosition = RunProgram("tarvik-route", {"--format=json", dir, position, "Kale"});
    ASSERT_EQ(byPosition.status, 0) << byPosition.err;
    EXPECT_LT(json::parse(byPosition.out)["from"]["snap"]["distance_m"].get<double>(), 100.0);  // within a grid unit
  }
}

}  // namespace
}  // namespace tarvik::test
