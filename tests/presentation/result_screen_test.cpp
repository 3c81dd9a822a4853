// The result screen on the headless screen: its keys through key scripts, what it leaves behind,
// the listing it writes, and golden pictures of the main route, an alternative and the long
// description.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <optional>
#include <string>

#include "map/map_view.h"
#include "network/alternatives.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/printer.h"
#include "platform/table_alloc.h"
#include "presentation/result_screen.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "presentation/route_panel.h"
#include "screen/keys.h"
#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "tests/presentation/golden_text.h"
#include "tests/presentation/screen_fixture.h"
#include "screen/ui_state.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResultScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildDemoCountry(&country);
    ASSERT_TRUE(StartDemoScreen(&country));
  }
  void TearDown() override { ResetEverything(); }

  NodeIndex Town(const char* name) { return country.FileNode(DemoTown(country, name)); }

  // Computes the route between two towns and runs the screen on it with the key script.
  int Run(const char* from, const char* to, const std::string& keys) {
    RouteLinks route = ComputeReportedRoute(country.Data(), Town(from), Town(to));
    EXPECT_NE(route, nullptr);
    if (route == nullptr) return -1;
    UseKeys(keys);
    return ShowRouteResult(country.Data(), Town(from), Town(to), route);
  }

  // A file name in the temporary directory, as typed (DOS separators).
  std::string Typed(const char* name) { return HostToDosPath((dir.path() + "/" + name).c_str()); }
  std::string Written(const char* name) { return ReadFile(dir.path() + "/" + name); }
  std::string Shot(const char* name) { return (TestOutputDirectory() / name).string(); }

  Fixture country;
  TempDirectory dir;
};

struct LeaveCase {
  const char* keys;
  int result;
};

TEST_F(ResultScreenTest, TheKeyThatLeavesIsHandedBack) {
  const LeaveCase cases[] = {
      {"{Enter}", 0},     {"{Esc}", 0}, {"{End}", KEY_END},
      {"b", 'b'},         {" ", ' '},   {"{F1}{F2}{F6}{F9}{F10}{Home}{Left}{Right}{Tab}{Backspace}x", 'x'},
      {"\xC3\xBC", 0xFC},  // a typed u-umlaut is a printable ISO 8859-1 code
  };
  for (const LeaveCase& c : cases) {
    EXPECT_EQ(Run("Istanbul", "Ankara", c.keys), c.result) << c.keys;
  }
}

TEST_F(ResultScreenTest, ClosingReleasesRoutesOverlaysAndPanelGeometry) {
  // The first screen obtains what is kept for the run: the ring's background buffer and the
  // search queue's entry blocks.
  Run("Istanbul", "Ankara", "{F4}{F4}{Down}{F3}{F5}{Esc}");
  const ScreenRect cells = Ui().layout.panelCells;
  const int16_t lines = Ui().layout.panelLines;
  long live = TableLiveCount();
  EXPECT_EQ(Run("Istanbul", "Ankara", "{F4}{F4}{Down}{F3}{F5}{Esc}"), 0);
  EXPECT_EQ(TableLiveCount(), live);
  EXPECT_EQ(country.Data().alternatives.UsedLinks().size(), 0);
  EXPECT_EQ(Ui().layout.panelCells.y1, cells.y1);
  EXPECT_EQ(Ui().layout.panelLines, lines);
  for (int k = 0; k < MAP_OVERLAYS; ++k) {
    EXPECT_EQ(Ui().layout.mainView->overlays[k].nodes, nullptr) << k;
    EXPECT_EQ(Ui().layout.overviewView->overlays[k].nodes, nullptr) << k;
  }
}

