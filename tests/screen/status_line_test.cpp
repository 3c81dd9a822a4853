// The status line, the alerts and their key, the message buffer and the message table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"
#include "control_fixture.h"

using namespace tarvik;

namespace {

class StatusLine : public testing::Test {
 protected:
  static void SetUpTestSuite() { dataDir_ = new ScratchDir(MakeFixtureData()); }
  static void TearDownTestSuite() {
    delete dataDir_;
    dataDir_ = nullptr;
  }
  void TearDown() override { ResetAll(); }
  static ScratchDir* dataDir_;
  TestWorkspace workspace_;
};
ScratchDir* StatusLine::dataDir_ = nullptr;

// Colours seen inside the status line in a screenshot: the fill at its left end, and whether the
// text colour appears.
struct Seen {
  int fill;
  int textPixels;
};
Seen StatusColoursInShot(const std::string& path, int textColour) {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  EXPECT_TRUE(ReadIndexedPng(path, &w, &h, &px)) << path;
  if (px.empty()) return {-1, 0};
  const ScreenRect r = Ui().layout.statusRect;
  Seen seen{px[static_cast<size_t>(r.y2 + 2) * w + r.x2 - 3], 0};
  for (int y = r.y2; y <= r.y1; ++y)
    for (int x = r.x1; x <= r.x1 + 200; ++x) seen.textPixels += px[static_cast<size_t>(y) * w + x] == textColour;
  return seen;
}

TEST_F(StatusLine, AlertColoursAndTheKeyThatEndsIt) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    ASSERT_TRUE(StartScreen(workspace_, dataDir_->str(), 18, 12, mono));
    const ScratchDir shotDir = MakeTempDir();
    const std::string shot = shotDir / "alert.png";
    StatusPrintf("%s", "before");
    // The screenshot is taken when the alert asks for its key; an arrow key ends the wait whole.
    UseKeys(("{shot " + shot + "}{Up}x").c_str());
    ReportError(Severity::NoMemory, MESSAGES[MSG_NO_MEMORY], 4096L);
    EXPECT_STREQ(StatusLineText(), MESSAGES[MSG_PROMPT]);
    EXPECT_EQ(ReadKey(), 'x');
    const int text = mono ? ALERT_MONO_TEXT_COLOUR : ALERT_TEXT_COLOUR;
    const int fill = mono ? ALERT_MONO_FILL_COLOUR : ALERT_FILL_COLOUR;
    const Seen seen = StatusColoursInShot(shot, text);
    EXPECT_EQ(seen.fill, fill);
    EXPECT_GT(seen.textPixels, 50);
    // Afterwards the prompt in the status colours.
    const ScreenRect r = Ui().layout.statusRect;
    EXPECT_EQ(Pixel(r.x2 - 3, r.y2 + 2), UiColour(UI_STATUS));
  }
}

TEST_F(StatusLine, AlertBelowLevelOneGoesToStandardOutput) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  StatusPrintf(MESSAGES[MSG_CALCULATING]);
  UseKeys("x");
  testing::internal::CaptureStdout();
  ReportError(Severity::Notice, MESSAGES[MSG_NO_FILE], "route.txt");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not open the file 'route.txt'.\n");
  EXPECT_STREQ(StatusLineText(), MESSAGES[MSG_CALCULATING]);  // the line is untouched
  EXPECT_EQ(ReadKey(), 'x');                                  // and no key was taken
}

TEST_F(StatusLine, TextReplacesTheLineAndStaysInsideIt) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  const ScreenRect r = Ui().layout.statusRect;
  std::string longDir(300, 'W');
  StatusPrintf(MESSAGES[MSG_NO_NETWORK], longDir.c_str());
  // Cut at 133 characters, the buffer's capacity less its terminator.
  EXPECT_EQ(std::strlen(StatusLineText()), 133u);
  EXPECT_EQ(std::string(StatusLineText()).rfind("Can not read the road network from 'WWW", 0), 0u);
  // Nothing spilled past the line's right end onto the frame.
  EXPECT_EQ(Pixel(r.x2 + 1, r.y2 + 5), 15);
  EXPECT_EQ(Pixel(r.x2 + 3, r.y2 + 5), UiColour(UI_BACKGROUND));
  EXPECT_GT(CountColour(r.x2 - 60, r.y2 + 1, r.x2 - 1, r.y1 - 1, UiColour(UI_STATUS_TEXT)), 50);
  // A short text replaces it entirely.
  StatusPrintf("%s", "x");
  EXPECT_EQ(CountColour(r.x1 + 20, r.y2, r.x2, r.y1, UiColour(UI_STATUS_TEXT)), 0);
  EXPECT_GT(CountColour(r.x1, r.y2, r.x1 + 20, r.y1, UiColour(UI_STATUS_TEXT)), 5);
}

