// The brand logo and the vector drawings it is made of: filled polygons mapped into a screen
// rectangle through a map transform, so the drawing keeps its proportions on every video mode.
#pragma once

#include <cstdint>

#include "map/map_transform.h"

namespace tarvik {

// A drawing of filled polygons: points as (x, y) pairs of unsigned 16-bit numbers, the drawing's
// bounds (x1, y1, x2, y2), and a polygon list of signed words: each polygon is the index of its
// closing point, then the indices of its points in order ending with that closing index again; the
// list ends with a negative word.
struct VectorDrawing {
  const uint16_t* points;  // 2 x pointCount
  uint16_t pointCount;
  uint16_t bounds[4];
  const int16_t* polygons;
  uint32_t polygonWords;  // length of the list including its terminator
};

// Polygons at most this many points long (one less, in fact: a polygon that fills the buffer stops
// the drawing).
constexpr int VECTOR_POINT_BUFFER = 500;

// The transform that maps drawing into R: R as the viewport, y up, the drawing's bounds widened to
// R's physical proportions on the current video mode.
MapTransform VectorDrawingTransform(const VectorDrawing& drawing, ScreenRect R);

// Draws polygons first..last of drawing into R (the layout's rectangle order), the drawing's
// bounds fitted to R's physical proportions, y up. Polygon n is drawn in colours[n] (colourCount
// entries), filled when fill is nonzero. Returns 1 when completely drawn, 0 when stopped by a
// polygon that fills the point buffer, by a point index outside the drawing or by a list that
// ends without its terminator.
int DrawVectorDrawing(const VectorDrawing& drawing, const uint8_t* colours, int colourCount, int16_t fill, ScreenRect R,
                      int16_t firstPolygon, int16_t lastPolygon);

// The brand logo: 6 polygons.
extern const VectorDrawing BRAND_LOGO;
constexpr int BRAND_LOGO_COLOURS = 10;
// DrawVectorDrawing of the brand logo; colours holds BRAND_LOGO_COLOURS entries.
int DrawVectorLogo(const uint8_t* colours, int16_t fill, ScreenRect R, int16_t firstPolygon, int16_t lastPolygon);
// Where DrawBrandLogo draws into R: R with its lower edge raised 25 pixels.
ScreenRect BrandLogoRect(ScreenRect R);
// The logo in light red (12), filled, into BrandLogoRect(R).
void DrawBrandLogo(ScreenRect R);

}  // namespace tarvik
