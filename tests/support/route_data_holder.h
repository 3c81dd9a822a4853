// The route data a test (or a fuzz run) works on: made fresh for a data directory and
// bound for the screens, replacing (and releasing, without writing anything back) the one made
// before. Tests that need two networks or two searches construct their own RouteWorkspace instead.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dataset/route_workspace.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace test_support {
struct RouteDataHolder {
  std::unique_ptr<RouteDataBinding> binding;
  std::unique_ptr<RouteWorkspace> data;
};
// Never destroyed: what it holds may still refer to files and tables when the process ends.
inline RouteDataHolder& Holder() {
  static RouteDataHolder* holder = new RouteDataHolder;
  return *holder;
}
}  // namespace test_support

// Drops the current route data (nothing is written back) and unbinds it.
inline void DropRouteData() {
  test_support::RouteDataHolder& h = test_support::Holder();
  h.binding.reset();
  if (h.data) h.data->network.paramsWriteBack = false;
  h.data.reset();
}

// Fresh route data of a data directory, bound; the one before is dropped first.
inline RouteWorkspace& FreshRouteData(const std::string& directory = ".") {
  DropRouteData();
  test_support::RouteDataHolder& h = test_support::Holder();
  h.data = std::make_unique<RouteWorkspace>(directory);
  h.binding = std::make_unique<RouteDataBinding>(*h.data);
  return *h.data;
}

// Every test program starts with route data bound, as the program does for its whole run.
inline const bool routeDataBoundAtStart = (FreshRouteData(), true);
