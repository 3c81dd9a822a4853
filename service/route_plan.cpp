#include "service/route_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <memory>

#include "itinerary/alternative_acceptance.h"
#include "itinerary/route_listing.h"
#include "itinerary/stop_table.h"
#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/route_search.h"
#include "platform/text_encoding.h"
#include "service/place_resolver.h"

namespace tarvik {

std::vector<LinkIndex> PlannedRoute::Links() const {
  std::vector<LinkIndex> all;
  for (const PlannedLeg& leg : legs) all.insert(all.end(), leg.links.begin(), leg.links.end());
  return all;
}

std::vector<NodeIndex> PlannedRoute::Nodes(const RoadNetwork& network) const {
  std::vector<NodeIndex> nodes;
  if (legs.empty()) return nodes;
  nodes.push_back(legs.front().from);
  for (const PlannedLeg& leg : legs)
    for (LinkIndex l : leg.links) nodes.push_back(network.LinkTarget(l));
  return nodes;
}

bool SearchLeg(const RouteData& data, RouteSession& session, NodeIndex from, NodeIndex to, PlannedLeg* leg,
               bool* noMemory) {
  RouteSearch& search = session.search;
  *noMemory = false;
  leg->from = from;
  leg->to = to;
  leg->links.clear();
  leg->minutes = 0;
  leg->distance = 0;
  if (from == to) return true;  // a leg from a place to itself has no links
  const SearchResult found = search.Search(from, to);
  if (found == SearchResult::NoMemory) {
    *noMemory = true;
    return false;
  }
  if (found != SearchResult::Found) return false;
  // The read-off: from the start along the links whose cost matches the labels, at most N steps.
  NodeIndex node = from;
  for (uint32_t steps = 0; node != to && steps < data.network.NodeCount(); ++steps) {
    const LinkIndex l = search.PredecessorLink(node);
    if (l == NOROAD) break;
    leg->links.push_back(l);
    node = data.network.LinkTarget(l);
  }
  if (node != to) {
    leg->links.clear();
    return false;  // labels that lead elsewhere (a damaged network): no route rather than a wrong one
  }
  uint16_t distance = 0;
  search.RouteTotals(from, &leg->minutes, &distance);
  leg->distance = distance;
  return true;
}

namespace {

// The stops of one leg from the stop table (the program's description).
std::vector<PlannedStop> LegStops(const RouteData& data, const PlannedLeg& leg, size_t index, StopOptions options) {
  std::vector<LinkIndex> links = leg.links;
  links.push_back(NOROAD);
  auto owned = std::make_unique<StopTable>();  // large for a thread's stack
  StopTable& table = *owned;
  std::memset(&table, 0, sizeof table);
  const uint16_t count = BuildStops(data, table, leg.from, leg.to, links.data(), options);
  std::vector<PlannedStop> stops;
  for (uint16_t i = 0; i < count; ++i) {
    const StopRecord& r = table.stops[i];
    PlannedStop s;
    s.node = r.node;
    s.name = r.name;
    s.road = r.road;
    s.time = r.time;
    s.distance = r.distance;
    s.leg = index;
    stops.push_back(std::move(s));
  }
  return stops;
}

// Joins the legs' stops: where one leg ends at a via point the next one starts there, so its first
// stop (with the road and figures of the next leg) takes the place of the previous leg's last.
void BuildRouteStops(const RouteData& data, PlannedRoute* route, StopOptions options) {
  route->stops.clear();
  for (size_t i = 0; i < route->legs.size(); ++i) {
    std::vector<PlannedStop> stops = LegStops(data, route->legs[i], i, options);
    if (i > 0 && !route->stops.empty()) {
      route->stops.pop_back();
      if (!stops.empty()) stops.front().via = true;
    }
    route->stops.insert(route->stops.end(), stops.begin(), stops.end());
  }
  uint32_t time = 0, distance = 0;
  for (PlannedStop& s : route->stops) {
    s.totalTime = time;
    s.totalDistance = distance;
    time += s.time;
    distance += s.distance;
  }
  if (!route->stops.empty()) {
    route->stops.back().leg = route->legs.empty() ? 0 : route->legs.size() - 1;
    // The start and the destination are the route's ends even where a leg to or from them is empty
    // (a via point given as the start or the destination again).
    route->stops.front().via = false;
    route->stops.back().via = false;
  }
}

std::string Unreachable(const RouteData& data, NodeIndex to) {
  std::string shown;
  {
    NameLookup names(data.names);
    const char* name = names.PlaceNameOfNode(to);
    shown = name ? Latin1ToUtf8(name) : "node " + std::to_string(to);
  }
  return "the location '" + EscapedForTerminal(shown) + "' can not be reached";
}

}  // namespace

PlanAnswer PlanRoute(const RouteData& data, RouteSession& session, const std::vector<NodeIndex>& places,
                     PlanOptions options) {
  PlanAnswer answer;
  PlannedRoute main;
  for (size_t i = 0; i + 1 < places.size(); ++i) {
    PlannedLeg leg;
    bool noMemory = false;
    if (!SearchLeg(data, session, places[i], places[i + 1], &leg, &noMemory)) {
      answer.status = noMemory ? PlanStatus::NoMemory : PlanStatus::Unreachable;
      answer.message =
          noMemory ? std::string("not enough memory for the route search") : Unreachable(data, places[i + 1]);
      return answer;
    }
    main.minutes += leg.minutes;
    main.distance += leg.distance;
    main.legs.push_back(std::move(leg));
  }
  // The alternatives follow the main route's search at once, as their calling order asks.
  std::vector<PlannedRoute> routes;
  routes.push_back(main);
  if (options.alternatives && places.size() == 2 && places[0] != places[1]) {
    AlternativeRoutes& alternatives = session.alternatives;
    alternatives.Clear();
    for (int n = 1; n < ROUTES_PER_QUERY; ++n) {
      uint16_t minutes = 0, distance = 0, sharedMinutes = 0, sharedDistance = 0;
      LinkIndex* found = alternatives.Next(places[0], places[1], ALTERNATIVE_PENALTY, &minutes, &distance,
                                           &sharedMinutes, &sharedDistance);
      if (found == nullptr || !AlternativeAccepted(distance, sharedDistance)) break;
      PlannedRoute alternative;
      PlannedLeg leg;
      leg.from = places[0];
      leg.to = places[1];
      for (LinkIndex link : RouteSpan(found)) leg.links.push_back(link);
      leg.minutes = minutes;
      leg.distance = distance;
      alternative.minutes = minutes;
      alternative.distance = distance;
      alternative.legs.push_back(std::move(leg));
      routes.push_back(std::move(alternative));
    }
    alternatives.Clear();
  }
  for (PlannedRoute& route : routes)
    BuildRouteStops(data, &route, StopOptions{options.longDescription, options.roadsOnly});
  answer.routes = std::move(routes);
  return answer;
}

std::string DosListing(const PlanAnswer& plan, DistanceUnit unit) {
  // The totals as the planner's route slots hold them (16 bits of tenths of a minute).
  std::vector<RouteTotals> totals;
  for (size_t k = 0; k < plan.routes.size() && k < static_cast<size_t>(ROUTES_PER_QUERY); ++k)
    totals.push_back(RouteTotals{static_cast<uint16_t>(plan.routes[k].minutes * 10),
                                 static_cast<uint16_t>(plan.routes[k].distance)});
  std::string listing;
  auto owned = std::make_unique<StopTable>();
  StopTable* table = owned.get();
  for (size_t k = 0; k < totals.size(); ++k) {
    const std::vector<PlannedStop>& stops = plan.routes[k].stops;
    std::memset(table, 0, sizeof *table);
    const size_t count = std::min<size_t>(stops.size(), MAX_STOPS);
    for (size_t i = 0; i < count; ++i) {
      StopRecord& r = table->stops[i];
      r.node = stops[i].node;
      std::snprintf(r.name, sizeof r.name, "%s", stops[i].name.c_str());
      std::snprintf(r.road, sizeof r.road, "%s", stops[i].road.c_str());
      r.time = stops[i].time;
      r.distance = stops[i].distance;
    }
    table->stopCount = static_cast<uint16_t>(count);
    WriteRouteListing(StringSink(&listing), static_cast<int>(k), *table, static_cast<uint16_t>(count), totals[k],
                      totals, unit);
  }
  return listing;
}

}  // namespace tarvik
