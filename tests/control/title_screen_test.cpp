// The title screen's geometry, computed from the video configuration and the font's height alone
// (no drawing).
#include <gtest/gtest.h>

#include "control/title_screen.h"
#include "screen/ui_state.h"
#include "tests/support/rect_print.h"
#include "tests/support/screen_for_mode.h"

using namespace tarvik;

namespace {

TEST(TitleScreen, GeometryAt640x480) {
  UiState ui;
  UiStateScope uiScope(ui);
  LayOutScreen(640, 480, 80, 30, 12);
  const TitleGeometry g = TitleScreenGeometry();
  EXPECT_EQ(g.box, (ScreenRect{13, 441, 626, 38}));
  EXPECT_EQ(g.u, 61);
  EXPECT_EQ(g.v, -50);
  EXPECT_EQ(g.wordHeight, 37);
  EXPECT_EQ(g.lineHeight, 20);
  // DrawText puts a text's top one pixel below the y it is given.
  const int tops[4] = {392, 367, 342, 317};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.lineY[i] + 1, tops[i]) << "line " << i;
}

TEST(TitleScreen, TwoHundredRowsLowerTheLogoAndUseSmallerLines) {
  UiState ui;
  UiStateScope uiScope(ui);
  LayOutScreen(640, 350, 80, 25, 12);
  const TitleGeometry tall = TitleScreenGeometry();
  LayOutScreen(640, 200, 80, 25, 12);
  const TitleGeometry low = TitleScreenGeometry();
  EXPECT_EQ(low.lineHeight, 12);
  EXPECT_EQ(tall.lineHeight, 20);
  // The logo's lower edge sits two and a half eighths above the box's (three and a half on taller
  // screens).
  EXPECT_EQ(low.logo.y1, low.box.y1 + 2 * low.v + low.v / 2);
  EXPECT_EQ(tall.logo.y1, tall.box.y1 + 3 * tall.v + tall.v / 2);
  EXPECT_EQ(low.logo.y2, low.box.y1 + 7 * low.v + low.v / 2);
}

}  // namespace
