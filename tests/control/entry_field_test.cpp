// The place-name entry field and its completion list, driven by key scripts on the headless screen
// over the fixture's place index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/entry_field.h"
#include "control/program.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "control_fixture.h"
#include "names/name_index.h"
#include "platform/graphics.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

class EntryField : public testing::Test {
 protected:
  static void SetUpTestSuite() { dataDir_ = new ScratchDir(MakeFixtureData()); }
  static void TearDownTestSuite() {
    delete dataDir_;
    dataDir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(StartScreen(workspace_, dataDir_->str())); }
  void TearDown() override { ResetAll(); }

  // Runs one entry on line field with a previous name and a pending key.
  int Edit(const char* previous, int pending, const char* script, std::string* text, int field = 0,
           int maxLength = 132) {
    char buffer[133] = {0};
    std::snprintf(buffer, sizeof buffer, "%s", previous);
    UseKeys(script);
    int key = EditPlaceName(workspace_.names(), field, buffer, pending, maxLength, ConfirmQuit);
    *text = buffer;
    return key;
  }

  static ScratchDir* dataDir_;
  TestWorkspace workspace_;
};
ScratchDir* EntryField::dataDir_ = nullptr;

constexpr int ENDED = -1;  // the script ran out before a name was accepted

TEST_F(EntryField, KeysAndWhatTheyHandBack) {
  const struct {
    const char* previous;
    int pending;
    const char* script;
    int key;
    const char* text;
  } cases[] = {
      {"", 0, "ank{Enter}", KEY_ENTER, "Ankara"},      // first letter upper-cased
      {"", 0, "ANT{Enter}", KEY_ENTER, "Antakya"},     // case ignored by the index
      {"", 0, "ank", ENDED, "Ank"},                    // shown upper-cased while typing
      {"", 0, "anx{Enter}", KEY_ENTER, "Ankara"},      // x refused, "An" stays
      {"", 0, "zz", ENDED, ""},                        // nothing starts with Z
      {"", 0, "{Enter}", ENDED, ""},                   // Enter on an empty field: nothing
      {"Bursa", 0, "{Enter}", KEY_ENTER, "Bursa"},     // the previous name again
      {"Bursa", 0, "d{Enter}", KEY_ENTER, "Denizli"},  // typing replaces it
      {"Bursa", 0, "{End}{Backspace}{Backspace}d{Enter}", KEY_ENTER, "Burdur"},
      {"Bursa", 0, "{Backspace}{Enter}", KEY_ENTER, "Bursa"},  // Backspace at 0 does nothing
      {"Bursa", 0, "{Up}", KEY_UP, "Bursa"},
      {"Bursa", 0, "{Down}", KEY_UP, "Bursa"},           // Down without a list acts as Up
      {"", 0, "{Up}{Down}", ENDED, ""},                  // no name to accept
      {"Bursa", KEY_UP, "{Enter}", KEY_ENTER, "Bursa"},  // a pending Up is no key
      {"Bursa", 'e', "{Enter}", KEY_ENTER, "Edirne"},    // a pending key is typed first
      {"Bursa", KEY_END, "{Backspace}{Backspace}d{Enter}", KEY_ENTER, "Burdur"},
      {"", 0, "b{Down}{Down}{Enter}", KEY_ENTER, "Batman"},
      {"", 0, "bat{Up}{Enter}", KEY_ENTER, "Bartin"},
      {"", 0, "a{Up}{Up}{Enter}", KEY_ENTER, "Adana"},       // Up on ordinal 0 does nothing
      {"", 0, "k{Down}{Down}{Enter}", KEY_ENTER, "Yozgat"},  // Down on the last ordinal: nothing
      {"", 0,
       "\xC3\xA7"
       "ank{Enter}",
       KEY_ENTER,
       "\xC7"
       "ankiri"},  // typed c cedilla
      {"", 0, "du{Enter}", KEY_ENTER,
       "D\xFC"
       "zce"},                                         // accents ignored
      {"", 0, "an{Esc}{Enter}", KEY_ENTER, "Ankara"},  // Esc closes the list only
      {"", 0, "an{Esc}{Esc}{Enter}", ENDED, "An"},     // the second Esc asks to quit
      // An empty field never yields a place, whatever the list last framed.
      {"", 0, "an{Backspace}{Backspace}t{Enter}", ENDED, ""},  // t refused
      {"", 0, "x{Enter}", ENDED, ""},                          // the first letter refused
      {"", 0, "x{Enter}ank{Enter}", KEY_ENTER, "Ankara"},
      {"", 0, "b{Down}{Backspace}{Enter}", ENDED, ""},
      {"", 0, "a{Backspace}{Esc}{Up}{Down}", ENDED, ""},  // no Up out of an empty From line
      {"Bursa", 0, "a{Backspace}{Enter}", ENDED, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("previous '") + c.previous + "' script " + c.script);
    std::string text;
    const int key = Edit(c.previous, c.pending, c.script, &text);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(text, c.text);
  }
}

