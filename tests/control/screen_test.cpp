// The frame, the title screen and the main screen as drawn on the headless screen, with the
// layout record as the start-up leaves it and golden images of whole screens.
#include <gtest/gtest.h>

#include <string>

#include "control/title_screen.h"
#include "screen/display_setup.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/startup_options.h"
#include "screen/status_line.h"
#include "control_fixture.h"
#include "control/start_up.h"
#include "map/map_view.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "screen/ui_state.h"

using namespace tarvik;

namespace {

class Screen : public testing::Test {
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
ScratchDir* Screen::dataDir_ = nullptr;

TEST_F(Screen, StartUpLayoutAt640x480) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  const ScreenLayout& s = Ui().layout;
  EXPECT_EQ(s.video.xPixels, 640);
  EXPECT_EQ(s.video.yPixels, 480);
  EXPECT_EQ(s.font.pixHeight, 12);  // the font has a strike of exactly 12
  EXPECT_EQ(s.cellWidth, 8);
  EXPECT_EQ(s.cellHeight, 16);
  EXPECT_EQ(s.lineHeight, 16);
  EXPECT_EQ(s.panelCells.x1, 1);
  EXPECT_EQ(s.panelCells.y1, 27);
  EXPECT_EQ(s.panelCells.x2, 39);
  EXPECT_EQ(s.panelCells.y2, 5);
  EXPECT_EQ(s.panelLines, 22);
  EXPECT_EQ(s.entryTop, 29);
  EXPECT_EQ(s.entryBox.x2, 195);
  EXPECT_EQ(s.entryBox.y1, 57);
  ASSERT_NE(s.mainView, nullptr);
  ASSERT_NE(s.overviewView, nullptr);
  ASSERT_NE(s.overviewImage, nullptr);
  // The views sit on their boxes.
  const ScreenRect mv = s.mainView->transform->viewport;
  EXPECT_EQ(mv.x1, 320);
  EXPECT_EQ(mv.x2, 631);
  EXPECT_EQ(mv.y1, 168);
  EXPECT_EQ(mv.y2, 446);
  const ScreenRect ov = s.overviewView->transform->viewport;
  EXPECT_EQ(ov.x1, 482);
  EXPECT_EQ(ov.y1, 29);
  EXPECT_EQ(ov.y2, 158);
}

TEST_F(Screen, MainScreenColours) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  const ScreenLayout& s = Ui().layout;
  const struct {
    const char* where;
    int x, y;
    int colour;
  } points[] = {
      {"screen bevel, light", 0, 240, 15},
      {"screen bevel, dark", 639, 240, 8},
      {"background", 4, 240, UiColour(UI_BACKGROUND)},
      {"status line", 300, 463, UiColour(UI_STATUS)},
      {"status bevel, dark", 300, 455, 8},
      {"status bevel, light", 300, 471, 15},
      {"top bar", 20, 13, UiColour(UI_BACKGROUND)},
      {"top bar bevel", 20, 5, 15},
      {"entry box", 150, 31, UiColour(UI_FIELD)},
      {"label box", 250, 40, UiColour(UI_BACKGROUND)},
      {"panel", 150, 300, UiColour(UI_PANEL)},
      {"panel bevel, dark", 150, 65, 8},
      {"heading rule", 150, 78, UiColour(UI_PANEL_TEXT)},
      {"bottom rule", 150, 434, UiColour(UI_PANEL_TEXT)},
      {"main map", 470, 300, Ui().mapColours[MC_BACKGROUND]},
      {"logo box", 325, 150, UiColour(UI_TITLE)},
      {"overview", 486, 33, UiColour(UI_OVERVIEW)},
  };
  for (const auto& p : points) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.where;
  // The labels, the markers and the heading are drawn in the panel text colour.
  const int text = UiColour(UI_PANEL_TEXT);
  EXPECT_GT(CountColour(s.labelBox.x1 + 4, 30, s.labelBox.x1 + 30, 42, text), 10);  // From
  EXPECT_GT(CountColour(s.labelBox.x1 + 4, 44, s.labelBox.x1 + 20, 56, text), 5);   // To
  int markerBits = 0;
  for (int i = 0; i < ICON_FROM.widthBytes * ICON_FROM.height; ++i)
    markerBits += __builtin_popcount(ICON_FROM.maskBits[i]);
  EXPECT_EQ(CountColour(s.labelBox.x2 - 15, s.labelBox.y2 + 3, s.labelBox.x2 - 8, s.labelBox.y2 + 9, text), markerBits);
  EXPECT_GT(CountColour(10, 67, 60, 77, text), 10);  // Location
  // The overview map shows the fixture's boundary frame.
  EXPECT_GT(CountColour(s.overviewBox.x1, s.overviewBox.y1, s.overviewBox.x2, s.overviewBox.y2,
                        UiColour(UI_OVERVIEW_BOUNDARY)),
            100);
}

TEST_F(Screen, RoadColumnOffLeavesOutTheRoadHeading) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  const int text = UiColour(UI_PANEL_TEXT);
  const int withRoad = CountColour(195, 67, 230, 77, text);
  EXPECT_GT(withRoad, 5);
  Ui().options.roadChangesOnly = true;
  DrawPanelBox();
  EXPECT_EQ(CountColour(195, 67, 230, 77, text), 0);
}

