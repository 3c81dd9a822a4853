// The planner's routes and what the result screen adds to their stop table: the route slots of one
// query (the main route and the alternatives, each with its brand stations for the maps) and the
// fitting of the stop texts to the panel's columns.
#pragma once

#include <cstdint>

#include "itinerary/alternative_acceptance.h"
#include "itinerary/stop_table.h"
#include "network/road_network.h"

namespace tarvik {

// A station of the brand among the stops, with where its dot goes beside the node (1 left, 2 up,
// 4 right, 8 down: see StopDirection).
struct LogoEntry {
  NodeIndex node;
  uint8_t placement;
};

struct LogoList {
  LogoEntry* entries;  // owned; null while not built
  uint16_t logoCount;  // 0 while not built
};

struct RouteSlot {
  LinkIndex* links;  // owned by the result; null while the slot is empty
  LogoList logos;
  uint16_t time;      // 0.1 min, whole route
  uint16_t distance;  // 0.1 km, whole route
};

constexpr int ROUTE_SLOT_COUNT = ROUTES_PER_QUERY;

struct RouteResult {
  NodeIndex start;
  NodeIndex destination;
  uint16_t slotLimit;                 // slots the result screen may use: 3, lowered when no more are found
  RouteSlot slots[ROUTE_SLOT_COUNT];  // 0 the main route, 1 and 2 the alternatives
};

// Sets nameLength, roadLength and the logo flag of count stops of table from first, from the current font
// and the panel's columns.
void FitStopTexts(StopTable& table, uint16_t first, uint16_t count);

}  // namespace tarvik
