// The tarvik program run as a user runs it: options, a key script, screenshots, exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "tests/support/screen_for_mode.h"
#include "control_fixture.h"

using namespace tarvik;

namespace {

struct ProgramRun {
  int status;
  std::string out;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a program with arguments (each quoted for the shell), standard input from /dev/null and
// standard error to a file; returns its exit status and standard output.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string command = Quote(program);
  for (const auto& a : args) command += " " + Quote(a);
  command += " </dev/null 2>/dev/null";
  ProgramRun run{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) run.out.append(buffer.data(), n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

ProgramRun Tarvik(const std::vector<std::string>& args) { return RunProgram(BinDir() + "/tarvik", args); }

class Program : public testing::Test {
 protected:
  static void SetUpTestSuite() { dataDir_ = new ScratchDir(MakeFixtureData()); }
  static void TearDownTestSuite() {
    delete dataDir_;
    dataDir_ = nullptr;
  }
  void SetUp() override { shots_ = MakeTempDir(); }
  std::string Shot(const std::string& name) const { return shots_.str() + "/" + name + ".png"; }
  // The layout of the program's 640 x 480 screen with its 12-pixel font, laid out by the layout
  // code itself without drawing (for the coordinates the checks look at).
  static ScreenLayout Layout() {
    UiState ui;
    UiStateScope scope(ui);
    LayOutScreen(640, 480, 80, 30, FONT_HEIGHT);
    return ui.layout;
  }
  static constexpr int FONT_HEIGHT = 12;
  // A pixel of the status line right of any text on it.
  static ScreenPoint StatusFillPoint() {
    const ScreenRect r = Layout().statusRect;
    return ScreenPoint{static_cast<int16_t>(r.x2 - 31), static_cast<int16_t>((r.y1 + r.y2) / 2)};
  }
  // The status line's first `width` pixels inside its edges, where a text is written.
  static ScreenRect StatusTextArea(int width) {
    const ScreenRect r = Layout().statusRect;
    return ScreenRect{static_cast<int16_t>(r.x1 + 2), static_cast<int16_t>(r.y2 + 1),
                      static_cast<int16_t>(r.x1 + 2 + width), static_cast<int16_t>(r.y1 - 1)};
  }
  // Inside line 0 (From) or 1 (To) of the entry box; a line is the font's height and 2 high.
  static ScreenRect EntryLine(int field) {
    const ScreenRect b = Layout().entryBox;
    const int bottom = field == 0 ? b.y1 - (FONT_HEIGHT + 2) : b.y1;
    return ScreenRect{static_cast<int16_t>(b.x1 + 1), static_cast<int16_t>(bottom - FONT_HEIGHT - 1),
                      static_cast<int16_t>(b.x2 - 1), static_cast<int16_t>(bottom - 1)};
  }
  static ScratchDir* dataDir_;
  ScratchDir shots_;
};
ScratchDir* Program::dataDir_ = nullptr;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  int At(int x, int y) const { return px.empty() ? -1 : px[static_cast<size_t>(y) * w + x]; }
  int At(ScreenPoint p) const { return At(p.x, p.y); }
  // In a rectangle given as (left, top, right, bottom).
  int Count(ScreenRect r, int colour) const { return Count(r.x1, r.y1, r.x2, r.y2, colour); }
  int Count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
    return n;
  }
  bool SameArea(const Picture& o, int x1, int y1, int x2, int y2) const {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (At(x, y) != o.At(x, y)) return false;
    return true;
  }
};
Picture Load(const std::string& path) {
  Picture p;
  EXPECT_TRUE(ReadIndexedPng(path, &p.w, &p.h, &p.px)) << path;
  return p;
}

// Default colours: status line 3, alert 12, typed names 14 on field 3.
constexpr int STATUS_FILL = 3, ALERT_FILL = 12, FIELD_TEXT = 14;

TEST_F(Program, AKeyScriptNearTheSizeLimitStartsAtOnce) {
  // 60 MB of keys (the limit is 64 MiB) after the ones that quit: the whole script is parsed
  // before the program starts, in one pass. Parsed anew from the start for every character, it
  // would not start for hours; the timeout only keeps such a fault from hanging the tests.
  const ScratchDir dir = MakeTempDir();
  const std::string keys = dir / "keys.txt", shot = dir / "title.png";
  {
    std::ofstream out(keys, std::ios::binary);
    out << "{shot " << shot << "}{Enter}{Esc}Y\n";
    const std::string block = "ab{Left}{{\xC3\xA7{F10}\n";
    for (size_t written = 0; written < 60'000'000; written += block.size()) out << block;
  }
  const ProgramRun run = RunProgram(
      "timeout", {"300", BinDir() + "/tarvik", "--display=headless", "--keys-file=" + keys, dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(Program, MissingNetworkIsReportedAndEndsWithStatusThree) {
  const ScratchDir emptyScratch = MakeTempDir();
  const std::string empty = emptyScratch.str();
  const ProgramRun run = Tarvik({"--display=headless", "--keys={shot " + Shot("alert") + "}x", empty});
  EXPECT_EQ(run.status, 3);
  const Picture alert = Load(Shot("alert"));
  EXPECT_EQ(alert.At(StatusFillPoint()), ALERT_FILL);
  EXPECT_GT(alert.Count(StatusTextArea(290), 14), 100);  // MSG_NO_NETWORK in yellow
}

TEST_F(Program, MissingNetworkStillEndsWithStatusThreeWhenTheKeysRunOut) {
  const ProgramRun run = Tarvik({"--display=headless", "--keys=", MakeTempDir().str()});
  EXPECT_EQ(run.status, 3);
}

TEST_F(Program, MissingFontFileEndsWithStatusTwo) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::filesystem::copy_file(BinDir() + "/tarvik", dir + "/tarvik");
  const ProgramRun run = RunProgram(dir + "/tarvik", {"--display=headless", "--keys={Enter}", dataDir_->str()});
  EXPECT_EQ(run.status, 2);
  // The font's full path as the host writes it.
  const std::string host = std::filesystem::canonical(dir).string() + "/helvb.fon";
  EXPECT_EQ(run.out, "Can not find the font file (" + host + ").\n");
}

TEST_F(Program, DamagedFontFileIsSaidToBeDamagedAndEndsWithStatusTwo) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::filesystem::copy_file(BinDir() + "/tarvik", dir + "/tarvik");
  std::ofstream(dir + "/helvb.fon") << "not a font at all";
  const ProgramRun run = RunProgram(dir + "/tarvik", {"--display=headless", "--keys={Enter}", dataDir_->str()});
  EXPECT_EQ(run.status, 2);
  const std::string host = std::filesystem::canonical(dir).string() + "/helvb.fon";
  EXPECT_EQ(run.out, "The font file (" + host + ") is damaged: it is not a font file.\n");
}

TEST_F(Program, HelpAndVersionAnswerOnStandardOutputWithoutStarting) {
  for (const char* option : {"--help", "-h", "--version"}) {
    const ProgramRun run = Tarvik({"--display=headless", "--keys=", option, "/nonexistent"});
    EXPECT_EQ(run.status, 0) << option;
    const bool help = std::string(option) != "--version";
    EXPECT_EQ(run.out.rfind(help ? "usage: tarvik " : "tarvik ", 0), 0u) << run.out;
  }
  // After a lone "--" the word is the data directory's name, which does not exist.
  EXPECT_EQ(Tarvik({"--display=headless", "--keys=", "--", "--help"}).status, 3);
  // And the other tools answer --help the same way.
  for (const char* tool : {"tarvik-mkdata"}) {
    const ProgramRun run = RunProgram(BinDir() + "/" + tool, {"--help"});
    EXPECT_EQ(run.status, 0) << tool;
    EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool, 0), 0u) << run.out;
  }
}

