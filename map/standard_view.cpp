#include "map/standard_view.h"

#include "screen/display_setup.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"

namespace tarvik {

void ApplyMapColours(MapView* view) {
  SetBackgroundPen(view, Ui().mapColours[MC_BACKGROUND], 1);
  for (int c = 0; c < MAP_CLASS_PENS; ++c) SetClassPen(view, c, Ui().mapColours[MC_CLASS + c], CLASS_LINE_STYLE[c], 1);
  for (int l = 0; l < MAP_LEVEL_PENS; ++l) SetLevelPen(view, l, 0, 0, 1);
  SetBoundaryPen(view, Ui().mapColours[MC_BOUNDARY], 0xFFFF, Ui().monochrome ? 0 : 1);
  for (int k = 0; k < MAP_OVERLAYS; ++k) SetOverlayPen(view, k, Ui().mapColours[MC_OVERLAY + k], OVERLAY_THICK, 1);
}

void ApplyOverviewColours(MapView* view) {
  SetBackgroundColour(view, Ui().uiPalette[UI_OVERVIEW]);
  for (int c = 0; c < MAP_CLASS_PENS; ++c) SetClassVisible(view, c, 0);
  for (int k = 0; k < MAP_OVERLAYS; ++k) SetOverlayWidth(view, k, 1);
  SetBoundaryColour(view, Ui().uiPalette[UI_OVERVIEW_BOUNDARY]);
  SetBoundaryVisible(view, 1);
}

MapView* OpenMapView(const RoadNetwork& network, ScreenRect rect) {
  MapView* view = MapViewCreate(network, rect, Ui().layout.fullWindow, 1, -1);
  if (!view) return nullptr;
  ApplyMapColours(view);
  FitMapWindow(view);
  ScaleWindow(view->transform, 1100);
  return view;
}

}  // namespace tarvik
