#include "dataset/route_workspace.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik {

namespace {
RouteWorkspace* bound = nullptr;
}

RouteDataBinding::RouteDataBinding(RouteWorkspace& data) : previous_(bound) { bound = &data; }
RouteDataBinding::~RouteDataBinding() { bound = previous_; }

RouteWorkspace& BoundRouteData() {
  if (!bound) {
    std::fputs("tarvik: no route data bound\n", stderr);
    std::abort();
  }
  return *bound;
}

bool HasBoundRouteData() { return bound != nullptr; }

}  // namespace tarvik
