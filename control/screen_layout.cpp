/*
 * Works out where everything on the screen goes from the video mode and the font height, and draws
 * the frame, the panel and the main screen there. All results live in the shared screenLayout and
 * are filled in stages: cell metrics, frame, panel, then the main boxes, each stage reading what
 * the earlier ones stored. Rectangles keep the bottom edge in y1 and the top in y2. The map views
 * and the overview picture also belong to screenLayout, until ReleaseScreenLayout frees them.
 */
#include "control/screen_layout.h"

#include "control/display_setup.h"
#include "control/draw.h"
#include "control/messages.h"
#include "control/palette.h"
#include "control/startup_options.h"
#include "map/boundaries.h"
#include "map/map_view.h"
#include "platform/table_alloc.h"

ScreenLayout screenLayout;

namespace {
// 16-bit results of the layout arithmetic (every value here is a screen coordinate).
int16_t I16(int value) { return static_cast<int16_t>(value); }
ScreenRect Rect(int x1, int y1, int x2, int y2) { return ScreenRect{I16(x1), I16(y1), I16(x2), I16(y2)}; }
}  // namespace

void ResetScreenLayout() { screenLayout = ScreenLayout{}; }

void ReleaseScreenLayout() {
  if (screenLayout.mainView) MapViewDestroy(screenLayout.mainView);
  if (screenLayout.overviewView) MapViewDestroy(screenLayout.overviewView);
  TableFree(screenLayout.overviewImage);
  ResetScreenLayout();
}

void LayoutCellMetrics() {
  ScreenLayout& s = screenLayout;
  // A mode that reports no text columns or rows counts as having one, which keeps the divisions
  // below from dividing by zero.
  const int columns = s.video.textColumns > 0 ? s.video.textColumns : 1;
  const int rows = s.video.textRows > 0 ? s.video.textRows : 1;
  // Rounded up, so the cells cover the full screen: 480 pixels in 25 rows give 504 / 25 = 20, not
  // 19.
  s.cellWidth = I16((s.video.xPixels + columns - 1) / columns);
  s.cellHeight = I16((s.video.yPixels + rows - 1) / rows);
  // A list line needs the font height plus one pixel. A 16-pixel cell with a 16-pixel font is one
  // short, so each line takes two cells, 32 pixels.
  s.lineHeight = s.cellHeight < FontPixelHeight() + 1 ? I16(2 * s.cellHeight) : s.cellHeight;
}

void LayoutFrame() {
  ScreenLayout& s = screenLayout;
  const int W = s.video.xPixels, H = s.video.yPixels, Tc = s.video.textColumns;
  const int cw = s.cellWidth, ch = s.cellHeight, h = FontPixelHeight();
  int entryTop = h + 14;
  const ScreenRect P = Rect(cw, H - 2 * h - 17, (Tc / 2 - 1) * cw, 4 * h + 26);
  s.panelCells = PixelToCellRect(P, s.cellWidth, s.cellHeight);
  s.panelBaseBottom = s.panelCells.y1;
  // Half of what the panel loses at the bottom when it is fitted to whole cells; the status line
  // moves up by it. With H = 480, h = 16, 16-pixel cells and panelCells.y1 = 26, d = (431 - 416) /
  // 2 = 7 and the line runs from 448 down to 466.
  const int d = ((H - 2 * h - 17) - s.panelCells.y1 * ch) / 2;
  s.statusRect = Rect(cw, H - d - 7, W - cw - 1, H - d - h - 9);
  // The same balancing at the top: a first cell row of 6 starts at 96 instead of 90, so entryTop
  // moves from 30 to 33.
  entryTop += (s.panelCells.y2 * ch - (4 * h + 26)) / 2;
  s.entryTop = I16(entryTop);
  s.topBar = Rect(s.statusRect.x1, h + 8, s.statusRect.x2, 6);
}