TEST_F(ResultScreenTest, F8WritesTheShownRouteWithTheSummaryOfTheRoutesFound) {
  std::string keys = "{F8}" + Typed("main.txt") + "{Enter}" +              // main route alone
                     "{F4}{F8}" + Typed("first.txt") + "{Enter}" +         // first alternative
                     "{F4}{F4}{F8}" + Typed("back.txt") + "{Enter}{Esc}";  // cycled back to main
  EXPECT_EQ(Run("Istanbul", "Ankara", keys), 0);
  std::string main = Written("main.txt");
  std::string first = Written("first.txt");
  std::string back = Written("back.txt");
  ASSERT_FALSE(main.empty());
  EXPECT_NE(main.find("\r\nAsil Guzergah.\r\n"), std::string::npos);
  EXPECT_EQ(main.find(" : "), std::string::npos);
  EXPECT_NE(first.find("\r\nDiger Guzergah    1.\r\n"), std::string::npos);
  EXPECT_NE(first.find("Diger Guzergah    1" + std::string(23, ' ') + " : "), std::string::npos);
  // Back on the main route after two alternatives: both are summarised.
  EXPECT_NE(back.find("\r\nAsil Guzergah.\r\n"), std::string::npos);
  EXPECT_NE(back.find("Diger Guzergah    2" + std::string(23, ' ') + " : "), std::string::npos);
  // The main route's rows are the same whether or not alternatives were found.
  EXPECT_EQ(back.substr(0, back.find("Toplm")), main.substr(0, main.find("Toplm")));
}

TEST_F(ResultScreenTest, CyclingShowsTheSameAlternativesWithoutSearchingAgain) {
  std::string keys =
      "{F4}{F8}" + Typed("one.txt") + "{Enter}" + "{F4}{F4}{F4}{F8}" + Typed("again.txt") + "{Enter}{Esc}";
  Run("Istanbul", "Ankara", keys);
  std::string one = Written("one.txt");
  std::string again = Written("again.txt");
  ASSERT_FALSE(one.empty());
  // Same rows for slot 1; only the summary has grown by the second alternative.
  EXPECT_EQ(again.substr(0, again.find("Toplm")), one.substr(0, one.find("Toplm")));
}

TEST_F(ResultScreenTest, ARouteWithoutAlternativeKeepsTheMainRoute) {
  // Ankara to Golbasi: one road, no other way. The first F4 shows MSG_BEST_SHOWN and waits for a key;
  // the second does nothing.
  std::string keys = "{F4}{shot " + Shot("refused_wait.png") + "}{Enter}{F4}{F8}" + Typed("only.txt") + "{Enter}{Esc}";
  Run("Ankara", "G\xF6lbasi", keys);
  std::string only = Written("only.txt");
  EXPECT_NE(only.find("\r\nAsil Guzergah.\r\n"), std::string::npos);
  EXPECT_EQ(only.find("Diger"), std::string::npos);
}

TEST_F(ResultScreenTest, F3TwiceGivesTheShortDescriptionAgain) {
  std::string keys = "{F8}" + Typed("short.txt") + "{Enter}{F3}{F8}" + Typed("long.txt") + "{Enter}{F3}{F8}" +
                     Typed("again.txt") + "{Enter}{Esc}";
  Run("Istanbul", "Ankara", keys);
  std::string shortText = Written("short.txt");
  std::string longText = Written("long.txt");
  EXPECT_EQ(shortText.find("\r\nKazan "), std::string::npos);
  EXPECT_NE(longText.find("\r\nKazan "), std::string::npos);  // the minor place, without its "+"
  EXPECT_EQ(Written("again.txt"), shortText);
}

