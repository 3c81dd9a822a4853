// A stop for the tests' own stop tables: name, road, and the leg's time (minutes) and distance
// (tenths of the unit), the rest of the record zero.
#pragma once

#include <cstdint>
#include <cstring>

#include "itinerary/stop_table.h"

namespace tarvik::test {

inline void AddStop(StopTable& table, const char* name, const char* road, uint16_t time, uint16_t distance) {
  StopRecord& stop = table.stops[table.stopCount++];
  std::memset(&stop, 0, sizeof stop);
  std::strcpy(stop.name, name);
  std::strcpy(stop.road, road);
  stop.time = time;
  stop.distance = distance;
}

}  // namespace tarvik::test
