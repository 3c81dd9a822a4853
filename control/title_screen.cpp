/*
 * Draws the title box with its logo, word, rules and text lines, and wipes it again.
 * TitleScreenGeometry derives the positions from TitleBoxRect, in tenths of the box's width and
 * eighths of its height. EraseTitleScreen computes the same box anew, so the font height must be
 * the one used for drawing; DrawTitleScreen therefore puts the previous font back after each
 * change.
 */
#include "control/title_screen.h"

#include "map/brand_logo.h"
#include "platform/graphics.h"
#include "screen/display_setup.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "platform/narrow.h"

namespace tarvik {

const char* const TITLE_LINES[] = {"", "Demonstration", "", "Tarvik version 2.0.", nullptr};
const char* const TITLE_WORD = "Software";

TitleGeometry TitleScreenGeometry() {
  TitleGeometry g{};
  const ScreenRect B = TitleBoxRect();
  const int H = Ui().layout.video.yPixels;
  g.box = B;
  const int u = (B.x2 - B.x1) / 10;
  // Negative, as y1 is the bottom edge, so multiples of v climb from there. A box from 437 up to
  // 42 gives v = -49, a word height of 36 and wordY = 176.
  const int v = (B.y2 - B.y1) / 8;
  g.u = I16(u);
  g.v = I16(v);
  const int k = H <= 200 ? 2 : 3;
  g.logo = ScreenRect{I16(B.x1 + 2 * u + u / 2 + 5), I16(B.y1 + k * v + v / 2), I16(B.x1 + 5 * u - 10 + u / 2),
                      I16(B.y1 + 7 * v + v / 2)};
  g.wordHeight = I16(-((3 * v) / 4));
  g.wordY = I16(B.y1 + 5 * v + v / 3);
  g.wordX = I16(B.x1 + 6 * u + u / 2);
  g.lineHeight = H <= 200 ? 12 : 20;
  for (int i = 0; i < 4; ++i) g.lineY[i] = I16(B.y1 + ((i + 2) * v) / 2);
  return g;
}

void DrawTitleScreen() {
  const TitleGeometry g = TitleScreenGeometry();
  const ScreenRect B = g.box;
  const int u = g.u;
  DrawBevelBox(B, -1, 1, I16(UiColour(UI_TITLE)));
  DrawBrandLogo(g.logo);

  int old = SelectFont(g.wordHeight);
  if (old != -1) {
    SetColor(I16(UiColour(UI_TITLE_TEXT)));
    DrawTextCentred(ScreenRect{g.wordX, g.wordY, g.wordX, g.wordY}, TITLE_WORD);
    SelectFont(I16(old));
  }
  // The rules use whatever colour is current, as the word left it.
  MoveTo(I16(B.x1 + u + u / 2), g.wordY);
  LineTo(I16(B.x1 + 2 * u + u / 2), g.wordY);
  // Both rules stop 5 pixels short of the logo, this one on its right.
  MoveTo(I16(B.x1 + 5 * u - 5 + u / 2), g.wordY);
  LineTo(I16(B.x1 + 8 * u + u / 2), g.wordY);

  old = SelectFont(g.lineHeight);
  if (old != -1) {
    for (int i = 0; TITLE_LINES[i] != nullptr; ++i) {
      // Each entry lands half a step above the one before, so the array reads from the bottom up:
      // with y1 = 437 and v = -49, entry 0 is at 388 and entry 3 at 315.
      const int16_t y = I16(B.y1 + ((i + 2) * g.v) / 2);
      DrawTextCentred(ScreenRect{B.x1, y, B.x2, y}, TITLE_LINES[i]);
    }
    SelectFont(I16(old));
  }
}

void EraseTitleScreen() {
  const ScreenRect B = TitleBoxRect();
  SetColor(I16(UiColour(UI_BACKGROUND)));
  // One pixel beyond the box on every side, since y1 + 1 lies below the bottom edge.
  DrawRectangle(GFX_FILL, I16(B.x1 - 1), I16(B.y1 + 1), I16(B.x2 + 1), I16(B.y2 - 1));
}

}  // namespace tarvik
