#include "presentation/route_panel.h"

#include <cstdio>
#include <cstring>

#include "map/map_view.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "network/road_network.h"

namespace tarvik {

namespace {

constexpr int16_t RING_HALF = 8;

// At most count bytes of text, cut at the first of the bytes in stop (if any).
void DrawTextPart(int16_t x, int16_t y, const char* text, size_t count, const char* stopAt) {
  char part[STOP_TEXT_SIZE];
  size_t n = std::strlen(text);
  if (n > count) n = count;
  if (n > STOP_TEXT_MAX) n = STOP_TEXT_MAX;
  std::memcpy(part, text, n);
  part[n] = '\0';
  if (stopAt != nullptr) part[std::strcspn(part, stopAt)] = '\0';
  if (part[0] != '\0') DrawText(x, y, part);
}

}  // namespace

int16_t StopRowY(uint16_t r) {
  const ScreenLayout& L = Ui().layout;
  return static_cast<int16_t>(L.panelCells.y2 * L.cellHeight + r * L.lineHeight);
}

int16_t RowCellLines() {
  const ScreenLayout& L = Ui().layout;
  if (L.cellHeight <= 0) return 1;
  return static_cast<int16_t>((L.lineHeight + L.cellHeight - 1) / L.cellHeight);
}

bool StopHasNoValues(uint16_t i) {
  ResultState& state = Results();
  if (state.stopTable.cumulative) return i == 0;
  return i + 1 == state.stopTable.stopCount;
}

void DrawTotals(int16_t y, uint16_t time, uint16_t distance) {
  char text[16];
  FormatTime(text, sizeof text, time);
  DrawTextRight(Ui().layout.panelX2, y, text);
  FormatDistance(text, sizeof text, distance, ShownDistanceUnit());
  DrawTextRight(Ui().layout.panelX3, y, text);
}

void DrawAlternativeHeader(int n, int16_t y, uint16_t time, uint16_t distance) {
  DrawPanelRule(static_cast<int16_t>(y + Ui().layout.lineHeight), UI_PANEL);
  DrawPanelRule(y, UI_PANEL_TEXT);
  char text[32];
  std::snprintf(text, sizeof text, MESSAGES[MSG_ALTERNATIVE], n);
  DrawText(Ui().layout.panelX0, y, text);
  DrawTotals(y, time, distance);
}

void DrawStopRow(const StopRecord& stop, uint16_t r, bool noValues) {
  const ScreenLayout& L = Ui().layout;
  const int16_t y = StopRowY(r);
  const int16_t h = FontPixelHeight();
  if (stop.logo & 1) {
    int16_t colour = GetColor();
    DrawDotAt(static_cast<int16_t>(L.panelX0 + 6), static_cast<int16_t>(y + h / 2 + 1));
    SetColor(colour);
    size_t from = BrandTextOffset(stop.name);
    size_t shown = stop.nameLength > from ? stop.nameLength - from : 0;
    DrawTextPart(static_cast<int16_t>(L.panelX0 + 12), y, stop.name + from, shown, ";");
  } else {
    DrawTextPart(L.panelX0, y, stop.name, stop.nameLength, nullptr);
  }
  DrawTextPart(L.panelX1, y, stop.road, stop.roadLength, nullptr);
  if (!noValues) DrawTotals(y, stop.time, stop.distance);
}

void DrawStopRows(uint16_t first, uint16_t end, int role) {
  ResultState& state = Results();
  SetColor(static_cast<int16_t>(UiColour(role)));
  const uint32_t lines = Ui().layout.panelLines > 0 ? Ui().layout.panelLines : 0;
  for (uint32_t i = first; i < first + lines && i < end && i < state.stopTable.stopCount; ++i) {
    DrawStopRow(state.stopTable.stops[i], static_cast<uint16_t>(i - first), StopHasNoValues(static_cast<uint16_t>(i)));
  }
}

void ClearStopRow(uint16_t r) {
  const ScreenLayout& L = Ui().layout;
  const int16_t y = StopRowY(r);
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawRectangle(GFX_FILL, L.panelX0, static_cast<int16_t>(y + 1), L.panelX3,
                static_cast<int16_t>(y + 1 + L.lineHeight));
}

void MarkStop(uint16_t r, uint16_t stop, bool on) {
  const ScreenLayout& L = Ui().layout;
  const int16_t y = StopRowY(r);
  const int16_t h = FontPixelHeight();
  int16_t colourA = static_cast<int16_t>(UiColour(on ? UI_LIGHT : UI_PANEL));
  int16_t colourB = static_cast<int16_t>(UiColour(on ? UI_DARK : UI_PANEL));
  int16_t colour = GetColor();
  DrawEdges(static_cast<int16_t>(L.panelX0 - 1), static_cast<int16_t>(y + h + 1), static_cast<int16_t>(L.panelX3 + 1),
            y, colourA, colourB);
  SetColor(colour);
  MarkStopOnMap(stop, on);
}

void MarkCurrentStop(bool on) {
  ResultState& state = Results();
  MarkStop(state.stopCursor, static_cast<uint16_t>(state.stopTop + state.stopCursor), on);
}

void MarkStopOnMap(uint16_t stop, bool on) {
  ResultState& state = Results();
  const MapView* view = Ui().layout.mainView;
  if (view == nullptr || stop >= state.stopTable.stopCount) return;
  if (!on) {
    // Only a picture saved for the ring now on the screen is put back.
    if (state.ring.saved) PutImage(state.ring.corner.x, state.ring.corner.y, state.ring.pixels);
    state.ring.saved = false;
    return;
  }
  NodeIndex node = state.stopTable.stops[stop].node;
  const RoadNetwork& network = *view->network;
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{network.NodeX(node), network.NodeY(node)});
  if (state.ring.pixels == nullptr) {
    int32_t size = ImageSize(0, 0, 2 * RING_HALF, 2 * RING_HALF);
    if (size > 0) state.ring.pixels = TableAlloc(static_cast<size_t>(size));
    if (state.ring.pixels == nullptr) return;  // no ring now; the next call tries again
  }
  state.ring.corner = ScreenPoint{static_cast<int16_t>(p.x - RING_HALF), static_cast<int16_t>(p.y - RING_HALF)};
  GetImage(state.ring.corner.x, state.ring.corner.y, static_cast<int16_t>(p.x + RING_HALF),
           static_cast<int16_t>(p.y + RING_HALF), state.ring.pixels);
  state.ring.saved = true;
  int16_t colour = GetColor();
  Ui().iconColours.ring[1] = GetOverlayPen(view, state.panelSlot).colour;
  // The ring stays inside the map, as the markers do.
  ClipToView(view);
  DrawIcon(state.ring.corner, ICON_RING);
  UnclipView();
  SetColor(colour);
}

