// The command line: switches in either letter case and with '-' or '/', their numbers, and the
// data directory argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "network/data_directory.h"
#include "screen/palette.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

struct Parsed {
  StartupOptions options;
  bool monochrome;
  std::string dataDirectory;
};

Parsed Parse(std::vector<std::string> args) {
  Ui().options = StartupOptions{};
  Ui().monochrome = false;
  std::vector<char*> argv;
  std::string program = "C:\\TARVIK\\TARVIK.EXE";
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(ParseCommandLine(static_cast<int>(args.size()) + 1, argv.data()), 0);
  return Parsed{Ui().options, Ui().monochrome, Ui().options.dataDirectory};
}

struct SwitchCase {
  std::vector<std::string> args;
  int16_t videoMode;
  int16_t fontHeight;
  bool miles;
  bool monochrome;
  bool roadChangesOnly;
  const char* dataDirectory;
};

TEST(CommandLine, SwitchTable) {
  UiState ui;
  UiStateScope uiScope(ui);
  const SwitchCase cases[] = {
      {{}, -3, 12, false, 0, 0, "."},
      {{"/V18"}, 18, 12, false, 0, 0, "."},
      {{"-v16"}, 16, 12, false, 0, 0, "."},
      {{"-V"}, -3, 12, false, 0, 0, "."},
      {{"/v0"}, -3, 12, false, 0, 0, "."},
      {{"/V18", "/V"}, -3, 12, false, 0, 0, "."},
      {{"-V 14"}, 14, 12, false, 0, 0, "."},   // leading blanks before the number
      {{"-V+13x"}, 13, 12, false, 0, 0, "."},  // a sign, and reading stops at the x
      {{"-V-3"}, -3, 12, false, 0, 0, "."},
      {{"-Vx18"}, -3, 12, false, 0, 0, "."},     // no digits right after the letter: 0
      {{"-V65536"}, -3, 12, false, 0, 0, "."},   // wraps to 0 in the 16-bit field
      {{"-V65796"}, 260, 12, false, 0, 0, "."},  // 65796 = 65536 + 260
      {{"-f14"}, -3, 14, false, 0, 0, "."},
      {{"/F0"}, -3, 12, false, 0, 0, "."},
      {{"/F"}, -3, 12, false, 0, 0, "."},
      {{"-D"}, -3, 12, true, 0, 0, "."},
      {{"-D", "/d"}, -3, 12, false, 0, 0, "."},
      {{"-d", "-D", "-dmiles"}, -3, 12, true, 0, 0, "."},
      {{"-b"}, -3, 12, false, 1, 0, "."},
      {{"/Bxyz"}, -3, 12, false, 1, 0, "."},
      {{"/r"}, -3, 12, false, 0, 1, "."},
      {{"-R1"}, -3, 12, false, 0, 1, "."},
      {{"-"}, -3, 12, false, 0, 0, "."},  // a lone minus is a switch without a letter
      {{"/"}, -3, 12, false, 0, 0, "."},
      {{"-X5", "/Q"}, -3, 12, false, 0, 0, "."},  // unknown letters are ignored
      {{"--display=headless"}, -3, 12, false, 0, 0, "."},
      {{"data\\tr"}, -3, 12, false, 0, 0, "data\\tr"},
      {{"one", "-v18", "two"}, 18, 12, false, 0, 0, "two"},
      {{"/srv/tarvik/tr", "/b"}, -3, 12, false, 1, 0, "/srv/tarvik/tr"},  // a host path, then a switch
      {{"/tmp"}, -3, 12, false, 0, 0, "/tmp"},                            // an existing directory
      {{"/Vx"}, -3, 12, false, 0, 0, "."},                                // a switch letter: a switch
      // A '/' argument is a group of switches when every piece begins with a switch letter.
      {{"DATA", "/V18/B"}, 18, 12, false, 1, 0, "DATA"},
      {{"/F14/B", "DATA"}, -3, 14, false, 1, 0, "DATA"},
      {{"/v16/f20/d/r"}, 16, 20, true, 0, 1, "."},
      {{"/bin"}, -3, 12, false, 1, 0, "."},  // an existing directory, but it reads as B
      {{"/run"}, -3, 12, false, 0, 1, "."},
      {{"/nonexistent"}, -3, 12, false, 0, 0, "/nonexistent"},        // no switch letter: a path
      {{"/var/lib/tarvik"}, -3, 12, false, 0, 0, "/var/lib/tarvik"},  // only its first piece is one
      {{"/Q/B"}, -3, 12, false, 0, 0, "/Q/B"},
      {{"/?"}, -3, 12, false, 0, 0, "."},
      // "--" ends the switches: what follows is the data directory, whatever it looks like.
      {{"--", "/bin"}, -3, 12, false, 0, 0, "/bin"},
      {{"/b", "--", "/data/bob", "-v18"}, -3, 12, false, 1, 0, "-v18"},
  };
  // A real absolute data directory (this test's own folder), alone and after a switch group.
  const std::string real = std::filesystem::absolute(".").string();
  const std::vector<SwitchCase> hostPaths = {
      {{real}, -3, 12, false, 0, 0, real.c_str()},
      {{"/V18/B", real}, 18, 12, false, 1, 0, real.c_str()},
      {{"--", real}, -3, 12, false, 0, 0, real.c_str()},
  };
  std::vector<SwitchCase> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), hostPaths.begin(), hostPaths.end());
  for (const SwitchCase& c : all) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.options.videoMode, c.videoMode);
    EXPECT_EQ(p.options.fontHeight, c.fontHeight);
    EXPECT_EQ(p.options.distanceFactor, c.miles ? MILES_FACTOR : 1.0f);
    EXPECT_EQ(p.monochrome, c.monochrome);
    EXPECT_EQ(p.options.roadChangesOnly, c.roadChangesOnly);
    EXPECT_EQ(p.dataDirectory, c.dataDirectory);
  }
}

TEST(CommandLine, MilesFactorIsTheNearestFloat) {
  UiState ui;
  UiStateScope uiScope(ui);
  // The float nearest to 1.60934, and the km test is on exact equality with 1.0.
  EXPECT_EQ(MILES_FACTOR, static_cast<float>(1.60934));
  Parse({"-D"});
  EXPECT_FALSE(DistanceInKilometres());
  Parse({"-D", "-D"});
  EXPECT_TRUE(DistanceInKilometres());
}

TEST(CommandLine, SwitchNumberReadsLikeAtoi) {
  UiState ui;
  UiStateScope uiScope(ui);
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},           {"12", 12}, {"  7", 7}, {"\t-5", -5},  {"+9z", 9},
      {"x1", 0},         {"- 1", 0}, {"007", 7}, {"12 34", 12}, {"2147483647", 2147483647},
      {"4294967297", 1},  // out of range: wraps modulo 2^32 instead of being undefined
  };
  for (const auto& c : cases) EXPECT_EQ(SwitchNumber(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