TEST(ReadKeyTest, ExtendedKeysArriveAsOneCode) {
  ResetAll();
  UseKeys("a{Up}{Down}{PgUp}{PgDn}{End}{F3}{F4}{F5}{F7}{F8}{Enter}{Esc}{Backspace}\xC3\xBC");
  const int expected[] = {'a',   KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN, KEY_END, 0x13D, 0x13E,
                          0x13F, 0x141,  0x142,    13,       27,       8,       0xFC};
  for (int key : expected) EXPECT_EQ(ReadKey(), key);
  ResetAll();
}

TEST(Messages, TableAsTheProgramShowsIt) {
  const struct {
    int index;
    const char* text;
  } fixed[] = {
      {1, "Initialising ..."},
      {2, "%0.0sF4=Baska guzergah...  F5=%s  F7=Print  F8=File"},
      {3, "Her iki merkezi yaz..  Esc=Dur."},
      {4, "Bir tusabas ..."},
      {5, "Cikmakmi istiyorsun? (Y/N)"},
      {6, "Calculating a route ..."},
      {7, "Printing ..."},
      {8, "Alternative %d"},
      {9, " Filename:  "},
      {10, "Writing file ..."},
      {11, "Demonstration"},
      {12, "Short"},
      {13, "Medium"},
      {14, "Long"},
      {15, "Cikisagore"},
      {16, "Normal"},
      {17, "From"},
      {18, "To"},
      {19, "to"},
      {20, "kilometer"},
      {21, "miles"},
      {22, "Location"},
      {23, "Yol "},
      {24, "Saat"},
      {25, "K M.."},
      {26, "Toplm"},
      {28, "Duraklar                    Yol              Saat   K M..     Time   Dist.\n"},
      {29, "--------------------------- ------------ -------- ------- -------- -------\n"},
      {30, "Route description from"},
      {31, "Asil Guzergah"},
      {32, "Diger Guzergah   "},
      {33, "Can not find the font file (%s)."},
      {34, "Can not initialise a grahics screen mode."},
      {35, "Can not read the road network from '%s'."},
      {37, "Insufficient memory, need %ld more bytes."},
      {38, "Su an gosterdigim en iyi g\x81zergah.. Bir tus Bas"},
      {39, "The location '%s' can not be reached."},
      {40, "The printer does not react."},
      {41, "Can not open the file '%s'."},
      {42, "Unknown error."},
  };
  // The table is numbered in its order; the test walks it by number.
  auto text = [](int i) { return MESSAGES[static_cast<MessageId>(i)]; };
  for (const auto& m : fixed) EXPECT_STREQ(text(m.index), m.text) << "message " << m.index;
  EXPECT_EQ(std::string(MESSAGES[MSG_LIST_CUMULATIVE]), std::string(64, ' ') + "Cikisagore\n");
  for (int i : {27, 28, 29}) EXPECT_EQ(std::strlen(text(i)), 75u) << i;  // 74 and the line break
  EXPECT_GT(std::strlen(MESSAGES[MSG_CREDIT]), 0u);
  EXPECT_EQ(yesKey, 'Y');
  // Among all texts the only byte above 0x7F is the 0x81 of MSG_BEST_SHOWN.
  for (int i = 0; i < MESSAGE_COUNT; ++i)
    for (const char* p = text(i); *p; ++p) {
      if (static_cast<unsigned char>(*p) > 0x7F) {
        EXPECT_TRUE(i == 38 && static_cast<unsigned char>(*p) == 0x81) << i;
      }
    }
}

TEST(Messages, ResultKeysSkipTheirFirstArgument) {
  EXPECT_STREQ(FormatMessage(MESSAGES[MSG_RESULT_KEYS], "Short", "Normal"),
               "F4=Baska guzergah...  F5=Normal  F7=Print  F8=File");
}

}  // namespace