void StopDown() {
  ResultState& state = Results();
  const uint16_t n = state.stopTable.stopCount;
  if (static_cast<uint32_t>(state.stopTop) + state.stopCursor + 1 >= n) return;
  MarkCurrentStop(false);
  if (state.stopCursor + 1 < Ui().layout.panelLines) {
    ++state.stopCursor;
  } else {
    ClearCells(RowCellLines(), Ui().layout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
    ++state.stopTop;
    ClearStopRow(state.stopCursor);
    SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
    uint16_t i = static_cast<uint16_t>(state.stopTop + state.stopCursor);
    DrawStopRow(state.stopTable.stops[i], state.stopCursor, StopHasNoValues(i));
  }
  MarkCurrentStop(true);
}

void StopUp() {
  ResultState& state = Results();
  MarkCurrentStop(false);
  if (state.stopCursor > 0) {
    --state.stopCursor;
  } else if (state.stopTop > 0) {
    ClearCells(static_cast<int16_t>(-RowCellLines()), Ui().layout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
    --state.stopTop;
    SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
    DrawStopRow(state.stopTable.stops[state.stopTop], 0, StopHasNoValues(state.stopTop));
  }
  MarkCurrentStop(true);
}

namespace {

void RedrawPage(uint16_t end) {
  ClearCells(0, Ui().layout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawStopRows(Results().stopTop, end, UI_PANEL_TEXT);
}

}  // namespace

void StopPageDown() {
  ResultState& state = Results();
  const uint16_t n = state.stopTable.stopCount;
  if (n == 0) return;
  MarkCurrentStop(false);
  uint32_t t = static_cast<uint32_t>(state.stopTop) + static_cast<uint32_t>(Ui().layout.panelLines);
  if (t < n) {
    state.stopTop = static_cast<uint16_t>(t);
    if (static_cast<uint32_t>(state.stopTop) + state.stopCursor >= n)
      state.stopCursor = static_cast<uint16_t>(n - state.stopTop - 1);
    RedrawPage(n);
  } else if (static_cast<uint32_t>(state.stopTop) + state.stopCursor + 1 < n) {
    state.stopCursor = static_cast<uint16_t>(n - state.stopTop - 1);
  }
  MarkCurrentStop(true);
}

void StopPageUp() {
  ResultState& state = Results();
  MarkCurrentStop(false);
  const uint16_t lines = Ui().layout.panelLines > 0 ? static_cast<uint16_t>(Ui().layout.panelLines) : 0;
  if (lines > 0 && state.stopTop >= lines) {
    state.stopTop = static_cast<uint16_t>(state.stopTop - lines);
    RedrawPage(static_cast<uint16_t>(state.stopTop + lines));
  } else if (state.stopTop > 0) {
    state.stopTop = 0;
    RedrawPage(lines);
  } else if (state.stopCursor > 0) {
    state.stopCursor = 0;
  }
  MarkCurrentStop(true);
}

}  // namespace tarvik
