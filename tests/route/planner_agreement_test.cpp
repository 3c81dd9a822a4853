// tarvik-route run as a user runs it: with --dos the listing is byte for byte the one F8 writes for
// the same route and options (names in UTF-8 without it), the links form for scripts, and its exit
// statuses. It never writes into the data directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "names/name_index.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "presentation/result_screen.h"
#include "screen/startup_options.h"
#include "tests/presentation/screen_fixture.h"
#include "screen/ui_state.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF ends and single-byte letters as they were written, which the byte
// for byte comparisons rely on. A file that cannot be opened reads as an empty string, not as an
// error, so callers check for empty where it matters.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class RouteToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildDemoCountry(&country);
    ASSERT_TRUE(StartDemoScreen(&country));
    params = Slurp(country.directory + "/params.ra");
    // An empty snapshot would equal the empty read of a missing file in TearDown, and the check
    // there would prove nothing.
    ASSERT_FALSE(params.empty());
  }
  void TearDown() override {
    // A query tool changes nothing in its data directory.
    EXPECT_EQ(Slurp(country.directory + "/params.ra"), params);
    // The check above is an EXPECT, so this reset runs even when the file has changed.
    ResetEverything();
  }

  // The arguments go into a shell command as they stand, so callers must quote paths and names
  // themselves. Each run overwrites tool.out and tool.err, which is why both are read into the
  // result before it returns.
  ToolRun Tool(const std::string& args) {
    fs::path out = dir.path() + "/tool.out", err = dir.path() + "/tool.err";
    std::string command =
        "'" + BinDirectory() + "/tarvik-route' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    // std::system gives a wait status, not the exit status: on Linux an exit with 2 comes back as
    // 512. A run ended by a signal becomes -1, which no test expects.
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }
  std::string Data() { return "'" + country.directory + "'"; }

  // What F8 writes on the result screen from one town to another after the keys before it.
  std::string F8Listing(const char* from, const char* to, const std::string& keysBefore) {
    NodeIndex a = country.FileNode(DemoTown(country, from));
    NodeIndex b = country.FileNode(DemoTown(country, to));
    RouteLinks route = ComputeReportedRoute(country.Data(), a, b);
    // EXPECT, because a fatal ASSERT returns no value and cannot stand in a function that returns
    // a string.
    EXPECT_NE(route, nullptr);
    std::string file = HostToDosPath((dir.path() + "/f8.txt").c_str());
    // The keys are set before the screen is shown. With "{F3}" before them the script is {F3}{F8},
    // the file's name, {Enter}{Esc}.
    UseKeys(keysBefore + "{F8}" + file + "{Enter}{Esc}");
    ShowRouteResult(country.Data(), a, b, route);
    return Slurp(dir.path() + "/f8.txt");
  }

  Fixture country;
  TempDirectory dir;
  std::string params;
};

TEST_F(RouteToolTest, PrintsTheListingThatF8Writes) {
  struct Case {
    const char* options;
    const char* keys;
    float factor;
    int16_t roadsOnly;
  } cases[] = {
      {"", "", 1.0f, 0},
      {"--long", "{F3}", 1.0f, 0},
      {"--miles", "", MILES_FACTOR, 0},
      {"--roads", "", 1.0f, 1},
      {"--long --miles", "{F3}{F5}", MILES_FACTOR, 0},  // the totals view lists the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Both options are set for every case, so the miles of one row cannot carry over into the
    // next.
    Ui().options.distanceFactor = c.factor;
    Ui().options.roadChangesOnly = c.roadsOnly;
    std::string f8 = F8Listing("Istanbul", "Ankara", c.keys);
    ToolRun run = Tool(std::string(c.options) + " --dos " + Data() + " Istanbul Ankara");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Two empty listings would compare equal, so the screen must have written something.
    ASSERT_FALSE(f8.empty());
    EXPECT_EQ(run.out, f8);
  }
}

TEST_F(RouteToolTest, AlternativesAreTheOnesF4Finds) {
  // On the screen: find both alternatives, then write the listing of each route.
  NodeIndex a = country.FileNode(DemoTown(country, "Istanbul"));
  NodeIndex b = country.FileNode(DemoTown(country, "Ankara"));
  RouteLinks route = ComputeReportedRoute(country.Data(), a, b);
  ASSERT_NE(route, nullptr);
  auto file = [&](const char* name) { return HostToDosPath((dir.path() + "/" + name).c_str()); };
  // No listing is written until F4 has been pressed three times; after that a single F4 stands
  // between one listing and the next.
  UseKeys("{F4}{F4}{F4}{F8}" + file("0.txt") + "{Enter}{F4}{F8}" + file("1.txt") + "{Enter}{F4}{F8}" + file("2.txt") +
          "{Enter}{Esc}");
  ShowRouteResult(country.Data(), a, b, route);
  std::string screens = Slurp(dir.path() + "/0.txt") + Slurp(dir.path() + "/1.txt") + Slurp(dir.path() + "/2.txt");
  ToolRun run = Tool("--alternatives --dos " + Data() + " Istanbul Ankara");
  EXPECT_EQ(run.status, 0) << run.err;
  // Without this the comparison could pass with no second alternative on either side.
  EXPECT_NE(screens.find("Diger Guzergah    2."), std::string::npos);
  EXPECT_EQ(run.out, screens);
}

