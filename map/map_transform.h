// The map transform: the mapping between the world grid (road nodes, boundary lines) and pixels of a
// rectangular screen area, and the clipping of world-space segments against a world rectangle.
//
// Screen values are signed 16-bit and world values signed 32-bit. The mapping is pure integer
// arithmetic: the difference from the window edge is a 32-bit value, its product with the viewport
// extent keeps only its low 32 bits, the quotient truncates toward zero, and the low 16 bits of the
// quotient are added to the viewport edge in 16-bit arithmetic. Segments are clipped in world
// coordinates before they are mapped, so only visible pieces are ever turned into pixels.
//
// A MapTransform made by TransformCreate belongs to its creator (a map view owns its transform for
// its whole life); a plain MapTransform record may also be set up in place with SetViewport,
// SetDirections and SetWindow in that order.
#pragma once

#include <cstdint>

#include "screen/geometry.h"

namespace tarvik {

struct MapTransform {
  ScreenRect viewport;     // normalised
  int16_t viewportWidth;   // viewport.x2 - viewport.x1
  int16_t viewportHeight;  // viewport.y2 - viewport.y1
  WorldRect window;        // normalised
  int32_t windowWidth;     // window.x2 - window.x1
  int32_t windowHeight;    // window.y2 - window.y1
  int16_t xDirection;      // 1: world x grows with screen x; -1: mirrored
  int16_t yDirection;      // 1: world y grows with screen y; -1: mirrored (every map uses -1)
};

// Region code bits of a point against a rectangle.
constexpr int CLIP_ABOVE = 1;  // y > rect.y2
constexpr int CLIP_BELOW = 2;  // y < rect.y1
constexpr int CLIP_LEFT = 4;   // x < rect.x1
constexpr int CLIP_RIGHT = 8;  // x > rect.x2

// Swaps x1/x2 when x2 < x1 and y1/y2 when y2 < y1.
ScreenRect NormaliseScreenRect(ScreenRect r);
WorldRect NormaliseWorldRect(WorldRect r);

// Allocates a transform and sets viewport, window and directions in that order. Null, with no
// message, when there is no memory.
MapTransform* TransformCreate(ScreenRect viewport, WorldRect window, int16_t xDirection, int16_t yDirection);
void TransformDestroy(MapTransform* t);

// Normalise, store, recompute the extents; each returns the value stored before the call.
ScreenRect SetViewport(MapTransform* t, ScreenRect rect);
WorldRect SetWindow(MapTransform* t, WorldRect rect);
// Each direction must be 1 or -1; anything else is a programming error and stops the program
// with an assertion failure naming the expression and this module.
void SetDirections(MapTransform* t, int16_t xDirection, int16_t yDirection);

ScreenRect GetViewport(const MapTransform* t);
WorldRect GetWindow(const MapTransform* t);

// Scales the window about its centre; factor in thousandths (1000 = unchanged, 1200 = 20 % more).
void ScaleWindow(MapTransform* t, int32_t factor);

// World to screen. A zero window extent maps every value onto the edge that window.x1 (y1) maps
// onto instead of dividing by zero.
int16_t WorldToScreenX(const MapTransform* t, int32_t x);
int16_t WorldToScreenY(const MapTransform* t, int32_t y);
ScreenPoint WorldToScreen(const MapTransform* t, WorldPoint p);
ScreenSegment WorldSegmentToScreen(const MapTransform* t, WorldSegment s);

// Screen to world, the inverse mapping. A zero viewport extent maps onto the window edge that
// viewport.x1 (y1) maps onto.
WorldPoint ScreenToWorld(const MapTransform* t, ScreenPoint p);

// Widens the window in one direction, about its centre, to the physical proportions of the
// viewport; pixelWidth and pixelHeight are the physical size of one pixel (the map views take the
// screen as 4 units wide and 3 high: 4.0 / xPixels and 3.0 / yPixels).
WorldRect FitWindowToAspect(ScreenRect viewport, WorldRect window, double pixelWidth, double pixelHeight);

// Region code of (x, y) against rect; points on an edge are inside.
int ClipOutcode(WorldRect rect, int32_t x, int32_t y);

// Cohen-Sutherland: true if some part of the segment lies in rect, the segment then shortened in
// place to that part; false (segment unspecified) otherwise.
bool ClipSegment(WorldRect rect, WorldSegment* segment);

}  // namespace tarvik
