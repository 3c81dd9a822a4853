// The query state of one thread over one RouteData: a route search (labels, queue, kept tree) and
// the series of alternatives on it. A session made over const route data never writes to it, so
// each thread that plans over shared route data owns a session of its own; the planner, which
// changes its routing parameters, makes its session over its own writable route data.
#pragma once

#include "dataset/route_data.h"
#include "network/alternatives.h"
#include "network/route_search.h"

namespace tarvik {

struct RouteSession {
  explicit RouteSession(const RouteData& data) : search(data.network), alternatives(search) {}
  explicit RouteSession(RouteData& data) : search(data.network), alternatives(search) {}
  RouteSession(const RouteSession&) = delete;
  RouteSession& operator=(const RouteSession&) = delete;

  RouteSearch search;
  AlternativeRoutes alternatives;
};

}  // namespace tarvik
