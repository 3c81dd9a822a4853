// The nearest point of a straight segment to a point in the plane, as road snapping and line
// simplification measure it.
#pragma once

#include <algorithm>
#include <cmath>

namespace tarvik {

struct SegmentFoot {
  double t = 0;         // where the nearest point lies along the segment (0 at its start, 1 at its end)
  double distance = 0;  // from the point to it, in the plane's units
};

// The point q and the segment's end d, both relative to the segment's start. A segment of no
// length is its start.
inline SegmentFoot NearestOnSegment(double qx, double qy, double dx, double dy) {
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp((qx * dx + qy * dy) / len2, 0.0, 1.0) : 0.0;
  return SegmentFoot{t, std::hypot(qx - t * dx, qy - t * dy)};
}

// The square of NearestOnSegment's distance, from the same nearest point, without its square
// root: a quick comparison of many points, within a few units in the last place of the distance
// squared (the distance itself decides between points that close).
inline double SquaredDistanceToSegment(double qx, double qy, double dx, double dy) {
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp((qx * dx + qy * dy) / len2, 0.0, 1.0) : 0.0;
  const double ux = qx - t * dx, uy = qy - t * dy;
  return ux * ux + uy * uy;
}

}  // namespace tarvik
