/*
 * Runs the tarvik-route program as a separate process on a network written to disk and checks what
 * a caller of it sees: exit status, standard output and standard error. The fixture turns an
 * argument string into a shell command and returns the three results; the tests write a network
 * first, because the program reads it from the directory named on its command line. They also
 * compare params.ra before and after runs, since a query must leave the data as it was.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "network/cost_model.h"
#include "network_fixture.h"

namespace {

struct RunResult {
  int status;
  std::string out, err;
};

class RouteToolTest : public NetworkTest {
 protected:
  RunResult Run(const std::string& args) {
    const char* bin = std::getenv("TARVIK_BIN");
    std::string tool = std::string(bin ? bin : ".") + "/tarvik-route";
    // The captures lie beside the network directory, not in it, so they add no files to the data
    // under test.
    fs::path out = dir.string() + ".out", err = dir.string() + ".err";
    std::string command = "'" + tool + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    auto slurp = [](const fs::path& p) {
      std::ifstream in(p);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    };
    // A process that did not exit normally, such as one ended by a signal, gives -1, which matches
    // no expected status. Both captures are read here, before they are removed.
    RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }
  std::string Dir() { return "'" + dir.string() + "'"; }
};

TEST_F(RouteToolTest, PrintsTheLinksOfTheRouteAndItsTotals) {
  // 0 -(class 1, 120)- 1 -(class 2, 300)- 2, and a long way 0 -(class 4, 900)- 2.
  NetworkBuilder b;
  b.AddNode(0, 50);
  b.AddNode(10, 20);
  b.AddNode(20, 90);
  uint32_t r01 = b.AddRoad(0, 1, 1, 120), r12 = b.AddRoad(1, 2, 2, 300);
  b.AddRoad(0, 2, 4, 900);
  b.Params().classes[1].speed = 90;
  b.Params().classes[2].speed = 60;
  b.Params().classes[4].speed = 60;
  Write(b);
  const std::vector<uint8_t> params = ReadFile("params.ra");
  // The command line and the output use node numbers of the written file, which can differ from
  // the order of the AddNode calls.
  NodeIndex a = b.FileNode(0), mid = b.FileNode(1), c = b.FileNode(2);
  RunResult r = Run("--nodes " + Dir() + " " + std::to_string(a) + " " + std::to_string(c));
  EXPECT_EQ(r.status, 0) << r.err;
  // Each leg is divided in whole numbers before adding: 87380 + 327675 = 415055, times 6 / 65535
  // gives 38 minutes (8 + 30).
  uint32_t minutes = (120u * 65535u / 90u + 300u * 65535u / 60u) * 6u / 65535u;
  std::ostringstream want;
  // One line per link with link, node reached, class and length; the last line holds minutes and
  // total length, 120 + 300 = 420.
  want << b.ForwardLink(r01) << " " << mid << " 1 120\n"
       << b.ForwardLink(r12) << " " << c << " 2 300\n"
       << minutes << " 420\n";
  EXPECT_EQ(r.out, want.str());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile("params.ra"), params);

  // The way back runs the same roads in the other direction.
  r = Run("--nodes " + Dir() + " " + std::to_string(c) + " " + std::to_string(a));
  EXPECT_EQ(r.status, 0);
  std::ostringstream back;
  back << b.BackwardLink(r12) << " " << mid << " 2 300\n"
       << b.BackwardLink(r01) << " " << a << " 1 120\n"
       << minutes << " 420\n";
  EXPECT_EQ(r.out, back.str());
  EXPECT_EQ(ReadFile("params.ra"), params);
}

TEST_F(RouteToolTest, ExitStatusTellsWhatWentWrong) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  const std::vector<uint8_t> params = ReadFile("params.ra");
  std::string n4 = std::to_string(b.FileNode(4)), n0 = std::to_string(b.FileNode(0));
  std::string missing = "'" + dir.string() + "/nothing'";
  // Status 1 means a query without an answer, 2 a wrong command line, 3 unreadable data.
  // errorStart is compared only as a prefix, so the usage text may follow it.
  struct Case {
    std::string args;
    int status;
    std::string errorStart;
  } cases[] = {
      {"--nodes " + Dir() + " " + n4 + " " + n0, 1, "The location '' can not be reached."},
      {"--nodes " + Dir() + " 0 5", 1, "tarvik-route: node 5 is not in the network"},
      {"--nodes " + missing + " 0 1", 3, "Can not read the road network from '" + dir.string() + "/nothing'."},
      {"", 2, "tarvik-route: "},
      {"--nodes " + Dir() + " 0", 2, "tarvik-route: "},
      {"--nodes " + Dir() + " 0 1 2", 2, "tarvik-route: "},
      {"--nodes " + Dir() + " 0 x", 2, "tarvik-route: "},
      {"--nodes " + Dir() + " 0 65535", 2, "tarvik-route: "},
      {"--nodes " + Dir() + " -1 2", 2, "tarvik-route: "},
      {"--bogus --nodes " + Dir() + " 0 1", 2, "tarvik-route: unknown option --bogus"},
      {Dir() + " 0 1", 2, "tarvik-route: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.compare(0, c.errorStart.size(), c.errorStart), 0) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.status == 2) {
      EXPECT_NE(r.err.find("usage: tarvik-route"), std::string::npos);
    }
  }
  // A damaged parameter file is data that cannot be read.
  WriteFile("params.ra", std::vector<uint8_t>(params.begin(), params.begin() + 69));
  RunResult r = Run("--nodes " + Dir() + " 0 1");
  EXPECT_EQ(r.status, 3);
  // Still 69 bytes: the failed run has not rewritten the damaged file.
  EXPECT_EQ(ReadFile("params.ra").size(), 69u);
}

}  // namespace