TEST_F(ResultScreenTest, EscInTheFileNameWritesNothingAndKeepsTheTypedName) {
  std::string keys = "{F8}" + Typed("kept.txt") + "{Esc}{F8}{Enter}{Esc}";
  Run("Istanbul", "Ankara", keys);
  // Nothing written by the first F8; the second offered the typed name and Enter took it.
  EXPECT_FALSE(Written("kept.txt").empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/route.txt"));
}

struct FileNameCase {
  const char* shown;  // the name in the field when the input starts
  const char* keys;
  int endKey;
  const char* name;  // the buffer afterwards
};

const std::string WIDE_NAME(120, 'W');

TEST_F(ResultScreenTest, FileNameInputKeys) {
  const FileNameCase cases[] = {
      {"route.txt", "x{Enter}", KEY_ENTER, "x"},                // the first character replaces
      {"route.txt", "{End}x{Enter}", KEY_ENTER, "route.txtx"},  // End first: appended
      {"route.txt", "{End}{Backspace}{Backspace}{Backspace}lst{Enter}", KEY_ENTER, "route.lst"},
      {"route.txt", "{Backspace}{Enter}", KEY_ENTER, "route.txt"},  // nothing taken yet: no change
      {"route.txt", "ab{Backspace}c{Enter}", KEY_ENTER, "ac"},
      {"route.txt", "c:\\lists\\r.txt{Enter}", KEY_ENTER, "c:\\lists\\r.txt"},
      // The refused characters neither enter the name nor replace the offered one.
      {"route.txt", "/,&*?|\"<> {Enter}", KEY_ENTER, "route.txt"},
      {"route.txt", "a b?c{Enter}", KEY_ENTER, "abc"},
      {"route.txt", "\xC3\xBC{Tab}{Enter}", KEY_ENTER, "route.txt"},   // ISO 8859-1 and control codes
      {"route.txt", "{F1}{Home}{Left}{Del}a{Enter}", KEY_ENTER, "a"},  // extended keys ignored
      {"route.txt", "ab{Esc}", KEY_ESC, "ab"},                         // Esc keeps what was typed
      // An offered name wider than the field is still replaced by the first character typed.
      {WIDE_NAME.c_str(), "xy{Enter}", KEY_ENTER, "xy"},
  };
  for (const FileNameCase& c : cases) {
    char buffer[ROUTE_FILE_NAME_SIZE] = {};
    std::strcpy(buffer, c.shown);
    UseKeys(c.keys);
    EXPECT_EQ(EditFileName(buffer), c.endKey) << c.keys;
    EXPECT_STREQ(buffer, c.name) << c.keys;
  }
}

TEST_F(ResultScreenTest, FileNameInputStopsWhenTheFieldIsFull) {
  char buffer[ROUTE_FILE_NAME_SIZE] = "route.txt";
  UseKeys(std::string(200, 'W') + "{Enter}");
  EXPECT_EQ(EditFileName(buffer), KEY_ENTER);
  const size_t n = std::strlen(buffer);
  ASSERT_GT(n, 1u);
  ASSERT_LT(n, 200u);
  EXPECT_EQ(std::string(buffer), std::string(n, 'W'));
  // The last character was taken while the field had more than 10 pixels to spare; the next one
  // would not have been.
  const int16_t promptEnd = static_cast<int16_t>(Ui().layout.statusRect.x1 + TextPixelWidth(MESSAGES[MSG_FILENAME]));
  const int room = Ui().layout.statusRect.x2 - promptEnd;
  buffer[n - 1] = '\0';
  EXPECT_GT(room, TextPixelWidth(buffer) + 10);
  buffer[n - 1] = 'W';
  EXPECT_LE(room, TextPixelWidth(buffer) + 10);
}

std::optional<Severity> reportedLevel;  // none: nothing reported
std::string reportedText;
void RecordReport(Severity level, const char* text) {
  reportedLevel = level;
  reportedText = text;
}

TEST_F(ResultScreenTest, F7PrintsTheListingOrReportsThePrinterNotReady) {
  reportedLevel.reset();
  SetAlertHandler(RecordReport);
  Run("Istanbul", "Ankara", "{F7}{Esc}");
  EXPECT_EQ(reportedLevel, Severity::PrinterNotReady);
  EXPECT_EQ(reportedText, MESSAGES[MSG_NO_PRINTER]);

  reportedLevel.reset();
  const std::string printer = dir.path() + "/printer.out";
  SetPrinterPath(printer.c_str());
  Run("Istanbul", "Ankara", "{F7}{F8}" + Typed("file.txt") + "{Enter}{Esc}");
  PrinterFlush();
  EXPECT_FALSE(reportedLevel.has_value()) << reportedText;
  // The printer gets a carriage return before every line feed: the same bytes as the file.
  EXPECT_FALSE(ReadFile(printer).empty());
  EXPECT_EQ(ReadFile(printer), Written("file.txt"));
  ResetPrinter();
}

// A printer that takes no bytes, fails a write or the last flush, or cannot be opened without
// blocking gives "The printer does not react." and never hangs; one that works again prints again.
TEST_F(ResultScreenTest, F7OnAPrinterThatFailsReportsItAndNeverHangs) {
  SetAlertHandler(RecordReport);
  SetPrinterTimeout(200);
  const std::string d = dir.path();
  ASSERT_EQ(::mkfifo((d + "/lonely").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((d + "/stuck").c_str(), 0644), 0);
  // A reader that never reads, on a pipe filled to the brim.
  const int reader = ::open((d + "/stuck").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open((d + "/stuck").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ::fcntl(writer, F_SETPIPE_SZ, 4096);
  const std::string block(4096, 'x');
  while (::write(writer, block.data(), block.size()) > 0) {
  }
  std::filesystem::create_directories(d + "/folder");
  // A file the user protected (no write bits): kept as it is, also when this runs as root.
  std::ofstream(d + "/protected.out") << "old";
  std::filesystem::permissions(d + "/protected.out", std::filesystem::perms(0444));
  const bool device = ::mknod((d + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    const char* path;
    long failWriteAt;  // injected failure of the n-th write (0: none)
  } cases[] = {{"lonely", 0},        {"stuck", 0},    {"folder", 0},  {"full", 0},
               {"protected.out", 0}, {"file.out", 1}, {"file.out", 3}};
  ::alarm(30);
  for (const Case& c : cases) {
    if (!device && std::string(c.path) == "full") continue;
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.failWriteAt));
    SetPrinterPath((d + "/" + c.path).c_str());
    DosFaultsReset();
    DosFaultControl().failWriteAt = c.failWriteAt;
    reportedLevel.reset();
    reportedText.clear();
    Run("Istanbul", "Ankara", "{F7}{Esc}");
    DosFaultsReset();
    EXPECT_EQ(reportedLevel, Severity::PrinterNotReady);
    EXPECT_EQ(reportedText, MESSAGES[MSG_NO_PRINTER]);
  }
  ::alarm(0);
  EXPECT_EQ(ReadFile(d + "/protected.out"), "old");
  // The same printer, working again: printed in full, no report.
  reportedLevel.reset();
  std::filesystem::remove(d + "/file.out");
  Run("Istanbul", "Ankara", "{F7}{Esc}");
  EXPECT_FALSE(reportedLevel.has_value()) << reportedText;
  EXPECT_EQ(ReadFile(d + "/file.out").back(), '\f');
  ::close(writer);
  ::close(reader);
  ResetPrinter();
  SetPrinterTimeout(DOS_DEVICE_TIMEOUT_MS);
}

TEST_F(ResultScreenTest, AFileThatCannotBeWrittenIsReportedAndTheNameFallsBack) {
  reportedLevel.reset();
  SetAlertHandler(RecordReport);
  std::string keys =
      "{F8}" + Typed("no-such-dir\\x.txt") + "{Enter}{F8}{shot " + Shot("file_name_again.png") + "}{Esc}{Esc}";
  Run("Istanbul", "Ankara", keys);
  EXPECT_EQ(reportedLevel, Severity::FileNotWritten);
  EXPECT_NE(reportedText.find("Can not open the file '"), std::string::npos) << reportedText;
  EXPECT_NE(reportedText.find("x.txt'."), std::string::npos) << reportedText;
  // The second F8 offered "route.txt" again (and Esc left it so).
  EXPECT_STREQ(Results().routeFileName, "route.txt");
}

TEST_F(ResultScreenTest, GoldenScreens) {
  struct Golden {
    const char* keys;
    const char* name;
  } goldens[] = {
      {"", "result_main"},
      {"{F4}", "result_alternative"},
      {"{F3}", "result_long"},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    std::string shot = Shot((std::string(g.name) + ".png").c_str());
    std::filesystem::remove(shot);
    Run("Istanbul", "Ankara", std::string(g.keys) + "{shot " + shot + "}{Esc}");
    ExpectPngMatchesGolden(shot, g.name);
    // The next screen starts from the main screen as the main loop leaves it.
    ASSERT_TRUE(StartDemoScreen(&country));
  }
}

}  // namespace
