// Comparison and printing of the rectangle types for test expectations.
#pragma once

#include <ostream>

#include "map/map_transform.h"

using namespace tarvik;

// In the types' namespace, where the expectations look them up.
namespace tarvik {

inline bool operator==(WorldRect a, WorldRect b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline bool operator==(ScreenRect a, ScreenRect b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline std::ostream& operator<<(std::ostream& o, WorldRect r) {
  return o << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}
inline std::ostream& operator<<(std::ostream& o, ScreenRect r) {
  return o << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}

}  // namespace tarvik
