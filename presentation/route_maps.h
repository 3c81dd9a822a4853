// The routes of one result on the two maps of the screen layout: the main map, zoomed onto the
// routes shown and redrawn with the roads around them, and the overview map, which keeps its
// saved picture of the whole country with the routes and a frame around the main map's area.
//
// Route k is drawn in overlay k of both views. Its node list is made once and set into both: the
// overview map's overlay owns it (ReleaseRouteOverlays frees it), the main map's only borrows it.
#pragma once

#include <cstdint>

#include "map/map_transform.h"
#include "network/road_network.h"

namespace tarvik {

struct MapView;
struct Icon;
struct LogoList;
struct RouteResult;

// The node list of a route over network: the start node, then the target of each link, ended by
// NONODE, with room for nodeCount + 2 entries (TableAlloc). Null with MSG_NO_MEMORY on the status
// line when the memory cannot be had; *nodeCount (links + 1) is set in either case.
uint16_t* RouteNodeList(const RoadNetwork& network, NodeIndex startNode, const LinkIndex* links, uint16_t* nodeCount);

// The smallest rectangle holding every node of overlay k of view; the whole network when the
// overlay holds no node.
WorldRect RouteBounds(const MapView* view, int k);

// Fits the view's window to its routes: overlay 0 and every visible alternative with a node list,
// plus 20 %, widened to the screen's aspect.
void FitViewToRoutes(MapView* view);

// The icon with its upper left corner 3 pixels left of and 4 above the node's screen position.
// NONODE marks nothing.
void MarkPlace(const MapView* view, NodeIndex node, const Icon& icon);

// The dots of a route's brand stations, clipped to the view; nothing for a null list.
void MarkStops(const MapView* view, const LogoList* stops);

// The raised frame on the overview around the main map's window: at least about 25 pixels wide
// and high, never outside the overview's viewport.
void FrameMainArea(const MapView* overview, WorldRect window);
// The frame's rectangle as FrameMainArea draws it (left, top, right, bottom).
ScreenRect MainAreaFrame(const MapView* overview, WorldRect window);

// The main map for the routes now set (not cleared first), with the place markers, and the frame
// on the overview.
void RedrawMainMap(const RouteResult* result);

// Shows route k of result (its links are of network, the one the views draw) as the first route of
// a new result, in overlay 0 of both views, fitting and drawing the main map. 0, or -1 when no
// memory was left for the node list.
int ShowRoute(const RoadNetwork& network, const RouteResult* result, int k);

// Adds route k (k >= 1) in overlay k of both views; refits and redraws only when the route leaves
// the main map's window. 0, or -1.
int ShowAlternative(const RoadNetwork& network, const RouteResult* result, int k);

// Draws route k again on top of both maps, with the place markers and its stations on the main map.
int HighlightRoute(const RouteResult* result, int k);

// Frees the node lists of every overlay and empties the main map's overlays.
void ReleaseRouteOverlays();

// Puts the saved overview picture back (or redraws the overview with its boundaries without one).
void RestoreOverview();

}  // namespace tarvik
