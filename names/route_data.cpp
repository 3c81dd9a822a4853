/*
 * Keeps one program-wide pointer to the bound route data; each binding saves the pointer it
 * replaces and restores it, so bindings must end in reverse order.
 */
#include "names/route_data.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik {

namespace {
RouteData* bound = nullptr;
}

RouteDataBinding::RouteDataBinding(RouteData& data) : previous_(bound) { bound = &data; }
RouteDataBinding::~RouteDataBinding() { bound = previous_; }

RouteData& BoundRouteData() {
  if (!bound) {
    std::fputs("tarvik: no route data bound\n", stderr);
    std::abort();
  }
  return *bound;
}

bool HasBoundRouteData() { return bound != nullptr; }

}  // namespace tarvik
