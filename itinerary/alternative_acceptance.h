// When an alternative route is worth showing: the test that F4 applies, kept apart from the result
// screen so that the route service applies the same one without the screen.
#pragma once

#include <cstdint>

namespace tarvik {

// The routes one query shows at most: the main route and two alternatives.
constexpr int ROUTES_PER_QUERY = 3;

// The percentage added to the links of the routes already found when looking for another.
constexpr uint16_t ALTERNATIVE_PENALTY = 11;

// The acceptance test of an alternative of `distance` of which `sharedDistance` lies on earlier
// routes, in unsigned 16-bit arithmetic: more than 5 km and more than a tenth of its length must
// be new (below 5 km only the second test counts, as the first difference wraps).
inline bool AlternativeAccepted(uint16_t distance, uint16_t sharedDistance) {
  uint16_t newBeyond5km = static_cast<uint16_t>(distance - 50);
  uint16_t newBeyondTenth = static_cast<uint16_t>(distance - distance / 10);
  return newBeyond5km > sharedDistance && newBeyondTenth > sharedDistance;
}

}  // namespace tarvik