// The To line: Up (or Down) with no list open goes back to the From line even when nothing is typed;
// Enter in an empty To line does nothing, as in the From line.
TEST_F(EntryField, UpLeavesTheToLineEvenWhenItIsEmpty) {
  const struct {
    const char* previous;
    const char* script;
    int key;
    const char* text;
  } cases[] = {
      {"", "{Up}", KEY_UP, ""},
      {"", "{Down}", KEY_UP, ""},
      {"", "x{Esc}{Up}", KEY_UP, ""},  // the refused x opened the list; Esc closes it
      {"", "a{Backspace}{Esc}{Up}", KEY_UP, ""},
      {"", "a{Up}{Enter}", KEY_ENTER, "Adana"},  // with the list open Up moves in it
      {"Bursa", "{Up}", KEY_UP, "Bursa"},
      {"", "{Enter}", ENDED, ""},
      {"", "x{Enter}", ENDED, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("previous '") + c.previous + "' script " + c.script);
    std::string text;
    EXPECT_EQ(Edit(c.previous, 0, c.script, &text, 1), c.key);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(EntryField, QuitPromptAnswerOtherThanYesGoesOnEditing) {
  std::string text;
  EXPECT_EQ(Edit("", 0, "{Esc}n", &text), ENDED);
  EXPECT_STREQ(StatusLineText(), MESSAGES[MSG_PROMPT]);
  EXPECT_EQ(Edit("Adana", 0, "{Esc}{Up}{Enter}", &text), KEY_ENTER);  // Up answered the prompt
  EXPECT_EQ(text, "Adana");
}

// Quitting is handed back to the caller, which shuts the program down: the entry field itself
// never ends the process, and what was typed is still there.
TEST_F(EntryField, YesToTheQuitPromptHandsBackTheQuit) {
  const struct {
    const char* previous;
    const char* script;
    const char* text;
  } cases[] = {
      {"", "{Esc}y", ""},
      {"", "an{Esc}{Esc}Y", "An"},          // the first Esc closes the list
      {"Adana", "{Esc}y{Enter}", "Adana"},  // the keys after the answer are left unread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string text;
    EXPECT_EQ(Edit(c.previous, 0, c.script, &text), ENTRY_QUIT);
    EXPECT_EQ(text, c.text);
  }
  // Without a quit prompt Esc does nothing.
  char buffer[133] = "";
  UseKeys("{Esc}y");
  EXPECT_EQ(EditPlaceName(workspace_.names(), 0, buffer, 0, 132, nullptr), ENTRY_KEYS_ENDED);
}

TEST_F(EntryField, TypingStopsWhenTheTextFillsTheBox) {
  const std::string longName = FixturePlaceNames()[FixturePlaceNames().size() - 2];
  std::string text;
  EXPECT_EQ(Edit("", 0, longName.c_str(), &text), ENDED);
  ASSERT_LT(text.size(), longName.size());
  EXPECT_EQ(longName.compare(0, text.size(), text), 0);
  // The text stopped when it was as wide as the box: its width reached the box's width.
  const int boxWidth = Ui().layout.entryBox.x2 - Ui().layout.entryBox.x1;
  EXPECT_GE(TextPixelWidth(text.c_str()), boxWidth);
  EXPECT_LT(TextPixelWidthN(text.c_str(), text.size() - 1), boxWidth);
  // Enter still gives the whole name.
  EXPECT_EQ(Edit("", 0, (longName + "{Enter}").c_str(), &text), KEY_ENTER);
  EXPECT_EQ(text, longName);
}

TEST_F(EntryField, MaxLengthBoundsTheTypedCharacters) {
  std::string text;
  EXPECT_EQ(Edit("", 0, "ankara", &text, 0, 4), ENDED);
  EXPECT_EQ(text, "Ank");
}

TEST_F(EntryField, CaseFlipOfTheLastLetter) {
  char text[8] = "xq";
  EXPECT_EQ(FindPrefixCaseTolerant(workspace_.names(), text), -1);
  EXPECT_STREQ(text, "XQ");  // first upper-cased, last flipped for the second try
  char matched[8] = "aN";
  EXPECT_EQ(FindPrefixCaseTolerant(workspace_.names(), matched), workspace_.names().FindPlaceOrdinal("An"));
  EXPECT_STREQ(matched, "AN");  // a text that matches as it is keeps its last letter
  char empty[2] = "";
  EXPECT_EQ(FindPrefixCaseTolerant(workspace_.names(), empty), -1);
}

TEST_F(EntryField, ListCellsRowsAndBoxAt640x480) {
  std::string text;
  Edit("", 0, "a", &text);  // the list stays as it was when the script ended
  const CompletionList& l = CurrentProgram().completionList;
  EXPECT_EQ(l.cells.x1, 6);
  EXPECT_EQ(l.cells.y1, 22);
  EXPECT_EQ(l.cells.x2, 30);
  EXPECT_EQ(l.cells.y2, 9);
  EXPECT_EQ(l.rows, 13);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(l.selection, 0);
  // The raised box from (48, 352) to (240, 144): filled, light bevel on the left and top, dark on
  // the right and bottom.
  const int list = UiColour(UI_LIST);
  EXPECT_EQ(Pixel(48, 352), list);
  EXPECT_EQ(Pixel(240, 144), list);
  EXPECT_EQ(Pixel(47, 200), 15);
  EXPECT_EQ(Pixel(100, 143), 15);
  EXPECT_EQ(Pixel(241, 200), 8);
  EXPECT_EQ(Pixel(100, 353), 8);
  // The first line is framed (sunken: dark left and top), the second is not.
  EXPECT_EQ(Pixel(49, 150), UiColour(UI_DARK));
  EXPECT_EQ(Pixel(100, 145), UiColour(UI_DARK));
  EXPECT_EQ(Pixel(239, 150), UiColour(UI_LIGHT));
  EXPECT_EQ(Pixel(49, 166), list);
  // Every line shows a name: text pixels in each of the 13 lines.
  for (int r = 0; r < 13; ++r)
    EXPECT_GT(CountColour(50, 144 + 16 * r + 2, 236, 144 + 16 * r + 13, UiColour(UI_LIST_TEXT)), 10) << r;
}

TEST_F(EntryField, ScrollingByOneLineGivesTheSamePictureAsARedraw) {
  const int16_t x1 = 48, y1 = 144, x2 = 240, y2 = 352;
  std::vector<uint8_t> scrolled(static_cast<size_t>(ImageSize(x1, y1, x2, y2)));
  std::vector<uint8_t> redrawn(scrolled.size());
  for (const char* script : {"a{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}",
                             "e{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}"}) {
    SCOPED_TRACE(script);
    std::string text;
    Edit("", 0, script, &text);
    const int32_t first = CurrentProgram().completionList.first, selection = CurrentProgram().completionList.selection;
    ListMarkRow(selection, false);
    GetImage(x1, y1, x2, y2, scrolled.data());
    ListShowFrom(workspace_.names(), first);
    ListMarkRow(first, false);
    GetImage(x1, y1, x2, y2, redrawn.data());
    EXPECT_EQ(scrolled, redrawn);
    EXPECT_TRUE(first != 0 || selection == 0);
  }
  // Thirteen Downs from Adana scroll the list by one line.
  std::string text;
  Edit("", 0, "a{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}", &text);
  EXPECT_EQ(CurrentProgram().completionList.selection, 13);
  EXPECT_EQ(CurrentProgram().completionList.first, 1);
}

TEST_F(EntryField, PageKeys) {
  const int32_t count = workspace_.names().PlaceNameCount();
  const int32_t rows = 13;
  std::string text;
  Edit("", 0, "e{PgDn}{PgDn}{PgDn}", &text);
  EXPECT_EQ(CurrentProgram().completionList.selection, count - 1);  // stops on the last name
  EXPECT_EQ(CurrentProgram().completionList.first, count - rows);   // with a full last page
  Edit("", 0, "a{PgDn}", &text);
  EXPECT_EQ(CurrentProgram().completionList.selection, rows);
  EXPECT_EQ(CurrentProgram().completionList.first, rows);
  Edit("", 0, "a{PgDn}{PgUp}", &text);
  EXPECT_EQ(CurrentProgram().completionList.selection, 0);
  EXPECT_EQ(CurrentProgram().completionList.first, 0);
  Edit("", 0, "b{PgUp}", &text);
  EXPECT_EQ(CurrentProgram().completionList.selection, 0);  // 13 is not more than the 13 rows: back to the top
  EXPECT_EQ(CurrentProgram().completionList.first, 0);
  Edit("", 0, "{PgDn}{PgUp}x", &text);  // without a list the page keys do nothing
  EXPECT_EQ(text, "");
}

TEST_F(EntryField, TheLinesAndTheirFrames) {
  std::string text;
  // While the To line is edited it is framed raised; after Enter the frame is gone and the name
  // stays drawn.
  const int16_t yb = EntryLineBottom(1);
  const int16_t top = static_cast<int16_t>(yb - FontPixelHeight() - 2);
  EXPECT_EQ(EntryLineBottom(0), Ui().layout.entryBox.y1 - FontPixelHeight() - 2);
  Edit("", 0, "b", &text, 1);
  EXPECT_EQ(Pixel(Ui().layout.entryBox.x1, yb - 5), UiColour(UI_LIGHT));
  EXPECT_EQ(Pixel(Ui().layout.entryBox.x2, yb - 5), UiColour(UI_DARK));
  EXPECT_EQ(Pixel(100, top), UiColour(UI_LIGHT));
  EXPECT_GT(
      CountColour(Ui().layout.entryBox.x1 + 4, top, Ui().layout.entryBox.x1 + 12, yb - 2, UiColour(UI_FIELD_TEXT)), 5);
  Edit("", 0, "bolu{Enter}", &text, 1);
  EXPECT_EQ(Pixel(Ui().layout.entryBox.x1, yb - 5), UiColour(UI_FIELD));
  EXPECT_EQ(Pixel(Ui().layout.entryBox.x2, yb - 5), UiColour(UI_FIELD));
  EXPECT_GT(CountColour(Ui().layout.entryBox.x1 + 4, top, Ui().layout.entryBox.x2 - 2, yb - 2, UiColour(UI_FIELD_TEXT)),
            20);
  // The list is gone: the panel shows through where it was.
  EXPECT_EQ(CountColour(47, 143, 241, 353, UiColour(UI_PANEL)), (241 - 47 + 1) * (353 - 143 + 1));
}

TEST_F(EntryField, OpenCompletionListGolden) {
  std::string text;
  Edit("", 0, "b{Down}{Down}", &text);
  const std::string diff = CompareWithGolden("completion_list_640x480");
  EXPECT_EQ(diff, "");
}

}  // namespace
