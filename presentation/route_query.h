// A route query as the planner and the route tool make it: the search on the route data, and the
// report of why there is no route, naming the destination.
#pragma once

#include "dataset/route_workspace.h"

namespace tarvik {

// Reports why an outcome holds no route, naming the destination (null: ""): unreachable
// (MSG_UNREACHABLE, Severity::Unreachable) or no memory (MSG_NO_MEMORY, Severity::NoMemory, with the bytes wanted).
// Found and NoQuery report nothing.
void ReportRouteFailure(const RouteOutcome& outcome, const char* destinationName);

// Computes the route from start to dest on data.search. Without one it reports the reason and
// returns null: unreachable (MSG_UNREACHABLE, Severity::Unreachable, with the destination's place name) or no
// memory (MSG_NO_MEMORY, Severity::NoMemory, with the bytes that could not be had). NONODE or start == dest
// give null without a report. The route is the caller's, to be freed with FreeRoute.
RouteLinks ComputeReportedRoute(RouteWorkspace& data, NodeIndex start, NodeIndex dest);

}  // namespace tarvik
