#include "control/main_screen.h"

#include "map/boundaries.h"
#include "map/brand_logo.h"
#include "map/map_view.h"
#include "map/standard_view.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "screen/display_setup.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "platform/narrow.h"

namespace tarvik {

namespace {
ScreenRect Rect(int x1, int y1, int x2, int y2) { return ScreenRect{I16(x1), I16(y1), I16(x2), I16(y2)}; }
}  // namespace

void ReleaseScreenLayout() {
  if (Ui().layout.mainView) MapViewDestroy(Ui().layout.mainView);
  if (Ui().layout.overviewView) MapViewDestroy(Ui().layout.overviewView);
  TableFree(Ui().layout.overviewImage);
  Ui().layout = ScreenLayout{};
}

namespace {
// The logo box: the brand logo over its upper part and the edition label under it.
void DrawLogoBox(ScreenRect K) {
  DrawBevelBox(K, -1, 1, I16(UiColour(UI_TITLE)));
  const int wK = K.x2 - K.x1;
  const int v = (K.y2 - K.y1) / 4;  // negative: a quarter of the box's height, pointing up
  const int u = wK / 4;
  DrawBrandLogo(Rect(K.x1 + u, K.y1 + v / 3, K.x2 - u, K.y2 + v / (-3)));
  const int old = SelectFont(I16(-((2 * v) / 4)));
  if (old != -1) {
    SetColor(I16(UiColour(UI_TITLE_TEXT)));
    DrawTextCentred(Rect(K.x1, K.y1 + v, K.x2, K.y1 + v), MESSAGES[MSG_DEMONSTRATION]);
    SelectFont(I16(old));
  }
}

// The overview map: drawn once with its boundary lines, then kept as a picture for RestoreOverview.
void DrawOverviewMap(const RoadNetwork& network, ScreenRect O) {
  ScreenLayout& s = Ui().layout;
  DrawBevelBox(O, -1, 0, 0);
  s.overviewView = OpenMapView(network, O);
  if (s.overviewView) {
    ApplyOverviewColours(s.overviewView);
    ClearMapView(s.overviewView);
    DrawBoundaries(s.overviewView, network.Directory());
  }
  const int32_t size = ImageSize(O.x1, O.y2, O.x2, O.y1);
  if (size > 0) {
    s.overviewImage = TableAlloc(static_cast<size_t>(size));
    if (s.overviewImage) GetImage(O.x1, O.y2, O.x2, O.y1, s.overviewImage);
  }
}
}  // namespace

void DrawMainScreen(const RoadNetwork& network) {
  ScreenLayout& s = Ui().layout;
  const int h = FontPixelHeight();
  DrawPanelBox();
  LayoutMainScreen();

  DrawBevelBox(s.mainMapBox, -1, 0, 0);
  s.mainView = OpenMapView(network, s.mainMapBox);
  if (s.mainView) ClearMapView(s.mainView);

  DrawBevelBox(s.entryBox, -1, 1, I16(UiColour(UI_FIELD)));

  const ScreenRect G = s.labelBox;
  DrawBevelBox(G, -1, 1, I16(UiColour(UI_BACKGROUND)));
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  DrawText(I16(G.x1 + 4), G.y2, MESSAGES[MSG_FROM]);
  DrawIcon(ScreenPoint{I16(G.x2 - 15), I16(G.y2 + 3)}, ICON_FROM);
  SetColor(I16(UiColour(UI_PANEL_TEXT)));
  DrawText(I16(G.x1 + 4), I16(G.y2 + h + 2), MESSAGES[MSG_TO]);
  DrawIcon(ScreenPoint{I16(G.x2 - 15), I16(G.y2 + h + 5)}, ICON_TO);

  DrawLogoBox(s.logoBox);
  DrawOverviewMap(network, s.overviewBox);
}

}  // namespace tarvik
