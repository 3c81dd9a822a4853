#include "presentation/route_panel.h"

#include <cstdio>
#include <cstring>

#include "map/map_view.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "presentation/route_listing.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"

uint16_t stopTop = 0;
uint16_t stopCursor = 0;
int panelSlot = 0;

namespace {

// The picture under the ring on the main map: 17 x 17 pixels, obtained on first use and kept.
void* ringBackground = nullptr;
// Whether the picture holds what lies under a ring now on the screen (so that it may be put back).
bool ringSaved = false;
ScreenPoint ringCorner{0, 0};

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
  const ScreenLayout& L = screenLayout;
  return static_cast<int16_t>(L.panelCells.y2 * L.cellHeight + r * L.lineHeight);
}

int16_t RowCellLines() {
  const ScreenLayout& L = screenLayout;
  if (L.cellHeight <= 0) return 1;
  return static_cast<int16_t>((L.lineHeight + L.cellHeight - 1) / L.cellHeight);
}

bool StopHasNoValues(uint16_t i) {
  if (stopTable.cumulative) return i == 0;
  return i + 1 == stopTable.stopCount;
}

void DrawTotals(int16_t y, uint16_t time, uint16_t distance) {
  char text[16];
  FormatTime(text, sizeof text, time);
  DrawTextRight(screenLayout.panelX2, y, text);
  FormatDistance(text, sizeof text, distance);
  DrawTextRight(screenLayout.panelX3, y, text);
}

void DrawAlternativeHeader(int n, int16_t y, uint16_t time, uint16_t distance) {
  DrawPanelRule(static_cast<int16_t>(y + screenLayout.lineHeight), UI_PANEL);
  DrawPanelRule(y, UI_PANEL_TEXT);
  char text[32];
  std::snprintf(text, sizeof text, MESSAGES[MSG_ALTERNATIVE], n);
  DrawText(screenLayout.panelX0, y, text);
  DrawTotals(y, time, distance);
}

void DrawStopRow(const StopRecord& stop, uint16_t r, bool noValues) {
  const ScreenLayout& L = screenLayout;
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
  SetColor(static_cast<int16_t>(UiColour(role)));
  const uint32_t lines = screenLayout.panelLines > 0 ? screenLayout.panelLines : 0;
  for (uint32_t i = first; i < first + lines && i < end && i < stopTable.stopCount; ++i) {
    DrawStopRow(stopTable.stops[i], static_cast<uint16_t>(i - first),
                StopHasNoValues(static_cast<uint16_t>(i)));
  }
}

void ClearStopRow(uint16_t r) {
  const ScreenLayout& L = screenLayout;
  const int16_t y = StopRowY(r);
  SetColor(static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawRectangle(GFX_FILL, L.panelX0, static_cast<int16_t>(y + 1), L.panelX3,
                static_cast<int16_t>(y + 1 + L.lineHeight));
}

void MarkStop(uint16_t r, uint16_t stop, bool on) {
  const ScreenLayout& L = screenLayout;
  const int16_t y = StopRowY(r);
  const int16_t h = FontPixelHeight();
  int16_t colourA = static_cast<int16_t>(UiColour(on ? UI_LIGHT : UI_PANEL));
  int16_t colourB = static_cast<int16_t>(UiColour(on ? UI_DARK : UI_PANEL));
  int16_t colour = GetColor();
  DrawEdges(static_cast<int16_t>(L.panelX0 - 1), static_cast<int16_t>(y + h + 1),
            static_cast<int16_t>(L.panelX3 + 1), y, colourA, colourB);
  SetColor(colour);
  MarkStopOnMap(stop, on);
}

void MarkCurrentStop(bool on) {
  MarkStop(stopCursor, static_cast<uint16_t>(stopTop + stopCursor), on);
}

void MarkStopOnMap(uint16_t stop, bool on) {
  const MapView* view = screenLayout.mainView;
  if (view == nullptr || stop >= stopTable.stopCount) return;
  if (!on) {
    // Only a picture saved for the ring now on the screen is put back.
    if (ringSaved) PutImage(ringCorner.x, ringCorner.y, ringBackground);
    ringSaved = false;
    return;
  }
  NodeIndex node = stopTable.stops[stop].node;
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{NodeX(node), NodeY(node)});
  if (ringBackground == nullptr) {
    int32_t size = ImageSize(0, 0, 2 * RING_HALF, 2 * RING_HALF);
    if (size > 0) ringBackground = TableAlloc(static_cast<size_t>(size));
    if (ringBackground == nullptr) return;  // no ring now; the next call tries again
  }
  ringCorner = ScreenPoint{static_cast<int16_t>(p.x - RING_HALF), static_cast<int16_t>(p.y - RING_HALF)};
  GetImage(ringCorner.x, ringCorner.y, static_cast<int16_t>(p.x + RING_HALF),
           static_cast<int16_t>(p.y + RING_HALF), ringBackground);
  ringSaved = true;
  int16_t colour = GetColor();
  iconRingColours[1] = GetOverlayPen(view, panelSlot).colour;
  DrawIcon(ringCorner, ICON_RING);
  SetColor(colour);
}

