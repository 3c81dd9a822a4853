// Points, rectangles and segments on the screen (signed 16-bit pixels) and in the world grid
// (signed 32-bit), shared by the screen layout, the map transform and everything drawn on a map.
#pragma once

#include <cstdint>

namespace tarvik {

struct ScreenPoint {
  int16_t x, y;
};

// Both corners inclusive. The user interface writes its rectangles as (left, lower edge, right,
// upper edge); the transform keeps its viewport normalised (x1 <= x2, y1 <= y2).
struct ScreenRect {
  int16_t x1, y1, x2, y2;
};

struct WorldPoint {
  int32_t x, y;
};

// Both edges inclusive.
struct WorldRect {
  int32_t x1, y1, x2, y2;
};

// A line from (x1, y1) to (x2, y2); the same layout as WorldRect, but never normalised.
struct WorldSegment {
  int32_t x1, y1, x2, y2;
};

// The two mapped ends of a segment, the first end first.
struct ScreenSegment {
  ScreenPoint a, b;
};

}  // namespace tarvik
