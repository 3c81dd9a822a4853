#include "screen/screen_layout.h"

#include <algorithm>

#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"
#include "platform/narrow.h"

namespace tarvik {

namespace {
// The panel's width on the 640-pixel screens (80 text columns of 8 pixels).
constexpr int WIDE_PANEL = 304;
ScreenRect Rect(int x1, int y1, int x2, int y2) { return ScreenRect{I16(x1), I16(y1), I16(x2), I16(y2)}; }
}  // namespace

void LayoutCellMetrics() {
  ScreenLayout& s = Ui().layout;
  const int columns = s.video.textColumns > 0 ? s.video.textColumns : 1;
  const int rows = s.video.textRows > 0 ? s.video.textRows : 1;
  s.cellWidth = I16((s.video.xPixels + columns - 1) / columns);
  s.cellHeight = I16((s.video.yPixels + rows - 1) / rows);
  s.lineHeight = s.cellHeight < FontPixelHeight() + 1 ? I16(2 * s.cellHeight) : s.cellHeight;
}

void LayoutFrame() {
  ScreenLayout& s = Ui().layout;
  const int W = s.video.xPixels, H = s.video.yPixels, Tc = s.video.textColumns;
  const int cw = s.cellWidth, ch = s.cellHeight, h = FontPixelHeight();
  int entryTop = h + 14;
  const ScreenRect P = Rect(cw, H - 2 * h - 17, (Tc / 2 - 1) * cw, 4 * h + 26);
  s.panelCells = PixelToCellRect(P, s.cellWidth, s.cellHeight);
  s.panelBaseBottom = s.panelCells.y1;
  const int d = ((H - 2 * h - 17) - s.panelCells.y1 * ch) / 2;
  s.statusRect = Rect(cw, H - d - 7, W - cw - 1, H - d - h - 9);
  entryTop += (s.panelCells.y2 * ch - (4 * h + 26)) / 2;
  s.entryTop = I16(entryTop);
  s.topBar = Rect(s.statusRect.x1, h + 8, s.statusRect.x2, 6);
}

void LayoutPanelBox() {
  ScreenLayout& s = Ui().layout;
  const int cw = s.cellWidth, ch = s.cellHeight, h = FontPixelHeight();
  const ScreenRect& c = s.panelCells;
  s.panelBox = Rect(c.x1 * cw, c.y1 * ch + h + 2, c.x2 * cw, c.y2 * ch - h - 2);
  s.panelLines = s.lineHeight > 0 ? I16(((c.y1 - c.y2) * ch) / s.lineHeight) : int16_t{0};
  s.panelBoxBottom = s.panelBox.y1;
  // The distance column (from panelX2) and the road and time columns (from panelX1) are 45 and
  // 115 pixels wide for the 12-pixel font and grow and shrink with the font. A panel as wide as the
  // 640-pixel screens' keeps at least those widths; the three columns never take more than three
  // fifths of the panel, so the place names keep the rest.
  const int width = s.panelBox.x2 - s.panelBox.x1;
  int distance = 45 * h / 12 + 2, right = 115 * h / 12 + 2;
  if (width >= WIDE_PANEL) {
    distance = std::max(distance, 47);
    right = std::max(right, 117);
  }
  const int most = width * 3 / 5;
  if (right > most) {
    distance = distance * most / right;
    right = most;
  }
  s.panelX3 = I16(s.panelBox.x2 - 2);
  s.panelX2 = I16(s.panelBox.x2 - distance);
  s.panelX1 = I16(s.panelBox.x2 - right);
  s.panelX0 = I16(s.panelBox.x1 + 2);
}

void LayoutMainScreen() {
  ScreenLayout& s = Ui().layout;
  const int cw = s.cellWidth, h = FontPixelHeight();
  const int q = (s.panelBoxBottom - s.entryTop) / 3;
  s.mainMapBox = Rect((s.panelCells.x2 + 1) * cw, s.panelBoxBottom, s.statusRect.x2, s.entryTop + q);
  s.entryBox = Rect(s.panelCells.x1 * cw, s.entryTop + 2 * (h + 2), s.panelX1, s.entryTop);
  s.labelBox = Rect(cw + s.panelX1, s.entryTop + 2 * (h + 2), s.panelCells.x2 * cw, s.entryTop);
  const ScreenRect& M = s.mainMapBox;
  s.logoBox = Rect(M.x1, s.entryTop + q - 10, M.x1 + (M.x2 - M.x1) / 2 - 6, s.entryTop);
  const int wK = s.logoBox.x2 - s.logoBox.x1;
  s.overviewBox = Rect(s.statusRect.x2 - wK, s.logoBox.y1, s.statusRect.x2, s.logoBox.y2);
}

ScreenRect TitleBoxRect() {
  const int W = Ui().layout.video.xPixels, H = Ui().layout.video.yPixels, h = FontPixelHeight();
  return Rect(13, H - h - 27, W - 14, h + 26);
}

void DrawFrame() {
  ScreenLayout& s = Ui().layout;
  const int W = s.video.xPixels, H = s.video.yPixels;
  LayoutFrame();
  DrawBevelBox(Rect(1, H - 2, W - 2, 1), 1, 1, I16(UiColour(UI_BACKGROUND)));
  DrawBevelBox(s.statusRect, -1, 1, I16(UiColour(UI_STATUS)));
  DrawBevelBox(s.topBar, 1, 1, I16(UiColour(UI_BACKGROUND)));
  DrawEngravedTextRight(s.topBar.x2, s.topBar.y2, MESSAGES[MSG_CREDIT]);
}

void DrawPanelRule(int16_t y, int role) {
  SetColor(I16(UiColour(role)));
  MoveTo(Ui().layout.panelX0, y);
  LineTo(Ui().layout.panelX3, y);
}

void DrawStopListHeader(ScreenRect box) {
  const ScreenLayout& s = Ui().layout;
  const int h = FontPixelHeight();
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  const int16_t y = I16(box.y2 - 1);
  DrawText(s.panelX0, y, MESSAGES[MSG_LOCATION]);
  if (!Ui().options.roadChangesOnly) DrawText(s.panelX1, y, MESSAGES[MSG_ROAD]);
  DrawTextRight(s.panelX2, y, MESSAGES[MSG_TIME]);
  DrawTextRight(s.panelX3, y, MESSAGES[MSG_KM]);
  DrawPanelRule(I16(box.y2 + h), UI_PANEL_TEXT);
  const int16_t bottom = I16(box.y1 - h);
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  DrawText(s.panelX0, I16(bottom - 1), MESSAGES[MSG_MAIN_ROUTE]);
  DrawPanelRule(bottom, UI_PANEL_TEXT);
}

void DrawPanelBox() {
  LayoutPanelBox();
  DrawBevelBox(Ui().layout.panelBox, -1, 1, I16(UiColour(UI_PANEL)));
  DrawStopListHeader(Ui().layout.panelBox);
}

}  // namespace tarvik