TEST_F(RouteToolTest, NamesAreReadAndPrintedInUtf8) {
  // Typed as the keyboard types it: s-cedilla and dotless i become s and i.
  ToolRun run = Tool(Data() + " Ankara 'G\xC3\xB6lba\xC5\x9F\xC4\xB1'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("to G\xC3\xB6lbasi.\n"), std::string::npos) << run.out;
  // The name is still given in UTF-8 with --dos; only the output differs, with o-umlaut as the
  // single byte F6 and lines ending in CR LF.
  ToolRun raw = Tool("--dos " + Data() + " Ankara 'G\xC3\xB6lbasi'");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find("to G\xF6lbasi.\r\n"), std::string::npos);
}

TEST_F(RouteToolTest, LinksFormGivesNamesLinksAndTotals) {
  NodeIndex a = country.FileNode(DemoTown(country, "Ankara"));
  NodeIndex b = country.FileNode(DemoTown(country, "Bolu"));
  RouteLinks route = ComputeReportedRoute(country.Data(), a, b);
  ASSERT_NE(route, nullptr);
  std::ostringstream want;
  want << "Ankara\tBolu\n";
  // The route is an array of link numbers ended by NOROAD, with no separate count.
  for (size_t i = 0; route[i] != NOROAD; ++i) {
    want << route[i] << " " << country.Data().network.LinkTarget(route[i]) << " "
         << country.Data().network.LinkClass(route[i]) << " " << country.Data().network.LinkLength(route[i]) << "\n";
  }
  uint32_t minutes = 0;
  uint16_t distance = 0;
  // Only the start node is passed, not the route, so the totals depend on the search made above;
  // another search in between could change them.
  country.Data().search.RouteTotals(a, &minutes, &distance);
  want << minutes << " " << distance << "\n";
  FreeRoute(route);
  // Town names and node numbers must give the same text, the line of names included.
  for (const std::string& args : {"--links " + Data() + " Ankara Bolu",
                                  "--links --nodes " + Data() + " " + std::to_string(a) + " " + std::to_string(b)}) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, want.str()) << args;
  }
}

// Status 1 is for a place, node or route that cannot be had, 2 for wrong usage and 3 for
// unreadable data. Node 60000 is a valid number outside the network and gives 1, while 65535 is
// already refused as an argument and gives 2.
TEST_F(RouteToolTest, ExitStatusTellsWhatWentWrong) {
  std::string missing = "'" + dir.path() + "/nothing'";
  struct Case {
    std::string args;
    int status;
    std::string errorStart;
  } cases[] = {
      {Data() + " Xanadu Ankara", 1, "tarvik-route: unknown place 'Xanadu'"},
      {Data() + " Ankara '\xD0\x96'", 1, "tarvik-route: unknown place '\xD0\x96'"},  // cannot be typed
      {Data() + " Ankara Adakale", 1, "tarvik-route: the location 'Adakale' can not be reached"},
      {"--nodes " + Data() + " 0 60000", 1, "tarvik-route: node 60000 is not in the network"},
      {missing + " Ankara Bolu", 3, "tarvik-route: the road network in '" + dir.path() + "/nothing' cannot be read"},
      {"", 2, "tarvik-route: "},
      {"Ankara", 2, "tarvik-route: "},
      {Data() + " Ankara", 2, "tarvik-route: "},
      {"--nodes " + Data() + " 0 x", 2, "tarvik-route: "},
      {"--nodes " + Data() + " 0 65535", 2, "tarvik-route: "},
      {"--bogus " + Data() + " Ankara Bolu", 2, "tarvik-route: The following argument was not expected: --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Only the start is compared, so a bare "tarvik-route: " leaves the wording open. Output
    // shorter than the expected start counts as a mismatch and does not throw.
    EXPECT_EQ(run.err.compare(0, c.errorStart.size(), c.errorStart), 0) << run.err;
    EXPECT_EQ(run.out, "");
    if (c.status == 2) {
      EXPECT_NE(run.err.find("see 'tarvik-route --help'"), std::string::npos);
    }
  }
}

}  // namespace
