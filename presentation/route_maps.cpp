#include "presentation/route_maps.h"

#include <algorithm>

#include "map/boundaries.h"
#include "map/map_view.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "presentation/stop_table.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

constexpr int32_t ROUTE_WINDOW_SCALE = 1200;  // 20 % to spare around the routes
constexpr int16_t FRAME_MIN_SIZE = 25;

bool Inside(WorldRect outer, WorldRect inner) {
  return outer.x1 <= inner.x1 && inner.x2 <= outer.x2 && outer.y1 <= inner.y1 && inner.y2 <= outer.y2;
}

}  // namespace

uint16_t* RouteNodeList(const RoadNetwork& network, NodeIndex startNode, const LinkIndex* links, uint16_t* nodeCount) {
  uint32_t linkCount = 0;
  while (links != nullptr && links[linkCount] != NOROAD && linkCount < 0xFFFE) ++linkCount;
  *nodeCount = static_cast<uint16_t>(linkCount + 1);
  size_t size = (static_cast<size_t>(linkCount) + 3) * sizeof(uint16_t);
  auto* nodes = static_cast<uint16_t*>(TableAlloc(size));
  if (nodes == nullptr) {
    StatusPrintf(MESSAGES[MSG_NO_MEMORY], static_cast<long>(size));
    return nullptr;
  }
  nodes[0] = startNode;
  for (uint32_t n = 1; n <= linkCount; ++n) nodes[n] = network.LinkTarget(links[n - 1]);
  nodes[linkCount + 1] = NONODE;
  nodes[linkCount + 2] = NONODE;
  return nodes;
}

WorldRect RouteBounds(const MapView* view, int k) {
  const RoadNetwork& network = *view->network;
  const RouteOverlay& overlay = view->overlays[k];
  if (overlay.nodeCount == 0 || overlay.nodes == nullptr) {
    NetworkBounds b = network.Bounds();
    return WorldRect{b.minX, b.minY, b.maxX, b.maxY};
  }
  uint16_t minX = 0xFFFF, minY = 0xFFFF, maxX = 0, maxY = 0;
  for (uint16_t i = 0; i < overlay.nodeCount; ++i) {
    NodeIndex node = overlay.nodes[i];
    minX = std::min(minX, network.NodeX(node));
    maxX = std::max(maxX, network.NodeX(node));
    minY = std::min(minY, network.NodeY(node));
    maxY = std::max(maxY, network.NodeY(node));
  }
  return WorldRect{minX, minY, maxX, maxY};
}

void FitViewToRoutes(MapView* view) {
  WorldRect box = RouteBounds(view, 0);
  for (int k = 1; k < MAP_OVERLAYS; ++k) {
    const RouteOverlay& overlay = view->overlays[k];
    if (overlay.visible == 0 || overlay.nodes == nullptr) continue;
    WorldRect more = RouteBounds(view, k);
    box.x1 = std::min(box.x1, more.x1);
    box.y1 = std::min(box.y1, more.y1);
    box.x2 = std::max(box.x2, more.x2);
    box.y2 = std::max(box.y2, more.y2);
  }
  // A box smaller than the least extent in both directions (a route of a few hundred metres) grows
  // about its centre to that extent; larger boxes stay as they are.
  const int32_t least = Ui().layout.minRouteWindow;
  if (box.x2 - box.x1 < least && box.y2 - box.y1 < least) {
    const int32_t cx = box.x1 + (box.x2 - box.x1) / 2, cy = box.y1 + (box.y2 - box.y1) / 2;
    box = WorldRect{cx - least / 2, cy - least / 2, cx - least / 2 + least, cy - least / 2 + least};
  }
  // The view widens a window of no extent (a route whose nodes share one point) to one world unit.
  SetMapWindow(view, box);
  ScaleWindow(view->transform, ROUTE_WINDOW_SCALE);
  FitMapWindow(view);
}

void MarkPlace(const MapView* view, NodeIndex node, const Icon& icon) {
  if (view == nullptr || node == NONODE || node >= view->network->NodeCount()) return;
  const RoadNetwork& network = *view->network;
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{network.NodeX(node), network.NodeY(node)});
  DrawIcon(ScreenPoint{static_cast<int16_t>(p.x - 3), static_cast<int16_t>(p.y - 4)}, icon);
}

void MarkStops(const MapView* view, const LogoList* stops) {
  if (view == nullptr || stops == nullptr) return;
  ClipToView(view);
  for (uint16_t i = 0; i < stops->logoCount && stops->entries != nullptr; ++i) {
    MarkNodeDot(view, stops->entries[i].node, stops->entries[i].placement);
  }
  UnclipView();
}

