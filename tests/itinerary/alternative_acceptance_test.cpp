// The rule by which an alternative is shown (F4 and the route service): more than 5 km and more
// than a tenth of it on roads the routes before it did not use, in 16-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "itinerary/alternative_acceptance.h"

using namespace tarvik;

namespace {

struct AcceptanceCase {
  uint16_t distance;
  uint16_t shared;
  bool accepted;
};

TEST(AlternativeAccepted, NeedsMoreThanFiveKmAndATenthOnNewRoads) {
  const AcceptanceCase cases[] = {
      {905, 800, true},  {1000, 900, false},  // exactly a tenth new
      {1000, 899, true}, {600, 550, false},   // exactly 5 km new
      {600, 545, false},                      // more than 5 km, less than a tenth
      {600, 539, true},  {40, 30, true},      // below 5 km the first difference wraps: only the tenth counts
      {40, 36, false},   {0, 0, false},      {65535, 0, true},
  };
  for (const AcceptanceCase& c : cases) {
    EXPECT_EQ(AlternativeAccepted(c.distance, c.shared), c.accepted) << c.distance << " with " << c.shared << " shared";
  }
}

}  // namespace
