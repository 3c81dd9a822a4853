#include "presentation/result_screen.h"

#include <cstring>

#include "network/alternatives.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "presentation/route_maps.h"
#include "presentation/route_panel.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

int16_t PanelColour(int role) { return static_cast<int16_t>(UiColour(role)); }

// The bottom line of the panel as it stands: where the totals and header lines go.
int16_t PanelFootY() { return static_cast<int16_t>(Ui().layout.cellHeight * Ui().layout.panelCells.y1 + 2); }

void ReleaseSlot(RouteSlot* slot, bool fromSearch) {
  if (fromSearch) {
    FreeRoute(slot->links);
  } else {
    TableFree(slot->links);
  }
  slot->links = nullptr;
  ReleaseLogoList(slot);
}

}  // namespace

void ShowResultStatus(int lengthToggles) {
  const char* otherLength = (lengthToggles & 1) ? MESSAGES[MSG_SHORT] : MESSAGES[MSG_LONG];
  const char* f5Label = Results().stopTable.cumulative ? MESSAGES[MSG_NORMAL] : MESSAGES[MSG_CUMULATIVE];
  StatusPrintf(MESSAGES[MSG_RESULT_KEYS], otherLength, f5Label);
}

void DescribeRoute(const RouteData& data, RouteResult* result, int k, bool longDescription) {
  ResultState& state = Results();
  state.stopTable.cumulative = 0;
  uint16_t count = BuildStops(data, state.stopTable, result->start, result->destination, result->slots[k].links,
                              StopOptions{longDescription, Ui().options.roadChangesOnly});
  FitStopTexts(state.stopTable, 0, count);
  BuildLogoList(data.network, state.stopTable, &result->slots[k]);
  state.stopTop = 0;
  state.stopCursor = 0;
  ClearCells(0, Ui().layout.panelCells, PanelColour(UI_PANEL));
  DrawStopRows(0, count, UI_PANEL_TEXT);
}

void FindAlternative(AlternativeRoutes& alternatives, RouteResult* result, int n) {
  RouteSlot& slot = result->slots[n];
  uint16_t minutes = 0;
  uint16_t sharedMinutes = 0;
  uint16_t sharedDistance = 0;
  LinkIndex* route = alternatives.Next(result->start, result->destination, ALTERNATIVE_PENALTY, &minutes,
                                       &slot.distance, &sharedMinutes, &sharedDistance);
  if (route == nullptr) return;
  if (!AlternativeAccepted(slot.distance, sharedDistance)) return;
  slot.time = static_cast<uint16_t>(minutes * 10);

  // The array belongs to the alternatives module: keep a copy.
  uint32_t count = 1;
  while (route[count - 1] != NOROAD) ++count;
  uint32_t size = 4 * count;
  LinkIndex* copy = size <= 0xFFFF ? static_cast<LinkIndex*>(TableAlloc(size)) : nullptr;
  if (copy == nullptr) {
    ReportError(Severity::NoMemory, MESSAGES[MSG_NO_MEMORY], static_cast<long>(size));
    return;
  }
  std::memcpy(copy, route, size);
  slot.links = copy;
}

int NextAlternative(RouteWorkspace& data, RouteResult* result, int k, int lengthToggles) {
  int n = k + 1;
  if (n >= result->slotLimit) {
    n = 0;
  } else if (result->slots[n].links == nullptr) {
    StatusPrintf("%s", MESSAGES[MSG_CALCULATING]);
    FindAlternative(data.alternatives, result, n);
    if (result->slots[n].links != nullptr) {
      ShowAlternative(data.network, result, n);
    } else {
      result->slotLimit = static_cast<uint16_t>(n);
      n = 0;
      StatusPrintf("%s", MESSAGES[MSG_BEST_SHOWN]);
      ReadKey();
    }
    ShowResultStatus(lengthToggles);
  }
  if (n == k) return k;

  ScreenLayout& L = Ui().layout;
  ClearCells(0, L.panelCells, PanelColour(UI_PANEL));
  int16_t headerCells = static_cast<int16_t>((n * L.lineHeight + L.cellHeight - 1) / L.cellHeight);
  L.panelCells.y1 = static_cast<int16_t>(L.panelBaseBottom - headerCells);
  L.panelLines = static_cast<int16_t>(((L.panelCells.y1 - L.panelCells.y2) * L.cellHeight) / L.lineHeight);
  Results().panelSlot = n;
  DescribeRoute(data, result, n, (lengthToggles & 1) != 0);
  HighlightRoute(result, n);
  if (n > 0) {
    SetColor(PanelColour(UI_PANEL_TEXT));
    DrawAlternativeHeader(n, PanelFootY(), result->slots[n].time, result->slots[n].distance);
  } else {
    DrawPanelRule(PanelFootY(), UI_PANEL_TEXT);
  }
  return n;
}

