// The route listing on the result screen: the brand-station list of a route for the maps, the
// listing of the planner's routes in the unit of the start-up options, and the F7 and F8 commands
// that print it or write it to a file (the listing itself is itinerary/route_listing).
#pragma once

#include <cstdint>

#include "itinerary/number_format.h"
#include "itinerary/route_listing.h"
#include "presentation/stop_table.h"

namespace tarvik {

// The printer sink sends the formatted bytes to printer 0, a carriage return before every line feed.
ListingSink PrinterSink();

// The unit the start-up options select: kilometres exactly when distanceFactor is 1.0.
DistanceUnit ShownDistanceUnit();

// Fills the slot's logo list from the stop table unless it is built already (a slot's list is made
// once, from the first description made for it); network gives the dots' placement. No memory:
// the slot stays without logos.
void BuildLogoList(const RoadNetwork& network, const StopTable& table, RouteSlot* slot);
// Frees a slot's logo entries and marks the list as not built.
void ReleaseLogoList(RouteSlot* slot);

// Writes the listing of route k of result, whose stops are in table (stopCount of them), in the
// start-up options' unit; the summary lists the result's routes. Returns 0.
int WriteRouteListing(const ListingSink& sink, const RouteResult* result, int k, const StopTable& table,
                      uint16_t stopCount);

// True when printer 0 is ready: its status masked with 0xB8 equals 0x90.
bool PrinterReady();

// F7: the listing to printer 0, or MSG_NO_PRINTER when the printer is not ready.
void PrintRoute(const RouteResult* result, int k);

// F8: asks for the file name on the status line and writes the listing to that file.
void SaveRoute(const RouteResult* result, int k);

// The file-name input on the status line; returns the key that ended it (13 Enter, 27 Esc).
int EditFileName(char* buffer);

// Whether a typed character may be part of a file name: printable ASCII other than the space and
// / , & * ? | " < >.
bool FileNameCharAccepted(int key);

}  // namespace tarvik