TEST_F(Program, UnknownGraphicsModeEndsWithStatusZero) {
  // Text mode 3 (also -65533, which wraps to 3) is a mode the program cannot draw on.
  for (const char* mode : {"/V99", "-v1", "/V3", "-v3", "/V-65533"}) {
    const ProgramRun run = Tarvik({"--display=headless", "--keys={Enter}", mode, dataDir_->str()});
    EXPECT_EQ(run.status, 0) << mode;
    EXPECT_EQ(run.out, std::string(MESSAGES[MSG_NO_GRAPHICS]) + "\n") << mode;
  }
}

// Switch groups after the data directory and before it, and '/' arguments that are paths.
TEST_F(Program, SwitchGroupsAndAbsolutePaths) {
  ProgramRun run =
      Tarvik({"--display=headless", "--keys={Enter}{shot " + Shot("group") + "}", dataDir_->str(), "/V18/B"});
  EXPECT_EQ(run.status, 0);
  run = Tarvik({"--display=headless", "--keys={Enter}{shot " + Shot("apart") + "}", "-v18", "-b", dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const Picture group = Load(Shot("group")), apart = Load(Shot("apart"));
  ASSERT_EQ(group.w, 640);
  EXPECT_EQ(group.px, apart.px);
  // The font height of "/F14/B" before the data directory is kept: the title differs from /B alone.
  run = Tarvik({"--display=headless", "--keys={Enter}{shot " + Shot("f14") + "}", "/F14/B", dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(Load(Shot("f14")).px, apart.px);
  // A path that is no switch group is the data directory, after "--" also one that looks like one.
  const std::string absolute = std::filesystem::absolute(dataDir_->str()).string();
  EXPECT_EQ(Tarvik({"--display=headless", "--keys={Enter}", absolute}).status, 0);
  EXPECT_EQ(Tarvik({"--display=headless", "--keys={Enter}", "--", absolute}).status, 0);
  EXPECT_EQ(Tarvik({"--display=headless", "--keys={Enter}", "/nonexistent"}).status, 3);
  EXPECT_EQ(Tarvik({"--display=headless", "--keys={Enter}", "--", "/bin"}).status, 3);
}

TEST_F(Program, QuitPrompt) {
  // 'n' goes on (the program asks for another key), 'y' ends at once with status 0.
  ProgramRun run = Tarvik({"--display=headless",
                           "--keys={Enter}{Esc}n{shot " + Shot("goes_on") + "}{Esc}y{shot " + Shot("never") + "}x",
                           dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(Shot("goes_on")));
  EXPECT_FALSE(std::filesystem::exists(Shot("never")));
  // While the prompt waits, the status line shows it in the status colours.
  run = Tarvik({"--display=headless", "--keys={Enter}{Esc}{shot " + Shot("prompt") + "}Y", dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const Picture prompt = Load(Shot("prompt"));
  EXPECT_EQ(prompt.At(StatusFillPoint()), STATUS_FILL);
  EXPECT_GT(prompt.Count(StatusTextArea(190), 14), 100);
}

TEST_F(Program, TitleKeyIsNotTyped) {
  const ProgramRun run = Tarvik({"--display=headless", "--keys=a{shot " + Shot("entry") + "}x", dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const Picture entry = Load(Shot("entry"));
  EXPECT_EQ(entry.Count(EntryLine(0), FIELD_TEXT), 0);  // the From line is empty
}

TEST_F(Program, QueryWithUpBackToFromAndAnUnreachablePlace) {
  const ProgramRun run =
      Tarvik({"--display=headless",
              "--keys={Enter}{shot " + Shot("empty") + "}adana{Enter}{shot " + Shot("from") + "}bo{Esc}{Up}{shot " +
                  Shot("back") + "}{Enter}yoz{Enter}{shot " + Shot("alert") + "}x{shot " + Shot("again") + "}",
              dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const ScreenRect o = Layout().overviewBox;
  const Picture empty = Load(Shot("empty")), from = Load(Shot("from")), back = Load(Shot("back"));
  // The From marker appears on the overview and goes again when Up returns to the From line. (Up
  // accepts the To line's framed name, so a To name is typed first and its list closed.)
  EXPECT_FALSE(from.SameArea(empty, o.x1, o.y2, o.x2, o.y1));
  EXPECT_TRUE(back.SameArea(empty, o.x1, o.y2, o.x2, o.y1));
  // Yozgat is on no road: the search reports it in the alert colours and waits for a key.
  const Picture alert = Load(Shot("alert"));
  EXPECT_EQ(alert.At(StatusFillPoint()), ALERT_FILL);
  // Then the loop starts again with MSG_PROMPT and both names still in their lines.
  const Picture again = Load(Shot("again"));
  EXPECT_EQ(again.At(StatusFillPoint()), STATUS_FILL);
  EXPECT_GT(again.Count(EntryLine(0), FIELD_TEXT), 20);
  EXPECT_GT(again.Count(EntryLine(1), FIELD_TEXT), 20);
  EXPECT_TRUE(again.SameArea(empty, o.x1, o.y2, o.x2, o.y1));  // markers gone
}

// Up in the empty To line of the first query goes back to the From line and takes the From marker
// away; a refused first letter and Enter in the empty From line accept nothing.
TEST_F(Program, UpInAnEmptyToLineAndEnterInAnEmptyFromLine) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::string file = dir + "/out.txt";
  for (char& ch : file)
    if (ch == '/') ch = '\\';
  const ProgramRun run = Tarvik({"--display=headless",
                                 "--keys={Enter}{shot " + Shot("empty") + "}adana{Enter}{Up}{shot " + Shot("back") +
                                     "}x{Enter}bol{Enter}{Enter}ank{Enter}{F8}" + file + "{Enter}{Esc}",
                                 dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const ScreenRect o = Layout().overviewBox;
  EXPECT_TRUE(Load(Shot("back")).SameArea(Load(Shot("empty")), o.x1, o.y2, o.x2, o.y1));
  std::ifstream in(dir + "/out.txt", std::ios::binary);
  const std::string listing((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(listing.find("from Bolu to Ankara"), std::string::npos) << listing;
}

// Bursa -> Osmangazi in the bundled data is one 0.2 km link between nodes one grid unit apart. Its
// main map is not a window of one unit with the route from corner to corner: the two places lie
// inside the map, nothing is drawn over the map's frame, and the next query draws what it draws
// after a fresh start.
TEST_F(Program, AVeryShortRouteKeepsToTheMapAndLeavesNothingBehind) {
  // On a copy: the planner writes its parameters back into a data directory it may write to.
  const ScratchDir copy = MakeTempDir();
  const std::string turkey = copy / "tr";
  std::filesystem::copy(TARVIK_DATA_TR, turkey);
  TestWorkspace workspace;
  ASSERT_TRUE(StartScreen(workspace, dataDir_->str()));
  const ScreenRect M = Ui().layout.mainMapBox;
  ResetAll();
  ProgramRun run =
      Tarvik({"--display=headless", "--keys={Enter}ankara{Enter}istanbul{Enter}{shot " + Shot("fresh") + "}", turkey});
  ASSERT_EQ(run.status, 0);
  run = Tarvik({"--display=headless",
                "--keys={Enter}bursa{Enter}osmangazi{Enter}{shot " + Shot("short") +
                    "}{Esc}ankara{Enter}istanbul{Enter}{shot " + Shot("after") + "}",
                turkey});
  ASSERT_EQ(run.status, 0);
  const Picture fresh = Load(Shot("fresh")), shortRoute = Load(Shot("short")), after = Load(Shot("after"));
  EXPECT_EQ(after.px, fresh.px) << "the query after the short route differs from one after a fresh start";
  // The map's frame (the pixels round its viewport) is as the normal route leaves it.
  EXPECT_TRUE(shortRoute.SameArea(fresh, M.x1 - 1, M.y2 - 1, M.x2 + 1, M.y2 - 1));
  EXPECT_TRUE(shortRoute.SameArea(fresh, M.x1 - 1, M.y1 + 1, M.x2 + 1, M.y1 + 1));
  EXPECT_TRUE(shortRoute.SameArea(fresh, M.x1 - 1, M.y2 - 1, M.x1 - 1, M.y1 + 1));
  EXPECT_TRUE(shortRoute.SameArea(fresh, M.x2 + 1, M.y2 - 1, M.x2 + 1, M.y1 + 1));
  // The route does not run from corner to corner: the map's corners show its background.
  const int background = shortRoute.At(M.x1 + M.x2 / 2 - M.x1 / 2, M.y2 + 2);
  for (int dx : {0, 1, 2, 3})
    for (auto [x, y] :
         {std::pair{M.x1 + dx, M.y2 + dx}, {M.x2 - dx, M.y1 - dx}, {M.x1 + dx, M.y1 - dx}, {M.x2 - dx, M.y2 + dx}})
      EXPECT_EQ(shortRoute.At(x, y), background) << x << "," << y;
}

TEST_F(Program, RouteIsComputedAndTheLoopGoesOn) {
  const ProgramRun run = Tarvik(
      {"--display=headless", "--keys={Enter}adana{Enter}bolu{Enter}{shot " + Shot("next") + "}", dataDir_->str()});
  EXPECT_EQ(run.status, 0);
  const Picture next = Load(Shot("next"));
  EXPECT_NE(next.At(StatusFillPoint()), ALERT_FILL);
  EXPECT_GT(next.Count(EntryLine(0), FIELD_TEXT), 20);
}

// F8 stays within what the user asked for: a protected file is kept, a link leads to the file it
// names, a file size limit (ulimit -f) makes the write fail with the alert instead of ending the
// program by SIGXFSZ. Every failure shows the alert, and the old file stays whole.
TEST_F(Program, F8KeepsProtectedFilesFollowsLinksAndSurvivesAFileSizeLimit) {
  namespace fs = std::filesystem;
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::ofstream(dir + "/kept.txt") << "old";
  fs::permissions(dir + "/kept.txt", fs::perms(0444));
  std::ofstream(dir + "/real.txt") << "old";
  fs::create_symlink("real.txt", dir + "/link.txt");
  std::ofstream(dir + "/big.txt") << "old";
  struct Case {
    const char* name;
    const char* limit;  // shell ulimit -f before the run ("" none)
    bool alert;
    const char* written;  // the file that then holds the listing, or keeps "old"
  } cases[] = {
      {"kept.txt", "", true, "kept.txt"},
      {"link.txt", "", false, "real.txt"},
      {"big.txt", "ulimit -f 0; ", true, "big.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string typed = dir + "/" + c.name;
    for (char& ch : typed)
      if (ch == '/') ch = '\\';
    // Under the size limit no screenshot can be written either: that run shows its alert to nobody.
    const bool limited = *c.limit != '\0';
    const std::string shot = Shot(std::string("f8_") + c.name);
    const std::string keys = "{Enter}adana{Enter}bolu{Enter}{F8}" + typed + "{Enter}" +
                             (limited ? std::string() : "{shot " + shot + "}") + "{Esc}";
    const std::string command = std::string(c.limit) + Quote(BinDir() + "/tarvik") + " --display=headless " +
                                Quote("--keys=" + keys) + " " + Quote(dataDir_->str()) + " >/dev/null 2>&1";
    const int raw = std::system(("sh -c " + Quote(command)).c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    if (!limited) {
      EXPECT_EQ(Load(shot).At(StatusFillPoint()) == ALERT_FILL, c.alert);
    }
    std::ifstream in(dir + "/" + c.written, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    if (c.alert) {
      EXPECT_EQ(content, "old");
    } else {
      EXPECT_NE(content.find("Adana"), std::string::npos) << content;
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/link.txt"));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The tools under a file size limit (ulimit -f): a write fails with its reason and the status says
// so, instead of the process ending by SIGXFSZ (the map compiler with its output folder half made).
TEST_F(Program, ToolsUnderAFileSizeLimitSayWhy) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::ofstream(dir + "/in.geojson")
      << R"({"type":"FeatureCollection","features":[)"
      << R"({"type":"Feature","properties":{"class":2},"geometry":{"type":"LineString","coordinates":[[30,40],[30.5,40.2]]}},)"
      << R"({"type":"Feature","properties":{"name":"A"},"geometry":{"type":"Point","coordinates":[30,40]}}]})";
  struct Case {
    std::string command;  // its standard output goes to a file, which the limit stops
    int status;
  } cases[] = {
      {Quote(BinDir() + "/tarvik-mkdata") + " --out " + Quote(dir + "/out") + " " + Quote(dir + "/in.geojson"), 1},
      {Quote(BinDir() + "/tarvik-route") + " " + Quote(dataDir_->str()) + " Adana Bolu", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The limit holds for the tool alone; its messages go through a pipe to a process without it.
    const std::string command = "(ulimit -f 0; " + c.command + " > " + Quote(dir + "/stdout.txt") +
                                "; echo $? >&2) 2>&1 | cat > " + Quote(dir + "/err.txt");
    ASSERT_EQ(std::system(("sh -c " + Quote(command)).c_str()), 0);
    std::ifstream in(dir + "/err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2) + 1), std::to_string(c.status) + "\n")
        << "the exit status, not a signal: " << err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
}

TEST_F(Program, KeysFromStandardInput) {
  const std::string command = "printf '{Enter}ank{shot " + Shot("stdin") + "}' | " + Quote(BinDir() + "/tarvik") +
                              " --display=headless " + Quote(dataDir_->str()) + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  const Picture p = Load(Shot("stdin"));
  EXPECT_GT(p.Count(EntryLine(0), FIELD_TEXT), 10);
}

TEST_F(Program, WindowUnderXvfbShowsTheSameScreen) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  auto script = [&](const std::string& shot) { return "--keys={Enter}bur{Down}{shot " + shot + "}x"; };
  // The system's display libraries keep a few blocks to the end (libdbus); the leak check of the
  // sanitizer build is left to the headless runs.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a -s "
      "'-screen 0 1400x1000x24' " +
      Quote(BinDir() + "/tarvik") + " --display=window " + Quote(script(Shot("window"))) + " " +
      Quote(dataDir_->str()) + " >/dev/null 2>" + Quote(shots_.str() + "/window.err");
  const int raw = std::system(command.c_str());
  if (!std::filesystem::exists(Shot("window"))) {
    std::ifstream err(shots_.str() + "/window.err");
    std::string why((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    if (why.find("notice") != std::string::npos || why.find("Xvfb") != std::string::npos)
      GTEST_SKIP() << "no window: " << why;
    FAIL() << "no screenshot from the window run: " << why;
  }
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  {
    std::ifstream err(shots_.str() + "/window.err");
    std::string notice((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(notice.find("headless"), std::string::npos) << "the window did not open: " << notice;
  }
  const ProgramRun headless = Tarvik({"--display=headless", script(Shot("headless")), dataDir_->str()});
  EXPECT_EQ(headless.status, 0);
  const Picture w = Load(Shot("window")), h = Load(Shot("headless"));
  ASSERT_EQ(w.w, h.w);
  EXPECT_TRUE(w.SameArea(h, 0, 0, w.w - 1, w.h - 1));
}

}  // namespace
