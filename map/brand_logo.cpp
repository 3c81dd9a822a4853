#include "map/brand_logo.h"

#include <cstring>

#include "platform/graphics.h"

namespace tarvik {

namespace {

inline int16_t W16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The brand logo: a ring of two halves around a road running into the distance, with its centre
// line. Drawn in one colour, so the parts are kept apart by gaps.
const uint16_t LOGO_POINTS[] = {
    458, 978, 359, 959, 265, 919, 182, 860, 114, 785, 62,  697, 31,  601, 20,  500, 31,  399, 62,  303, 114, 215,
    182, 140, 265, 81,  359, 41,  458, 22,  467, 121, 388, 137, 314, 169, 249, 215, 194, 274, 154, 344, 129, 420,
    120, 500, 129, 580, 154, 656, 194, 726, 249, 785, 314, 831, 388, 863, 467, 879, 542, 22,  641, 41,  735, 81,
    818, 140, 886, 215, 938, 303, 969, 399, 980, 500, 969, 601, 938, 697, 886, 785, 818, 860, 735, 919, 641, 959,
    542, 978, 533, 879, 612, 863, 686, 831, 751, 785, 806, 726, 846, 656, 871, 580, 880, 500, 871, 420, 846, 344,
    806, 274, 751, 215, 686, 169, 612, 137, 533, 121, 290, 200, 390, 200, 488, 800, 470, 800, 610, 200, 710, 200,
    530, 800, 512, 800, 470, 230, 530, 230, 518, 420, 482, 420, 487, 500, 513, 500, 506, 640, 494, 640,
};
const int16_t LOGO_POLYGONS[] = {
    29, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    27, 28, 29, 59, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
    54, 55, 56, 57, 58, 59, 63, 60, 61, 62, 63, 67, 64, 65, 66, 67, 71, 68, 69, 70, 71, 75, 72, 73, 74, 75, -1,
};

}  // namespace

const VectorDrawing BRAND_LOGO = {LOGO_POINTS,
                                  static_cast<uint16_t>(sizeof(LOGO_POINTS) / sizeof(LOGO_POINTS[0]) / 2),
                                  {0, 0, 1000, 1000},
                                  LOGO_POLYGONS,
                                  static_cast<uint32_t>(sizeof(LOGO_POLYGONS) / sizeof(LOGO_POLYGONS[0]))};

MapTransform VectorDrawingTransform(const VectorDrawing& d, ScreenRect R) {
  MapTransform t{};
  SetViewport(&t, R);
  SetDirections(&t, 1, -1);
  WorldRect bounds = {d.bounds[0], d.bounds[1], d.bounds[2], d.bounds[3]};
  VideoConfig cfg = GetVideoConfig();
  if (cfg.xPixels > 0 && cfg.yPixels > 0) bounds = FitWindowToAspect(R, bounds, 4.0 / cfg.xPixels, 3.0 / cfg.yPixels);
  SetWindow(&t, bounds);
  return t;
}

int DrawVectorDrawing(const VectorDrawing& d, const uint8_t* colours, int colourCount, int16_t fill, ScreenRect R,
                      int16_t firstPolygon, int16_t lastPolygon) {
  const MapTransform transform = VectorDrawingTransform(d, R);
  const MapTransform* t = &transform;

  GfxPoint points[VECTOR_POINT_BUFFER];
  uint32_t w = 0;
  for (int polygon = 0;; ++polygon) {
    if (w >= d.polygonWords) return 0;  // the list has no terminator
    int16_t closing = d.polygons[w++];
    if (closing < 0) break;
    int n = 0;
    while (n < VECTOR_POINT_BUFFER) {
      if (w >= d.polygonWords) return 0;
      int16_t index = d.polygons[w++];
      if (index < 0 || index >= d.pointCount) return 0;
      points[n].x = WorldToScreenX(t, d.points[2 * index]);
      points[n].y = WorldToScreenY(t, d.points[2 * index + 1]);
      ++n;
      if (index == closing) break;
    }
    if (n == VECTOR_POINT_BUFFER) return 0;
    if (polygon >= firstPolygon && polygon <= lastPolygon && polygon < colourCount) {
      SetColor(colours[polygon]);
      DrawPolygon(fill ? GFX_FILL : GFX_OUTLINE, points, static_cast<int16_t>(n));
    }
  }
  return 1;
}

int DrawVectorLogo(const uint8_t* colours, int16_t fill, ScreenRect R, int16_t firstPolygon, int16_t lastPolygon) {
  return DrawVectorDrawing(BRAND_LOGO, colours, BRAND_LOGO_COLOURS, fill, R, firstPolygon, lastPolygon);
}

ScreenRect BrandLogoRect(ScreenRect R) { return ScreenRect{R.x1, W16(R.y1 - 25), R.x2, R.y2}; }

void DrawBrandLogo(ScreenRect R) {
  uint8_t colours[BRAND_LOGO_COLOURS];
  std::memset(colours, 12, sizeof colours);
  DrawVectorLogo(colours, 1, BrandLogoRect(R), 0, 10);
}

}  // namespace tarvik
