// The result screen: after the main loop has a route between the two typed places, this screen
// shows it on both maps and as a stop list in the left panel, and takes commands until the user
// leaves it: F3 the other description length, F4 the next alternative route, F5 legs or totals
// from the start, F7 print, F8 write to a file, and the arrow and page keys for the marked stop.
// It keeps up to three routes: the main route and at most two alternatives.
#pragma once

#include <cstdint>

#include "dataset/route_workspace.h"
#include "network/road_network.h"
#include "itinerary/alternative_acceptance.h"
#include "presentation/stop_table.h"

namespace tarvik {

// Shows the route that data's search has just found (the screen owns links from now on and frees it
// before returning) and runs the command loop; the alternatives come from data's session, which is
// cleared before returning. Returns 0 when left with Enter or Esc, KEY_END when left with End,
// otherwise the printable character that left it (the first key of the next start-place entry).
int ShowRouteResult(RouteWorkspace& data, NodeIndex start, NodeIndex destination, LinkIndex* links);

// Builds the stop table of slot k (the long description when longDescription is set), fits its
// texts, builds the slot's logo list, and draws the first page into the panel.
void DescribeRoute(const RouteData& data, RouteResult* result, int k, bool longDescription);

// F4: the slot shown after slot k (finding the next alternative when it is not known yet).
int NextAlternative(RouteWorkspace& data, RouteResult* result, int k, int lengthToggles);

// Fills slot n with the next alternative of the search alternatives runs on, when one is found and
// accepted; otherwise the slot stays empty.
void FindAlternative(AlternativeRoutes& alternatives, RouteResult* result, int n);

// The status line of the result screen for the description length and the table's state.
void ShowResultStatus(int lengthToggles);

}  // namespace tarvik
