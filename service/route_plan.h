// Planning: the main route through its via points as consecutive legs (each leg the planner's own
// search and read-off), or the main route and the alternatives that F4 would find, and the stops
// of each route as the planner's stop table has them. Planning reads the shared route data and
// works in the caller's session (its search and alternatives), so threads plan at once over one
// RouteData, each with its own session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "itinerary/number_format.h"
#include "network/road_network.h"
#include "network/road_snap.h"

namespace tarvik {

struct PlannedLeg {
  NodeIndex from = NONODE;
  NodeIndex to = NONODE;
  std::vector<LinkIndex> links;
  uint32_t minutes = 0;   // driving minutes, as the search's totals give them
  uint32_t distance = 0;  // 0.1 km
  // A leg from or to a point on a road: the piece of road from its start point to `from` (head)
  // and from `to` to its end point (tail); a leg along one road alone is its head. Their share of
  // length and time is in the route's totals, not in the leg's.
  std::optional<LinkPiece> head, tail;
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
  bool via = false;            // a via point of the request
  // A point on a road between its nodes (the start or the end of a route along one road): node is
  // NONODE and the stop lies here.
  std::optional<GeoPosition> point;
};

struct PlannedRoute {
  std::vector<PlannedLeg> legs;
  std::vector<PlannedStop> stops;
  uint32_t minutes = 0;   // sum of the legs and of their pieces of road
  uint32_t distance = 0;  // 0.1 km, sum of the legs and of their pieces of road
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

// What the stops of a plan hold: minor places with longDescription; with roadsOnly the stop names
// are road designations, as /R shows.
struct PlanOptions {
  bool alternatives = false;
  bool longDescription = false;
  bool roadsOnly = false;
};

// The route through places[0] -> places[1] -> ... -> places.back(). With alternatives (two places
// only) the routes that F4 would add, accepted by the same test. The session's search prices and
// filters as it is set (route type, excluded classes).
PlanAnswer PlanRoute(const RouteData& data, RouteSession& session, const std::vector<NodeIndex>& places,
                     PlanOptions options);

// A leg alone: the search from `from` to `to`, its links and totals. False when unreachable.
bool SearchLeg(const RouteData& data, RouteSession& session, NodeIndex from, NodeIndex to, PlannedLeg* leg,
               bool* noMemory);

// The listing F8 writes for the routes of a plan: the exact bytes of the file (ISO 8859-1, CRLF, a
// form feed at the end of each route). The main route's listing ends with the summary of all.
std::string DosListing(const PlanAnswer& plan, DistanceUnit unit);

}  // namespace tarvik
