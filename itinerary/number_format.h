// The number formats of the listing, the panel and every output: times in hours and minutes,
// distances in kilometres or miles. The unit is an argument; nothing here reads a program setting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

// The distance divisor that selects miles (the 32-bit float nearest to 1.60934).
constexpr float MILES_FACTOR = 1.60934f;

enum class DistanceUnit { Kilometres, Miles };

// 1.0 for kilometres, MILES_FACTOR for miles.
inline float DistanceDivisor(DistanceUnit unit) { return unit == DistanceUnit::Miles ? MILES_FACTOR : 1.0f; }

// A time of t tenths of a minute is shown as hours and minutes of the nearest whole minute,
// (t + 5) / 10. A distance of d tenths of a kilometre is shown in tenths of the unit rounded to the
// nearest: the whole part of (d + f / 2) / f in single precision, f the unit's divisor.
struct ShownTime {
  uint16_t hours;
  uint16_t minutes;
};
struct ShownDistance {
  uint16_t whole;
  uint16_t tenth;
};
ShownTime ShowTime(uint16_t tenthsOfMinute);
ShownDistance ShowDistance(uint16_t tenthsOfKm, DistanceUnit unit);
// "%hu:%02hu" and "%hu.%hu" of the above, into out (at least 16 bytes).
void FormatTime(char* out, size_t size, uint16_t tenthsOfMinute);
void FormatDistance(char* out, size_t size, uint16_t tenthsOfKm, DistanceUnit unit);
// The unit word of the listing: "kilometer" or "miles".
const char* DistanceUnitWord(DistanceUnit unit);

}  // namespace tarvik
