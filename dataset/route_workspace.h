// The planner's route data together with its own query state: the route data of its data
// directory and a session over it that may change its routing parameters.
//
// The screens, the stop table's callers and the result screen still reach the program's workspace
// through the binding below until each takes what it reads as an argument; the service and the
// itinerary never use it.
#pragma once

#include <string>

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/road_network.h"
#include "network/route_search.h"

namespace tarvik {

struct RouteWorkspace : RouteData {
  explicit RouteWorkspace(std::string directory)
      : RouteData(std::move(directory)), session(static_cast<RouteData&>(*this)) {}

  RouteSession session;
  RouteSearch& search = session.search;
  AlternativeRoutes& alternatives = session.alternatives;
};

// Binds a workspace for the screens while it lives; the binding made before it is restored when
// it goes (bindings nest, innermost first).
class RouteDataBinding {
 public:
  explicit RouteDataBinding(RouteWorkspace& data);
  RouteDataBinding(const RouteDataBinding&) = delete;
  RouteDataBinding& operator=(const RouteDataBinding&) = delete;
  ~RouteDataBinding();

 private:
  RouteWorkspace* previous_;
};

// The bound workspace. Using it with nothing bound is a programming error: the program stops with
// a message on standard error.
RouteWorkspace& BoundRouteData();
inline RoadNetwork& BoundNetwork() { return BoundRouteData().network; }
inline NameIndex& BoundNames() { return BoundRouteData().names; }
inline RouteSearch& BoundSearch() { return BoundRouteData().search; }
inline AlternativeRoutes& BoundAlternatives() { return BoundRouteData().alternatives; }
// Whether a workspace is bound (for the few drawing routines that do nothing without a network).
bool HasBoundRouteData();

}  // namespace tarvik