void LayoutPanelBox() {
  ScreenLayout& s = screenLayout;
  const int cw = s.cellWidth, ch = s.cellHeight, h = FontPixelHeight();
  const ScreenRect& c = s.panelCells;
  // The box reaches h + 2 pixels beyond the cells above and below, which leaves room for the
  // header and the main route line outside the scrolled cells. Cell rows 6 to 26 of 16 pixels with
  // h = 16 give 78 to 434.
  s.panelBox = Rect(c.x1 * cw, c.y1 * ch + h + 2, c.x2 * cw, c.y2 * ch - h - 2);
  s.panelLines = s.lineHeight > 0 ? I16(((c.y1 - c.y2) * ch) / s.lineHeight) : int16_t{0};
  s.panelBoxBottom = s.panelBox.y1;
  // Right edges of the distance and time columns, then the left edges of the road and location
  // columns.
  s.panelX3 = I16(s.panelBox.x2 - 2);
  s.panelX2 = I16(s.panelBox.x2 - 47);
  s.panelX1 = I16(s.panelBox.x2 - 117);
  s.panelX0 = I16(s.panelBox.x1 + 2);
}

void LayoutMainScreen() {
  ScreenLayout& s = screenLayout;
  const int cw = s.cellWidth, h = FontPixelHeight();
  // A third of the height between the entry top and the panel bottom goes to the logo and overview
  // boxes, the rest to the main map. From 33 to 434, q is 133: the map starts at 166 and the upper
  // boxes end at 156.
  const int q = (s.panelBoxBottom - s.entryTop) / 3;
  s.mainMapBox = Rect((s.panelCells.x2 + 1) * cw, s.panelBoxBottom, s.statusRect.x2, s.entryTop + q);
  s.entryBox = Rect(s.panelCells.x1 * cw, s.entryTop + 2 * (h + 2), s.panelX1, s.entryTop);
  s.labelBox = Rect(cw + s.panelX1, s.entryTop + 2 * (h + 2), s.panelCells.x2 * cw, s.entryTop);
  const ScreenRect& M = s.mainMapBox;
  // Half the map's width less 6. The overview box gets the same width against the right edge, so
  // 12 or 13 pixels stay free between the two.
  s.logoBox = Rect(M.x1, s.entryTop + q - 10, M.x1 + (M.x2 - M.x1) / 2 - 6, s.entryTop);
  const int wK = s.logoBox.x2 - s.logoBox.x1;
  s.overviewBox = Rect(s.statusRect.x2 - wK, s.logoBox.y1, s.statusRect.x2, s.logoBox.y2);
}

ScreenRect TitleBoxRect() {
  const int W = screenLayout.video.xPixels, H = screenLayout.video.yPixels, h = FontPixelHeight();
  return Rect(13, H - h - 27, W - 14, h + 26);
}

void DrawFrame() {
  ScreenLayout& s = screenLayout;
  const int W = s.video.xPixels, H = s.video.yPixels;
  // Has to come first: the status and top bar rectangles drawn below are set here, from the cell
  // metrics and the selected font.
  LayoutFrame();
  DrawBevelBox(Rect(1, H - 2, W - 2, 1), 1, 1, I16(UiColour(UI_BACKGROUND)));
  DrawBevelBox(s.statusRect, -1, 1, I16(UiColour(UI_STATUS)));
  DrawBevelBox(s.topBar, 1, 1, I16(UiColour(UI_BACKGROUND)));
  DrawEngravedTextRight(s.topBar.x2, s.topBar.y2, MESSAGES[MSG_CREDIT]);
}

void DrawPanelRule(int16_t y, int role) {
  SetColor(I16(UiColour(role)));
  MoveTo(screenLayout.panelX0, y);
  LineTo(screenLayout.panelX3, y);
}