TEST_F(Screen, TitleScreenDrawnAndErased) {
  ResetAll();
  ASSERT_NE(SetVideoMode(18), 0);
  Ui().layout.video = GetVideoConfig();
  ASSERT_NE(SetUpFonts(HostToDosPath((BinDir() + "/tarvik").c_str()).c_str(), 12), -1);
  LayoutCellMetrics();
  DrawFrame();
  DrawTitleScreen();
  const TitleGeometry g = TitleScreenGeometry();
  EXPECT_EQ(FontPixelHeight(), 12);  // both sizes were put back
  const int title = UiColour(UI_TITLE), text = UiColour(UI_TITLE_TEXT);
  EXPECT_EQ(Pixel(20, 430), title);
  EXPECT_EQ(Pixel(12, 200), 8);  // sunken bevel
  // Lines 1 and 3 show text in their 20-pixel band, the empty lines 0 and 2 nothing.
  auto band = [&](int i) { return CountColour(g.box.x1 + 1, g.lineY[i] + 1, g.box.x2 - 1, g.lineY[i] + 16, text); };
  EXPECT_EQ(CountColour(g.box.x1 + 1, g.lineY[0] + 8, g.box.x2 - 1, g.lineY[0] + 20, text), 0);
  EXPECT_GT(band(1), 50);
  EXPECT_GT(band(3), 50);
  // The word and its two rules at the word's height.
  EXPECT_EQ(Pixel(g.box.x1 + g.u + g.u / 2, g.wordY), text);
  EXPECT_EQ(Pixel(g.box.x1 + 8 * g.u + g.u / 2, g.wordY), text);
  EXPECT_GT(CountColour(g.wordX - 40, g.wordY + 1, g.wordX + 40, g.wordY + 30, text), 100);
  // The logo in light red.
  EXPECT_GT(CountColour(g.logo.x1, g.logo.y2, g.logo.x2, g.logo.y1, 12), 500);
  EXPECT_EQ(CompareWithGolden("title_640x480"), "");

  EraseTitleScreen();
  const int background = UiColour(UI_BACKGROUND);
  const int w = g.box.x2 - g.box.x1 + 3, h = g.box.y1 - g.box.y2 + 3;
  EXPECT_EQ(CountColour(g.box.x1 - 1, g.box.y2 - 1, g.box.x2 + 1, g.box.y1 + 1, background), w * h);
  // The top bar and the status line stay.
  EXPECT_EQ(Pixel(300, 463), UiColour(UI_STATUS));
  EXPECT_EQ(Pixel(20, 5), 15);
}

TEST_F(Screen, MainScreenGolden) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str()));
  StatusPrintf(MESSAGES[MSG_PROMPT]);
  EXPECT_EQ(CompareWithGolden("main_640x480"), "");
}

TEST_F(Screen, MainScreenIn200RowModeGolden) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str(), 14, 20));
  EXPECT_EQ(Ui().layout.font.pixHeight, 8) << "200 rows force height 8";
  EXPECT_EQ(Ui().layout.cellHeight, 8);
  EXPECT_EQ(Ui().layout.lineHeight, 16);
  StatusPrintf(MESSAGES[MSG_PROMPT]);
  EXPECT_EQ(CompareWithGolden("main_640x200"), "");
}

TEST_F(Screen, MonochromeMainScreenGolden) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str(), 18, 12, true));
  EXPECT_TRUE(Ui().monochrome);
  EXPECT_EQ(UiColour(UI_BACKGROUND), 0);
  StatusPrintf(MESSAGES[MSG_PROMPT]);
  EXPECT_EQ(CompareWithGolden("main_640x480_mono"), "");
}

TEST_F(Screen, TwoColourModeIsMonochrome) {
  ASSERT_TRUE(StartScreen(workspace_, dataDir_->str(), 17));
  EXPECT_TRUE(Ui().monochrome);
  EXPECT_EQ(Ui().uiPalette.colour[UI_FIELD_TEXT], MONOCHROME_UI_PALETTE.colour[UI_FIELD_TEXT]);
  EXPECT_EQ(Ui().mapColours.colour[MC_BACKGROUND], MONOCHROME_MAP_COLOURS.colour[MC_BACKGROUND]);
}

// The panel's columns on a small screen and with a large font: the headings stay apart, the
// widest time and distance fit their columns, and the entry box holds a name. (640 x 480 with the
// 12-pixel font keeps its columns exactly: StartUpLayoutAt640x480 and the goldens.)
TEST_F(Screen, SmallScreensAndLargeFontsKeepThePanelsColumnsApart) {
  const struct { int16_t mode, font; } cases[] = {{13, 8}, {18, 30}, {18, 20}, {14, 8}, {16, 12}, {18, 12}, {260, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " /F" << c.font);
    ResetAll();
    ASSERT_TRUE(StartScreen(workspace_, dataDir_->str(), c.mode, c.font));
    const ScreenLayout& L = Ui().layout;
    const int location = L.panelX0 + TextPixelWidth(MESSAGES[MSG_LOCATION]);
    const int road = L.panelX1 + TextPixelWidth(MESSAGES[MSG_ROAD]);
    const int time = L.panelX2 - TextPixelWidth(MESSAGES[MSG_TIME]);
    const int km = L.panelX3 - TextPixelWidth(MESSAGES[MSG_KM]);
    EXPECT_LT(location, L.panelX1);
    EXPECT_LT(road, time);
    EXPECT_LT(L.panelX2, km);
    EXPECT_LT(TextPixelWidth("99:59"), L.panelX2 - L.panelX1);
    EXPECT_LT(TextPixelWidth("999.9"), L.panelX3 - L.panelX2);
    EXPECT_GE(L.entryBox.x2 - L.entryBox.x1, TextPixelWidth("Kirikkale") + 8);
    // On the screen: a column of the heading line with no text between "Location" and "Yol".
    const int y = L.panelBox.y2;
    bool gap = false;
    for (int x = location; x < L.panelX1 && !gap; ++x) {
      gap = CountColour(x, y, x, y + FontPixelHeight() - 1, UiColour(UI_PANEL_TEXT)) == 0;
    }
    EXPECT_TRUE(gap);
  }
}

}  // namespace
