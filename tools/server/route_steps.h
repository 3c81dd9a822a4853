// The turn-by-turn steps of a leg: where the road's name or mode changes, or the road itself turns
// hard at a junction, a new step begins with a maneuver (type and modifier from the bearings before
// and after it). A leg begins with "depart" and ends with "arrive".
#pragma once

#include <string>
#include <vector>

#include "tools/server/route_path.h"

namespace tarvik::server {

struct RouteStep {
  std::string type;      // depart, turn, new name, continue, fork, notification, arrive
  std::string modifier;  // straight, slight right, right, sharp right, uturn, ... ("" for none)
  LonLat location;
  int bearingBefore = 0;
  int bearingAfter = 0;
  std::vector<int> bearings;  // the roads at the maneuver, ascending
  int in = -1;                // index in bearings of the road arrived by (-1: none)
  int out = -1;               // index in bearings of the road taken (-1: none)
  std::string name;
  std::string ref;
  bool ferry = false;
  double distance = 0;
  double duration = 0;
  std::vector<LonLat> geometry;
};

// The modifier of a turn from bearing `before` to bearing `after` (degrees).
std::string TurnModifier(int before, int after);

std::vector<RouteStep> BuildSteps(const PathLeg& leg);

// "E80, D750": the names of the leg's two longest roads, in the order driven.
std::string LegSummary(const PathLeg& leg);

}  // namespace tarvik::server
