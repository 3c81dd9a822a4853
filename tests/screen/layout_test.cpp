// The layout arithmetic of the main screen, computed from the video configuration and the font's
// height alone (no drawing).
#include <gtest/gtest.h>

#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "tests/support/screen_for_mode.h"

using namespace tarvik;

namespace {

void Rect(const ScreenRect& r, int x1, int y1, int x2, int y2) {
  EXPECT_EQ(r.x1, x1);
  EXPECT_EQ(r.y1, y1);
  EXPECT_EQ(r.x2, x2);
  EXPECT_EQ(r.y2, y2);
}

TEST(ScreenLayout, Vga640x480WithTwelvePixelFont) {
  UiState ui;
  UiStateScope uiScope(ui);
  LayOutScreen(640, 480, 80, 30, 12);
  const ScreenLayout& s = Ui().layout;
  EXPECT_EQ(s.cellWidth, 8);
  EXPECT_EQ(s.cellHeight, 16);
  EXPECT_EQ(s.lineHeight, 16);
  Rect(s.panelCells, 1, 27, 39, 5);
  EXPECT_EQ(s.panelBaseBottom, 27);
  Rect(s.statusRect, 8, 470, 631, 456);
  Rect(s.topBar, 8, 20, 631, 6);
  EXPECT_EQ(s.entryTop, 29);
  Rect(s.panelBox, 8, 446, 312, 66);
  EXPECT_EQ(s.panelBoxBottom, 446);
  EXPECT_EQ(s.panelLines, 22);
  EXPECT_EQ(s.panelX0, 10);
  EXPECT_EQ(s.panelX1, 195);
  EXPECT_EQ(s.panelX2, 265);
  EXPECT_EQ(s.panelX3, 310);
  Rect(s.mainMapBox, 320, 446, 631, 168);
  Rect(s.entryBox, 8, 57, 195, 29);
  Rect(s.labelBox, 203, 57, 312, 29);
  Rect(s.logoBox, 320, 158, 469, 29);
  Rect(s.overviewBox, 482, 158, 631, 29);
}

TEST(ScreenLayout, SmallCellsDoubleTheLineHeight) {
  UiState ui;
  UiStateScope uiScope(ui);
  // 640 x 200 with 80 x 25 cells: 8-pixel cells are lower than an 8-pixel font plus one.
  LayOutScreen(640, 200, 80, 25, 8);
  const ScreenLayout& s = Ui().layout;
  EXPECT_EQ(s.cellHeight, 8);
  EXPECT_EQ(s.lineHeight, 16);
  EXPECT_EQ(s.panelLines, (s.panelCells.y1 - s.panelCells.y2) / 2);
  // With a font of 7 pixels the cell is tall enough and the lines are single again.
  LayOutScreen(640, 200, 80, 25, 7);
  EXPECT_EQ(Ui().layout.lineHeight, 8);
  EXPECT_EQ(Ui().layout.panelLines, Ui().layout.panelCells.y1 - Ui().layout.panelCells.y2);
}

TEST(ScreenLayout, CellsRoundUp) {
  UiState ui;
  UiStateScope uiScope(ui);
  // A mode whose pixels do not divide into its cells gets the larger cell.
  LayOutScreen(642, 481, 80, 30, 12);
  EXPECT_EQ(Ui().layout.cellWidth, 9);
  EXPECT_EQ(Ui().layout.cellHeight, 17);
}

// Relations every mode must keep: the boxes lie on the screen, in their places relative to each
// other, and do not overlap where the screen shows them side by side.
TEST(ScreenLayout, EveryModeKeepsItsBoxesInPlace) {
  UiState ui;
  UiStateScope uiScope(ui);
  const struct {
    int16_t w, h, columns, rows, font;
  } modes[] = {{320, 200, 40, 25, 8},  {640, 200, 80, 25, 8},    {640, 350, 80, 25, 12},
               {640, 480, 80, 30, 12}, {1024, 768, 128, 48, 12}, {1024, 768, 128, 48, 16}};
  for (const auto& m : modes) {
    SCOPED_TRACE(testing::Message() << m.w << "x" << m.h << " h=" << m.font);
    LayOutScreen(m.w, m.h, m.columns, m.rows, m.font);
    const ScreenLayout& s = Ui().layout;
    for (const ScreenRect* r :
         {&s.statusRect, &s.topBar, &s.panelBox, &s.mainMapBox, &s.entryBox, &s.labelBox, &s.logoBox, &s.overviewBox}) {
      EXPECT_GE(r->x1, 0);
      EXPECT_LT(r->x2, m.w);
      EXPECT_LT(r->x1, r->x2);
      EXPECT_GT(r->y1, r->y2);  // lower edge below the upper edge
      EXPECT_GE(r->y2, 0);
      EXPECT_LT(r->y1, m.h);
    }
    EXPECT_EQ(s.statusRect.y1 - s.statusRect.y2, m.font + 2);  // h + 2 pixels high
    EXPECT_LT(s.topBar.y1, s.entryBox.y2);
    EXPECT_LT(s.entryBox.y1, s.panelBox.y2);
    EXPECT_LT(s.panelBox.y1, s.statusRect.y2);
    EXPECT_LE(s.entryBox.x2, s.labelBox.x1);
    EXPECT_LT(s.panelBox.x2, s.mainMapBox.x1);
    EXPECT_LT(s.logoBox.y1, s.mainMapBox.y2);
    EXPECT_LT(s.logoBox.x2, s.overviewBox.x1);
    EXPECT_EQ(s.overviewBox.x2 - s.overviewBox.x1, s.logoBox.x2 - s.logoBox.x1);
    EXPECT_EQ(s.overviewBox.x2, s.statusRect.x2);
    EXPECT_LE(s.panelX0, s.panelX1);
    EXPECT_LT(s.panelX1, s.panelX2);
    EXPECT_LT(s.panelX2, s.panelX3);
    EXPECT_GT(s.panelLines, 0);
    // The panel's text cells lie inside its box.
    EXPECT_GE(s.panelCells.x1 * s.cellWidth, s.panelBox.x1);
    EXPECT_LE(s.panelCells.y1 * s.cellHeight, s.panelBox.y1);
    EXPECT_GE(s.panelCells.y2 * s.cellHeight, s.panelBox.y2);
  }
}

}  // namespace
