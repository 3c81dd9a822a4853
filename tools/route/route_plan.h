// The routes the tool answers with: the main route through its via points as consecutive legs
// (each leg the program's own search and read-off), or the main route and the alternatives that
// F4 would find, and the stops of each route as the program's stop table has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "names/route_data.h"
#include "network/road_network.h"

using namespace tarvik;

namespace tarvik::route_tool {

struct PlannedLeg {
  NodeIndex from = NONODE;
  NodeIndex to = NONODE;
  std::vector<LinkIndex> links;
  uint32_t minutes = 0;   // driving minutes, as the search's totals give them
  uint32_t distance = 0;  // 0.1 km
};

// A stop of a route: the stop table's record, with the leg it lies on.
struct PlannedStop {
  NodeIndex node = NONODE;
  std::string name;            // the stop table's text (ISO 8859-1, cut at "~", "+" or "*")
  std::string road;            // designation of the road taken from here; empty at the last stop
  uint16_t time = 0;           // 0.1 min to the next stop
  uint16_t distance = 0;       // 0.1 km to the next stop
  uint32_t totalTime = 0;      // 0.1 min from the start to this stop
  uint32_t totalDistance = 0;  // 0.1 km from the start to this stop
  size_t leg = 0;              // index of the leg that leaves this stop (the last leg for the last stop)
  bool via = false;            // a via point given on the command line
};

struct PlannedRoute {
  std::vector<PlannedLeg> legs;
  std::vector<PlannedStop> stops;
  uint32_t minutes = 0;   // sum of the legs
  uint32_t distance = 0;  // 0.1 km, sum of the legs
  // All links of the route in order, and its nodes from the start to the destination.
  std::vector<LinkIndex> Links() const;
  std::vector<NodeIndex> Nodes(const RoadNetwork& network) const;
};

enum class PlanStatus {
  Found,
  Unreachable,  // a leg has no route (the message names its destination)
  NoMemory,
  TooManyStops,  // the route has more stops than the listing's table holds
};

struct PlanAnswer {
  PlanStatus status = PlanStatus::Found;
  std::vector<PlannedRoute> routes;  // main route first, then the alternatives
  std::string message;               // why there is no route (without the program's prefix)
};

// The route through places[0] -> places[1] -> ... -> places.back(). With alternatives (two places
// only) the routes that F4 would add, accepted by the same test. Stops are built with minor places
// when longDescription is set; with roadsOnly the stop names are road designations, as /R shows.
// The stops come from the stop table of the route data bound for the presentation (RouteDataBinding).
PlanAnswer PlanRoute(RouteData& data, const std::vector<NodeIndex>& places, bool alternatives, bool longDescription);

// A leg alone: the search from `from` to `to`, its links and totals. False when unreachable.
bool SearchLeg(RouteData& data, NodeIndex from, NodeIndex to, PlannedLeg* leg, bool* noMemory);

// The listing F8 writes for route k of a plan: the exact bytes of the file (ISO 8859-1, CRLF, a
// form feed at the end of each route). The main route's listing ends with the summary of all.
std::string DosListing(const PlanAnswer& plan, NodeIndex start, NodeIndex destination);

}  // namespace tarvik::route_tool
