#include "itinerary/number_format.h"

#include <cstdio>

#include "itinerary/listing_words.h"

namespace tarvik {

ShownTime ShowTime(uint16_t tenthsOfMinute) {
  // The rounding sum is taken in 32 bits: in 16 bits the last few values would wrap to 0:00.
  uint32_t m = (static_cast<uint32_t>(tenthsOfMinute) + 5) / 10;
  return ShownTime{static_cast<uint16_t>(m / 60), static_cast<uint16_t>(m % 60)};
}

ShownDistance ShowDistance(uint16_t tenthsOfKm, DistanceUnit unit) {
  float f = DistanceDivisor(unit);
  float shown = (static_cast<float>(tenthsOfKm) + f / 2.0f) / f;
  uint32_t whole = 0;
  if (shown > 0.0f) whole = shown >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(shown);
  uint16_t d = static_cast<uint16_t>(whole);
  return ShownDistance{static_cast<uint16_t>(d / 10), static_cast<uint16_t>(d % 10)};
}

void FormatTime(char* out, size_t size, uint16_t tenthsOfMinute) {
  ShownTime t = ShowTime(tenthsOfMinute);
  std::snprintf(out, size, "%hu:%02hu", t.hours, t.minutes);
}

void FormatDistance(char* out, size_t size, uint16_t tenthsOfKm, DistanceUnit unit) {
  ShownDistance d = ShowDistance(tenthsOfKm, unit);
  std::snprintf(out, size, "%hu.%hu", d.whole, d.tenth);
}

const char* DistanceUnitWord(DistanceUnit unit) {
  return unit == DistanceUnit::Kilometres ? LISTING_KILOMETER : LISTING_MILES;
}

}  // namespace tarvik