int ShowRouteResult(RouteWorkspace& data, NodeIndex start, NodeIndex destination, LinkIndex* links) {
  ResultState& state = Results();
  ScreenLayout& L = Ui().layout;
  const ScreenRect savedCells = L.panelCells;
  const int16_t savedLines = L.panelLines;

  RouteResult result;
  std::memset(&result, 0, sizeof result);
  result.start = start;
  result.destination = destination;
  result.slotLimit = ROUTE_SLOT_COUNT;
  result.slots[0].links = links;
  int k = 0;
  int lengthToggles = 0;
  state.panelSlot = 0;

  uint32_t minutes = 0;
  uint16_t distance = 0;
  data.search.RouteTotals(start, &minutes, &distance);
  result.slots[0].time = static_cast<uint16_t>(minutes * 10);
  result.slots[0].distance = distance;

  DescribeRoute(data, &result, 0, false);
  DrawTotals(PanelFootY(), result.slots[0].time, result.slots[0].distance);
  ShowRoute(data.network, &result, 0);
  HighlightRoute(&result, 0);
  SetColor(PanelColour(UI_PANEL_TEXT));
  MarkCurrentStop(true);
  ShowResultStatus(lengthToggles);

  int resultKey = 0;
  bool leave = false;
  while (!leave) {
    int key = ReadKey();
    if (key < 0) key = KEY_ESC;  // the key source has ended: leave as with Esc
    switch (key) {
      case KEY_ENTER:
      case KEY_ESC:
        resultKey = 0;
        leave = true;
        break;
      case KEY_F3:
        StatusPrintf("%s", MESSAGES[MSG_CALCULATING]);
        MarkCurrentStop(false);
        ++lengthToggles;
        DescribeRoute(data, &result, k, (lengthToggles & 1) != 0);
        MarkCurrentStop(true);
        ShowResultStatus(lengthToggles);
        break;
      case KEY_F4:
        MarkCurrentStop(false);
        k = NextAlternative(data, &result, k, lengthToggles);
        state.panelSlot = k;
        MarkCurrentStop(true);
        ShowResultStatus(lengthToggles);
        break;
      case KEY_F5:
        MarkCurrentStop(false);
        ToggleCumulative(state.stopTable);
        ClearCells(0, L.panelCells, PanelColour(UI_PANEL));
        DrawStopRows(state.stopTop, state.stopTable.stopCount, UI_PANEL_TEXT);
        MarkCurrentStop(true);
        ShowResultStatus(lengthToggles);
        break;
      case KEY_F7:
        PrintRoute(&result, k);
        ShowResultStatus(lengthToggles);
        break;
      case KEY_F8:
        SaveRoute(&result, k);
        ShowResultStatus(lengthToggles);
        break;
      case KEY_UP:
        StopUp();
        break;
      case KEY_DOWN:
        StopDown();
        break;
      case KEY_PGUP:
        StopPageUp();
        break;
      case KEY_PGDN:
        StopPageDown();
        break;
      case KEY_END:
        resultKey = KEY_END;
        leave = true;
        break;
      default:
        if (key >= 32 && key < KEY_EXTENDED) {
          resultKey = key;
          leave = true;
        }
        break;
    }
  }

  MarkCurrentStop(false);
  data.alternatives.Clear();
  for (int s = 0; s < ROUTE_SLOT_COUNT; ++s) ReleaseSlot(&result.slots[s], s == 0);
  ReleaseRouteOverlays();
  L.panelCells = savedCells;
  L.panelLines = savedLines;
  state.panelSlot = 0;
  return resultKey;
}

}  // namespace tarvik
