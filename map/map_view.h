// The map view: one rectangular map on the screen. A view maps a world window onto a screen
// viewport through its own transform, says with its pens which roads are drawn and how, and shows
// up to four route overlays over the network (overlay 0 the main route, 1..3 the alternatives).
//
// The program has two views (the main map and the overview map), made once by the screen layout
// and redrawn many times with changing windows and overlays. A new view is zero-filled: every pen
// hidden, every overlay empty.
//
// A view draws the road network it was made over (network/road_network.h; the view keeps a
// reference, the network must outlive it) and only the nodes of the view's node band: the nodes
// whose y lies in the window's y range, a contiguous run because nodes are numbered in ascending y.
// A network without its node and link tables draws nothing. Nothing is allocated while drawing.
#pragma once

#include <cstdint>

#include "map/map_transform.h"

namespace tarvik {

class RoadNetwork;

// How one kind of line is drawn.
struct MapPen {
  uint8_t colour;      // palette colour 0..15
  uint16_t lineStyle;  // 0xFFFF solid, 0xAAAA dotted, 0 draws nothing
  uint8_t visible;     // 0 hidden, nonzero shown
};

// A route drawn over the map, as a list of node numbers, first node first.
struct RouteOverlay {
  uint16_t* nodes;     // null when empty; not owned by the view unless ReleaseOverlay is used
  uint16_t nodeCount;  // nodes in the list
  uint8_t colour;
  uint16_t width;   // 3: thick lines; anything else: one-pixel lines
  uint8_t visible;  // drawn only when exactly 1
};

constexpr int MAP_CLASS_PENS = 16;
constexpr int MAP_LEVEL_PENS = 4;
constexpr int MAP_OVERLAYS = 4;
// The width value that makes an overlay's lines thick.
constexpr uint16_t OVERLAY_THICK = 3;

struct MapView {
  const RoadNetwork* network;  // the network drawn, never null; not owned
  MapTransform* transform;     // owned by the view
  uint16_t firstNode;          // first node of the band
  uint16_t endNode;            // one past the last node of the band
  MapPen background;           // only its colour is used (clearing the viewport)
  MapPen classPens[MAP_CLASS_PENS];
  MapPen levelPens[MAP_LEVEL_PENS];
  RouteOverlay overlays[MAP_OVERLAYS];
  MapPen boundaryPen;
};

// What GetOverlayPen tells of an overlay.
struct OverlayPen {
  uint8_t colour;
  uint16_t width;
  uint8_t visible;
};

// ---- Set-up -------------------------------------------------------------------------------------

// Allocates a zero-filled view of network, creates its transform and sets the window through
// SetMapWindow. Null, with everything allocated freed and nothing reported, when memory runs out.
MapView* MapViewCreate(const RoadNetwork& network, ScreenRect viewport, WorldRect window, int16_t xDirection,
                       int16_t yDirection);
// Frees the view and its transform (not the overlays' node lists). Null is allowed.
void MapViewDestroy(MapView* view);

// Sets the transform's window and recomputes the node band. A window of zero width or height (a
// route whose nodes share one point) is first made one world unit wide (high), so that the
// mapping always has an extent to divide by.
void SetMapWindow(MapView* view, WorldRect window);
// Widens the window to the physical proportions of the viewport on the current graphics mode's
// screen (taken as 4 units wide and 3 high), then SetMapWindow.
void FitMapWindow(MapView* view);

// The node band of a y range: firstNode is the smallest node with NodeY >= y1, endNode the smallest
// with NodeY >= y2 (binary searches over the network's y-sorted nodes; none without its node table).
struct NodeBand {
  uint16_t firstNode;
  uint16_t endNode;
};
NodeBand FindNodeBand(const RoadNetwork& network, int32_t y1, int32_t y2);

// Pen setters; each stores exactly the named fields. Out-of-range class, level or overlay numbers
// are ignored.
void SetBackgroundColour(MapView* view, uint8_t colour);
void SetBackgroundPen(MapView* view, uint8_t colour, uint8_t visible);
void SetClassPen(MapView* view, int roadClass, uint8_t colour, uint16_t lineStyle, uint8_t visible);
void SetClassVisible(MapView* view, int roadClass, uint8_t visible);
void SetLevelPen(MapView* view, int level, uint8_t colour, uint16_t lineStyle, uint8_t visible);
void SetLevelVisible(MapView* view, int level, uint8_t visible);
void SetBoundaryPen(MapView* view, uint8_t colour, uint16_t lineStyle, uint8_t visible);
void SetBoundaryColour(MapView* view, uint8_t colour);
void SetBoundaryVisible(MapView* view, uint8_t visible);
void SetOverlayPen(MapView* view, int k, uint8_t colour, uint16_t width, uint8_t visible);
void SetOverlayWidth(MapView* view, int k, uint16_t width);
// All zero for an overlay number out of range.
OverlayPen GetOverlayPen(const MapView* view, int k);

// Stores the list pointer and count (null and 0 empty the overlay). The view does not take the list.
void SetOverlay(MapView* view, int k, uint16_t* nodes, uint16_t nodeCount);
// Frees the overlay's list (it must come from TableAlloc) and sets the pointer to null; the count
// stays as it was.
void ReleaseOverlay(MapView* view, int k);

// ---- Zoom and drawing ---------------------------------------------------------------------------

// The zoom step (0..4) of a window against the whole network's window, by the ratio of their
// heights: 4 below 0.2, 3 below 0.4, 2 below 0.6, 1 below 0.8, 0 from 0.8 on.
int ZoomStep(WorldRect window, WorldRect fullWindow);
// Class mask and level mask of each zoom step: bit 15 belongs to class (level) 0, bit 14 to 1, ...
extern const uint16_t ZOOM_CLASS_MASK[5];
extern const uint16_t ZOOM_LEVEL_MASK[5];
// Sets the visible flag of every class pen and level pen from the zoom step of the view's window.
void ApplyZoomVisibility(MapView* view, WorldRect fullWindow);

// Fills the viewport with the background colour.
void ClearMapView(const MapView* view);
// Sets the clip rectangle to the viewport; UnclipView sets it back to the whole screen.
void ClipToView(const MapView* view);
void UnclipView();

// Everything but the background, clipped to the viewport: boundary lines (when their pen is
// visible), the network by node level when levels are loaded (else by road class), the overlays.
void DrawMapView(const MapView* view);
// Overlays 0..3, clipped to the viewport.
void DrawOverlays(const MapView* view);
// Overlay k alone, clipped to the viewport.
void DrawOverlayClipped(const MapView* view, int k);

// Flags of MarkNodeDot: each moves the dot 4 pixels.
constexpr uint8_t DOT_UP = 1;
constexpr uint8_t DOT_RIGHT = 2;
constexpr uint8_t DOT_DOWN = 4;
constexpr uint8_t DOT_LEFT = 8;
// A dot at the node's screen position in view, moved by the flags.
void MarkNodeDot(const MapView* view, uint16_t node, uint8_t flags);

}  // namespace tarvik