ScreenRect MainAreaFrame(const MapView* overview, WorldRect window) {
  ScreenRect vp = GetViewport(overview->transform);
  ScreenSegment s = WorldSegmentToScreen(overview->transform, WorldSegment{window.x1, window.y1, window.x2, window.y2});
  // The maps mirror y: the window's lower corner is the frame's lower left.
  int16_t x1 = s.a.x, y1 = s.b.y, x2 = s.b.x, y2 = s.a.y;
  if (x2 - x1 < FRAME_MIN_SIZE) {
    int16_t h = static_cast<int16_t>((FRAME_MIN_SIZE - (x2 - x1)) / 2);
    x1 = static_cast<int16_t>(x1 - h);
    y1 = static_cast<int16_t>(y1 - h);
    x2 = static_cast<int16_t>(x2 + h);
    y2 = static_cast<int16_t>(y2 + h);
  }
  if (y2 - y1 < FRAME_MIN_SIZE) {
    int16_t h = static_cast<int16_t>((FRAME_MIN_SIZE - (y2 - y1)) / 2);
    x1 = static_cast<int16_t>(x1 - h);
    y1 = static_cast<int16_t>(y1 - h);
    x2 = static_cast<int16_t>(x2 + h);
    y2 = static_cast<int16_t>(y2 + h);
  }
  ScreenRect outer{static_cast<int16_t>(x1 - 1), static_cast<int16_t>(y1 - 1), static_cast<int16_t>(x2 + 1),
                   static_cast<int16_t>(y2 + 1)};
  ScreenRect inner{static_cast<int16_t>(vp.x1 + 1), static_cast<int16_t>(vp.y1 + 1), static_cast<int16_t>(vp.x2 - 1),
                   static_cast<int16_t>(vp.y2 - 1)};
  return ScreenRect{std::max(outer.x1, inner.x1), std::max(outer.y1, inner.y1), std::min(outer.x2, inner.x2),
                    std::min(outer.y2, inner.y2)};
}

void FrameMainArea(const MapView* overview, WorldRect window) {
  if (overview == nullptr) return;
  DrawBevelBox(MainAreaFrame(overview, window), 1, 0, 0);
}

void RedrawMainMap(const RouteResult* result) {
  MapView* main = Ui().layout.mainView;
  if (main == nullptr) return;
  ApplyZoomVisibility(main, Ui().layout.fullWindow);
  DrawMapView(main);
  // The markers stay inside the map: a place at its edge must not draw over the frame around it.
  ClipToView(main);
  MarkPlace(main, result->start, ICON_FROM);
  MarkPlace(main, result->destination, ICON_TO);
  UnclipView();
  FrameMainArea(Ui().layout.overviewView, GetWindow(main->transform));
}

int ShowRoute(const RoadNetwork& network, const RouteResult* result, int k) {
  uint16_t count = 0;
  uint16_t* nodes = RouteNodeList(network, result->start, result->slots[k].links, &count);
  if (nodes == nullptr) return -1;
  MapView* overview = Ui().layout.overviewView;
  MapView* main = Ui().layout.mainView;
  if (overview != nullptr) {
    SetOverlay(overview, 0, nodes, count);
  }
  if (main != nullptr) {
    SetOverlay(main, 0, nodes, count);
    FitViewToRoutes(main);
  }
  // Without an overview map nothing owns the list.
  if (overview == nullptr) {
    if (main != nullptr) SetOverlay(main, 0, nullptr, 0);
    TableFree(nodes);
  }
  RedrawMainMap(result);
  return 0;
}

int ShowAlternative(const RoadNetwork& network, const RouteResult* result, int k) {
  uint16_t count = 0;
  uint16_t* nodes = RouteNodeList(network, result->start, result->slots[k].links, &count);
  if (nodes == nullptr) return -1;
  MapView* overview = Ui().layout.overviewView;
  MapView* main = Ui().layout.mainView;
  if (overview == nullptr) {
    TableFree(nodes);
    return 0;
  }
  ReleaseOverlay(overview, k);
  SetOverlay(overview, k, nodes, count);
  if (main == nullptr) return 0;
  SetOverlay(main, k, nodes, count);
  if (Inside(GetWindow(main->transform), RouteBounds(main, k))) return 0;
  FitViewToRoutes(main);
  ClearMapView(main);
  RedrawMainMap(result);
  RestoreOverview();
  MarkPlace(overview, result->start, ICON_FROM);
  MarkPlace(overview, result->destination, ICON_TO);
  DrawOverlays(overview);
  FrameMainArea(overview, GetWindow(main->transform));
  return 0;
}

int HighlightRoute(const RouteResult* result, int k) {
  if (Ui().layout.overviewView != nullptr) DrawOverlayClipped(Ui().layout.overviewView, k);
  const MapView* main = Ui().layout.mainView;
  if (main != nullptr) {
    DrawOverlayClipped(main, k);
    ClipToView(main);
    MarkPlace(main, result->start, ICON_FROM);
    MarkPlace(main, result->destination, ICON_TO);
    UnclipView();
    MarkStops(main, &result->slots[k].logos);
  }
  return 0;
}

void ReleaseRouteOverlays() {
  for (int k = 0; k < MAP_OVERLAYS; ++k) {
    if (Ui().layout.overviewView != nullptr) ReleaseOverlay(Ui().layout.overviewView, k);
    if (Ui().layout.mainView != nullptr) SetOverlay(Ui().layout.mainView, k, nullptr, 0);
  }
}

void RestoreOverview() {
  const MapView* overview = Ui().layout.overviewView;
  if (overview == nullptr) return;
  if (Ui().layout.overviewImage != nullptr) {
    ScreenRect vp = GetViewport(overview->transform);
    PutImage(vp.x1, vp.y1, Ui().layout.overviewImage);
    return;
  }
  ClearMapView(overview);
  ClipToView(overview);
  DrawBoundaries(overview, overview->network->Directory());
  UnclipView();
}

}  // namespace tarvik
