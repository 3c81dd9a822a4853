// The route data of one data directory: its road network, the network's name index, a route search
// over it and the series of alternatives on that search, constructed together in that order (each
// needs the one before) and released in the reverse order.
//
// The screens, the stop table and the result screen work on the route data that their caller has
// bound with RouteDataBinding: the program binds the route data it owns for its whole run, a tool or
// a test binds its own. Lower layers never use the binding; they take a network, a search or a
// name index as an argument.
#pragma once

#include <string>

#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/road_network.h"
#include "network/route_search.h"

namespace tarvik {

struct RouteData {
  // Route data whose files are read from `directory` (a program path), or without one from the
  // data directory setting (see RoadNetwork); nothing is loaded yet.
  RouteData() : names(network), search(network), alternatives(search) {}
  explicit RouteData(std::string directory)
      : network(std::move(directory)), names(network), search(network), alternatives(search) {}
  RouteData(const RouteData&) = delete;
  RouteData& operator=(const RouteData&) = delete;

  RoadNetwork network;
  NameIndex names;
  RouteSearch search;
  AlternativeRoutes alternatives;
};

// Binds route data for the screens while it lives; the binding made before it is restored when it
// goes (bindings nest, innermost first).
class RouteDataBinding {
 public:
  explicit RouteDataBinding(RouteData& data);
  RouteDataBinding(const RouteDataBinding&) = delete;
  RouteDataBinding& operator=(const RouteDataBinding&) = delete;
  ~RouteDataBinding();

 private:
  RouteData* previous_;
};

// The bound route data. Using it with nothing bound is a programming error: the program stops
// with a message on standard error.
RouteData& BoundRouteData();
inline RoadNetwork& BoundNetwork() { return BoundRouteData().network; }
inline NameIndex& BoundNames() { return BoundRouteData().names; }
inline RouteSearch& BoundSearch() { return BoundRouteData().search; }
inline AlternativeRoutes& BoundAlternatives() { return BoundRouteData().alternatives; }
// Whether route data is bound (for the few drawing routines that do nothing without a network).
bool HasBoundRouteData();

}  // namespace tarvik