void DrawStopListHeader(ScreenRect box) {
  const ScreenLayout& s = screenLayout;
  const int h = FontPixelHeight();
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  const int16_t y = I16(box.y2 - 1);
  DrawText(s.panelX0, y, MESSAGES[MSG_LOCATION]);
  if (!startupOptions.roadColumnOff) DrawText(s.panelX1, y, MESSAGES[MSG_ROAD]);
  DrawTextRight(s.panelX2, y, MESSAGES[MSG_TIME]);
  DrawTextRight(s.panelX3, y, MESSAGES[MSG_KM]);
  DrawPanelRule(I16(box.y2 + h), UI_PANEL_TEXT);
  // The rule lies one font height above the box's bottom edge, and the main route label fits
  // between them.
  const int16_t bottom = I16(box.y1 - h);
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  DrawText(s.panelX0, I16(bottom - 1), MESSAGES[MSG_MAIN_ROUTE]);
  DrawPanelRule(bottom, UI_PANEL_TEXT);
}

void DrawPanelBox() {
  LayoutPanelBox();
  DrawBevelBox(screenLayout.panelBox, -1, 1, I16(UiColour(UI_PANEL)));
  DrawStopListHeader(screenLayout.panelBox);
}

namespace {
// The logo box: the brand logo over its upper part and the edition label under it.
void DrawLogoBox(ScreenRect K) {
  DrawBevelBox(K, -1, 1, I16(UiColour(UI_TITLE)));
  const int wK = K.x2 - K.x1;
  const int v = (K.y2 - K.y1) / 4;  // negative: a quarter of the box's height, pointing up
  const int u = wK / 4;
  // The logo keeps a quarter of the width free on each side and a twelfth of the height above and
  // below. For y1 = 140 and y2 = 40, v is -25 and the logo spans 132 up to 48.
  DrawBrandLogo(Rect(K.x1 + u, K.y1 + v / 3, K.x2 - u, K.y2 + v / (-3)));
  const int old = SelectFont(I16(-((2 * v) / 4)));
  if (old != -1) {
    SetColor(I16(UiColour(UI_TITLE_TEXT)));
    DrawTextCentred(Rect(K.x1, K.y1 + v, K.x2, K.y1 + v), MESSAGES[MSG_DEMONSTRATION]);
    SelectFont(I16(old));
  }
}

// The overview map: drawn once with its boundary lines, then kept as a picture for RestoreOverview.
void DrawOverviewMap(ScreenRect O) {
  ScreenLayout& s = screenLayout;
  DrawBevelBox(O, -1, 0, 0);
  s.overviewView = OpenMapView(O);
  if (s.overviewView) {
    ApplyOverviewColours(s.overviewView);
    ClearMapView(s.overviewView);
    DrawBoundaries(s.overviewView);
  }
  const int32_t size = ImageSize(O.x1, O.y2, O.x2, O.y1);
  if (size > 0) {
    s.overviewImage = TableAlloc(static_cast<size_t>(size));
    if (s.overviewImage) GetImage(O.x1, O.y2, O.x2, O.y1, s.overviewImage);
  }
}
}  // namespace

void DrawMainScreen() {
  ScreenLayout& s = screenLayout;
  const int h = FontPixelHeight();
  DrawPanelBox();
  // Reads panelBoxBottom and panelX1, which DrawPanelBox has just set, so the two calls cannot
  // change places.
  LayoutMainScreen();

  DrawBevelBox(s.mainMapBox, -1, 0, 0);
  s.mainView = OpenMapView(s.mainMapBox);
  if (s.mainView) ClearMapView(s.mainView);

  DrawBevelBox(s.entryBox, -1, 1, I16(UiColour(UI_FIELD)));

  const ScreenRect G = s.labelBox;
  DrawBevelBox(G, -1, 1, I16(UiColour(UI_BACKGROUND)));
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  DrawText(I16(G.x1 + 4), G.y2, MESSAGES[MSG_FROM]);
  DrawIcon(ScreenPoint{I16(G.x2 - 15), I16(G.y2 + 3)}, ICON_FROM);
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  // The second row sits h + 2 lower, half the height of the label and entry boxes.
  DrawText(I16(G.x1 + 4), I16(G.y2 + h + 2), MESSAGES[MSG_TO]);
  DrawIcon(ScreenPoint{I16(G.x2 - 15), I16(G.y2 + h + 5)}, ICON_TO);

  DrawLogoBox(s.logoBox);
  DrawOverviewMap(s.overviewBox);
}
