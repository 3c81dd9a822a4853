// The planner's route data together with its own query state: the route data of its data
// directory and a session over it that may change its routing parameters. The planner owns one for
// its whole run and passes it, or the part that is read, to what uses it.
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

}  // namespace tarvik