void StopDown() {
  const uint16_t n = stopTable.stopCount;
  if (static_cast<uint32_t>(stopTop) + stopCursor + 1 >= n) return;
  MarkCurrentStop(false);
  if (stopCursor + 1 < screenLayout.panelLines) {
    ++stopCursor;
  } else {
    ClearCells(RowCellLines(), screenLayout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
    ++stopTop;
    ClearStopRow(stopCursor);
    SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
    uint16_t i = static_cast<uint16_t>(stopTop + stopCursor);
    DrawStopRow(stopTable.stops[i], stopCursor, StopHasNoValues(i));
  }
  MarkCurrentStop(true);
}

void StopUp() {
  MarkCurrentStop(false);
  if (stopCursor > 0) {
    --stopCursor;
  } else if (stopTop > 0) {
    ClearCells(static_cast<int16_t>(-RowCellLines()), screenLayout.panelCells,
               static_cast<int16_t>(UiColour(UI_PANEL)));
    --stopTop;
    SetColor(static_cast<int16_t>(UiColour(UI_PANEL_TEXT)));
    DrawStopRow(stopTable.stops[stopTop], 0, StopHasNoValues(stopTop));
  }
  MarkCurrentStop(true);
}

namespace {

void RedrawPage(uint16_t end) {
  ClearCells(0, screenLayout.panelCells, static_cast<int16_t>(UiColour(UI_PANEL)));
  DrawStopRows(stopTop, end, UI_PANEL_TEXT);
}

}  // namespace

void StopPageDown() {
  const uint16_t n = stopTable.stopCount;
  if (n == 0) return;
  MarkCurrentStop(false);
  uint32_t t = static_cast<uint32_t>(stopTop) + static_cast<uint32_t>(screenLayout.panelLines);
  if (t < n) {
    stopTop = static_cast<uint16_t>(t);
    if (static_cast<uint32_t>(stopTop) + stopCursor >= n) stopCursor = static_cast<uint16_t>(n - stopTop - 1);
    RedrawPage(n);
  } else if (static_cast<uint32_t>(stopTop) + stopCursor + 1 < n) {
    stopCursor = static_cast<uint16_t>(n - stopTop - 1);
  }
  MarkCurrentStop(true);
}

void StopPageUp() {
  MarkCurrentStop(false);
  const uint16_t lines = screenLayout.panelLines > 0 ? static_cast<uint16_t>(screenLayout.panelLines) : 0;
  if (lines > 0 && stopTop >= lines) {
    stopTop = static_cast<uint16_t>(stopTop - lines);
    RedrawPage(static_cast<uint16_t>(stopTop + lines));
  } else if (stopTop > 0) {
    stopTop = 0;
    RedrawPage(lines);
  } else if (stopCursor > 0) {
    stopCursor = 0;
  }
  MarkCurrentStop(true);
}

void ResetRoutePanel() {
  stopTop = 0;
  stopCursor = 0;
  panelSlot = 0;
  TableFree(ringBackground);
  ringBackground = nullptr;
  ringSaved = false;
  ringCorner = ScreenPoint{0, 0};
}
