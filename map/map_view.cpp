#include "map/map_view.h"

#include "map/boundaries.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "screen/draw.h"

namespace tarvik {

const uint16_t ZOOM_CLASS_MASK[5] = {0x60E0, 0x70F0, 0x71F1, 0x7BFB, 0x7FFF};
const uint16_t ZOOM_LEVEL_MASK[5] = {0x8000, 0x8000, 0xC000, 0xE000, 0xF000};

namespace {

inline bool ValidIndex(int i, int count) { return i >= 0 && i < count; }

// The smallest node number whose y (widened to 32 bits) is not below bound.
uint16_t LowerBoundY(const RoadNetwork& roadNetwork, int32_t bound) {
  uint32_t lo = 0;
  uint32_t hi = roadNetwork.nodes.get() ? roadNetwork.nodeCount : 0;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (static_cast<int32_t>(roadNetwork.nodes[mid].y) < bound)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<uint16_t>(lo);
}

// Clips the segment between two nodes against the window and, if anything is left, draws it as
// one line. Returns whether it was drawn, with its screen ends in *line.
inline bool NodeSegment(const RoadNetwork& roadNetwork, const MapTransform* t, const WorldRect& window, uint16_t a,
                        uint16_t b, ScreenSegment* line) {
  const NodeRecord& na = roadNetwork.nodes[a];
  const NodeRecord& nb = roadNetwork.nodes[b];
  WorldSegment s = {na.x, na.y, nb.x, nb.y};
  if (!ClipSegment(window, &s)) return false;
  *line = WorldSegmentToScreen(t, s);
  return true;
}

inline void DrawLine(const ScreenSegment& l) {
  MoveTo(l.a.x, l.a.y);
  LineTo(l.b.x, l.b.y);
}

inline bool NetworkDrawable(const RoadNetwork& roadNetwork) {
  return roadNetwork.nodes != nullptr && roadNetwork.links != nullptr && roadNetwork.firstLinkLow != nullptr &&
         roadNetwork.blockBase != nullptr;
}

// Each road is stored twice; of a road with at least one end in the band, only one of its two links
// passes: the one whose target lies above its owner, or below the band.
void DrawNetworkByClass(const MapView* view) {
  const RoadNetwork& roadNetwork = *view->network;
  if (!NetworkDrawable(roadNetwork)) return;
  const MapTransform* t = view->transform;
  const WorldRect window = GetWindow(t);
  const uint16_t first = view->firstNode;
  const uint32_t end = view->endNode <= roadNetwork.nodeCount ? view->endNode : roadNetwork.nodeCount;
  for (uint32_t i = first; i < end; ++i) {
    LinkSpan span = roadNetwork.LinkRange(static_cast<NodeIndex>(i));
    for (LinkIndex j = span.first; j < span.end; ++j) {
      const LinkRecord& link = roadNetwork.links[j];
      uint16_t target = link.target;
      if (!(target > i || target < first)) continue;
      const MapPen& pen = view->classPens[link.attributes & LINK_CLASS_MASK];
      if (!pen.visible) continue;
      ScreenSegment line;
      if (!NodeSegment(roadNetwork, t, window, static_cast<uint16_t>(i), target, &line)) continue;
      SetColor(pen.colour);
      SetLineStyle(pen.lineStyle);
      DrawLine(line);
    }
  }
  SetLineStyle(0xFFFF);
}

// With node levels, both ends of a road must lie on visible levels; the road keeps its class colour
// whether its class pen is visible or not.
void DrawNetworkByLevel(const MapView* view) {
  const RoadNetwork& roadNetwork = *view->network;
  if (!NetworkDrawable(roadNetwork)) return;
  const MapTransform* t = view->transform;
  const WorldRect window = GetWindow(t);
  const uint16_t first = view->firstNode;
  const uint32_t end = view->endNode <= roadNetwork.nodeCount ? view->endNode : roadNetwork.nodeCount;
  for (uint32_t i = first; i < end; ++i) {
    if (!view->levelPens[roadNetwork.NodeLevel(static_cast<NodeIndex>(i))].visible) continue;
    LinkSpan span = roadNetwork.LinkRange(static_cast<NodeIndex>(i));
    for (LinkIndex j = span.first; j < span.end; ++j) {
      const LinkRecord& link = roadNetwork.links[j];
      uint16_t target = link.target;
      if (!(target > i || target < first)) continue;
      if (!view->levelPens[roadNetwork.NodeLevel(target)].visible) continue;
      ScreenSegment line;
      if (!NodeSegment(roadNetwork, t, window, static_cast<uint16_t>(i), target, &line)) continue;
      SetColor(view->classPens[link.attributes & LINK_CLASS_MASK].colour);
      DrawLine(line);
    }
  }
  SetLineStyle(0xFFFF);
}

// One overlay, under its own conditions; the clip rectangle is the caller's business. Overlays are
// drawn in the current line style (solid between drawings).
void DrawOverlay(const MapView* view, int k) {
  const RouteOverlay& o = view->overlays[k];
  if (o.visible != 1 || o.nodes == nullptr) return;
  const RoadNetwork& roadNetwork = *view->network;
  SetColor(o.colour);
  if (o.nodeCount < 2 || roadNetwork.nodes == nullptr) return;
  const MapTransform* t = view->transform;
  const WorldRect window = GetWindow(t);
  const uint16_t n = roadNetwork.nodeCount;
  for (uint32_t i = 1; i < o.nodeCount; ++i) {
    uint16_t a = o.nodes[i - 1];
    uint16_t b = o.nodes[i];
    // A list damaged by its maker (a terminator or a stale number inside it) must not read beyond
    // the node table; such a step is left out.
    if (a >= n || b >= n) continue;
    ScreenSegment l;
    if (!NodeSegment(roadNetwork, t, window, a, b, &l)) continue;
    if (o.width == OVERLAY_THICK) {
      const int16_t dx[4] = {1, -1, 0, 0};
      const int16_t dy[4] = {0, 0, 1, -1};
      for (int m = 0; m < 4; ++m) {
        MoveTo(static_cast<int16_t>(l.a.x + dx[m]), static_cast<int16_t>(l.a.y + dy[m]));
        LineTo(static_cast<int16_t>(l.b.x + dx[m]), static_cast<int16_t>(l.b.y + dy[m]));
      }
    }
    DrawLine(l);
  }
}

bool AnyVisible(const MapPen* pens, int count) {
  for (int i = 0; i < count; ++i)
    if (pens[i].visible) return true;
  return false;
}

}  // namespace

MapView* MapViewCreate(const RoadNetwork& network, ScreenRect viewport, WorldRect window, int16_t xDirection,
                       int16_t yDirection) {
  auto* view = static_cast<MapView*>(TableAllocZeroed(1, sizeof(MapView)));
  if (view == nullptr) return nullptr;
  view->network = &network;
  view->transform = TransformCreate(viewport, window, xDirection, yDirection);
  if (view->transform == nullptr) {
    TableFree(view);
    return nullptr;
  }
  SetMapWindow(view, window);
  return view;
}

void MapViewDestroy(MapView* view) {
  if (view == nullptr) return;
  TransformDestroy(view->transform);
  TableFree(view);
}

NodeBand FindNodeBand(const RoadNetwork& network, int32_t y1, int32_t y2) {
  return NodeBand{LowerBoundY(network, y1), LowerBoundY(network, y2)};
}

void SetMapWindow(MapView* view, WorldRect window) {
  window = NormaliseWorldRect(window);
  // The mapping divides by the window's extents: a window around a single point gets one unit.
  if (window.x2 == window.x1) {
    if (window.x2 == INT32_MAX)
      --window.x1;
    else
      ++window.x2;
  }
  if (window.y2 == window.y1) {
    if (window.y2 == INT32_MAX)
      --window.y1;
    else
      ++window.y2;
  }
  SetWindow(view->transform, window);
  WorldRect w = GetWindow(view->transform);
  NodeBand band = FindNodeBand(*view->network, w.y1, w.y2);
  view->firstNode = band.firstNode;
  view->endNode = band.endNode;
}

void FitMapWindow(MapView* view) {
  VideoConfig cfg = GetVideoConfig();
  WorldRect window = GetWindow(view->transform);
  // Without a graphics mode there is no screen to take the proportions of.
  if (cfg.xPixels > 0 && cfg.yPixels > 0)
    window = FitWindowToAspect(GetViewport(view->transform), window, 4.0 / cfg.xPixels, 3.0 / cfg.yPixels);
  SetMapWindow(view, window);
}

void SetBackgroundColour(MapView* view, uint8_t colour) { view->background.colour = colour; }

void SetBackgroundPen(MapView* view, uint8_t colour, uint8_t visible) {
  view->background.colour = colour;
  view->background.visible = visible;
}

void SetClassPen(MapView* view, int roadClass, uint8_t colour, uint16_t lineStyle, uint8_t visible) {
  if (!ValidIndex(roadClass, MAP_CLASS_PENS)) return;
  view->classPens[roadClass] = MapPen{colour, lineStyle, visible};
}

void SetClassVisible(MapView* view, int roadClass, uint8_t visible) {
  if (ValidIndex(roadClass, MAP_CLASS_PENS)) view->classPens[roadClass].visible = visible;
}

void SetLevelPen(MapView* view, int level, uint8_t colour, uint16_t lineStyle, uint8_t visible) {
  if (!ValidIndex(level, MAP_LEVEL_PENS)) return;
  view->levelPens[level] = MapPen{colour, lineStyle, visible};
}

void SetLevelVisible(MapView* view, int level, uint8_t visible) {
  if (ValidIndex(level, MAP_LEVEL_PENS)) view->levelPens[level].visible = visible;
}

void SetBoundaryPen(MapView* view, uint8_t colour, uint16_t lineStyle, uint8_t visible) {
  view->boundaryPen = MapPen{colour, lineStyle, visible};
}

void SetBoundaryColour(MapView* view, uint8_t colour) { view->boundaryPen.colour = colour; }
void SetBoundaryVisible(MapView* view, uint8_t visible) { view->boundaryPen.visible = visible; }

void SetOverlayPen(MapView* view, int k, uint8_t colour, uint16_t width, uint8_t visible) {
  if (!ValidIndex(k, MAP_OVERLAYS)) return;
  RouteOverlay& o = view->overlays[k];
  o.colour = colour;
  o.width = width;
  o.visible = visible;
}

void SetOverlayWidth(MapView* view, int k, uint16_t width) {
  if (ValidIndex(k, MAP_OVERLAYS)) view->overlays[k].width = width;
}

OverlayPen GetOverlayPen(const MapView* view, int k) {
  if (!ValidIndex(k, MAP_OVERLAYS)) return OverlayPen{0, 0, 0};
  const RouteOverlay& o = view->overlays[k];
  return OverlayPen{o.colour, o.width, o.visible};
}

void SetOverlay(MapView* view, int k, uint16_t* nodes, uint16_t nodeCount) {
  if (!ValidIndex(k, MAP_OVERLAYS)) return;
  view->overlays[k].nodes = nodes;
  view->overlays[k].nodeCount = nodeCount;
}

void ReleaseOverlay(MapView* view, int k) {
  if (!ValidIndex(k, MAP_OVERLAYS)) return;
  RouteOverlay& o = view->overlays[k];
  if (o.nodes == nullptr) return;
  TableFree(o.nodes);
  o.nodes = nullptr;
}

int ZoomStep(WorldRect window, WorldRect fullWindow) {
  int64_t full = int64_t(fullWindow.y2) - fullWindow.y1;
  // A network of one row of nodes: every window shows all of it.
  if (full == 0) return 0;
  float ratio = static_cast<float>(int64_t(window.y2) - window.y1) / static_cast<float>(full);
  if (ratio < 0.2f) return 4;
  if (ratio < 0.4f) return 3;
  if (ratio < 0.6f) return 2;
  if (ratio < 0.8f) return 1;
  return 0;
}

void ApplyZoomVisibility(MapView* view, WorldRect fullWindow) {
  int z = ZoomStep(GetWindow(view->transform), fullWindow);
  for (int c = 0; c < MAP_CLASS_PENS; ++c) view->classPens[c].visible = (ZOOM_CLASS_MASK[z] >> (15 - c)) & 1;
  for (int l = 0; l < MAP_LEVEL_PENS; ++l) view->levelPens[l].visible = (ZOOM_LEVEL_MASK[z] >> (15 - l)) & 1;
}

void ClearMapView(const MapView* view) {
  ScreenRect vp = GetViewport(view->transform);
  SetColor(view->background.colour);
  DrawRectangle(GFX_FILL, vp.x1, vp.y1, vp.x2, vp.y2);
}

void ClipToView(const MapView* view) {
  ScreenRect vp = GetViewport(view->transform);
  SetClipRect(vp.x1, vp.y1, vp.x2, vp.y2);
}

void UnclipView() {
  VideoConfig cfg = GetVideoConfig();
  SetClipRect(0, 0, static_cast<int16_t>(cfg.xPixels - 1), static_cast<int16_t>(cfg.yPixels - 1));
}

void DrawMapView(const MapView* view) {
  ClipToView(view);
  if (view->boundaryPen.visible) DrawBoundaries(view, view->network->Directory());
  if (view->network->HasNodeLevels()) {
    if (AnyVisible(view->levelPens, MAP_LEVEL_PENS)) DrawNetworkByLevel(view);
  } else if (AnyVisible(view->classPens, MAP_CLASS_PENS)) {
    DrawNetworkByClass(view);
  }
  bool anyOverlay = false;
  for (int k = 0; k < MAP_OVERLAYS; ++k) anyOverlay = anyOverlay || view->overlays[k].visible != 0;
  if (anyOverlay)
    for (int k = 0; k < MAP_OVERLAYS; ++k) DrawOverlay(view, k);
  UnclipView();
}

void DrawOverlays(const MapView* view) {
  ClipToView(view);
  for (int k = 0; k < MAP_OVERLAYS; ++k) DrawOverlay(view, k);
  UnclipView();
}

void DrawOverlayClipped(const MapView* view, int k) {
  if (!ValidIndex(k, MAP_OVERLAYS)) return;
  ClipToView(view);
  DrawOverlay(view, k);
  UnclipView();
}

namespace {
inline int16_t W16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
}  // namespace

void MarkNodeDot(const MapView* view, uint16_t node, uint8_t flags) {
  const RoadNetwork& net = *view->network;
  if (net.nodes == nullptr || node >= net.NodeCount()) return;
  ScreenPoint p = WorldToScreen(view->transform, WorldPoint{net.NodeX(node), net.NodeY(node)});
  int16_t dy = (flags & DOT_UP) ? -4 : 0;
  int16_t dx = (flags & DOT_RIGHT) ? 4 : 0;
  if (flags & DOT_DOWN) dy = W16(dy + 4);
  if (flags & DOT_LEFT) dx = W16(dx - 4);
  DrawDotAt(W16(p.x + dx), W16(p.y + dy));
}

}  // namespace tarvik
