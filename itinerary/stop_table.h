// The stop table: the route description. A route comes out of the search as a list of links; the
// user is shown a list of stops (the start, the places passed, the points where the road changes,
// the destination), each with the road taken from there and the time and distance to the next stop.
// This module turns a route into that list, the StopTable, and converts the table between per-stop
// legs and totals from the start.
//
// Units: time in tenths of a minute, distance in tenths of a kilometre (both u16).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dataset/route_data.h"
#include "network/road_network.h"

namespace tarvik {

constexpr uint16_t MAX_STOPS = 149;
constexpr size_t STOP_TEXT_SIZE = 31;  // 30 bytes and the terminator
constexpr size_t STOP_TEXT_MAX = STOP_TEXT_SIZE - 1;

// Place names of the brand's stations begin with these five bytes; the panel skips one more.
constexpr char BRAND_PREFIX[] = "Orvel";
constexpr size_t BRAND_PREFIX_LENGTH = 5;
constexpr size_t BRAND_SKIP = 6;

struct StopRecord {
  NodeIndex node;
  NodeIndex nextNode;         // the node after the stop along the route; the last stop's own node
  uint16_t nameLength;        // leading bytes of name the panel shows
  char name[STOP_TEXT_SIZE];  // place name (or, with roadChangesOnly, road designation)
  uint8_t logo;               // bit 0: a station of the brand
  uint16_t roadLength;        // leading bytes of road the panel shows
  char road[STOP_TEXT_SIZE];  // road taken from here; empty for the last stop and with roadChangesOnly
  uint16_t time;              // 0.1 min to the next stop, or from the start while cumulative
  uint16_t distance;          // 0.1 km, likewise
};

struct StopTable {
  StopRecord stops[MAX_STOPS];
  uint16_t stopCount;
  uint16_t cumulative;  // 0: legs, 1: totals from the start
};

// What a description holds: the short one names the major places passed and the road changes, the
// long one the minor places ("+" names) too; with roadChangesOnly the stops are the road changes
// alone, each named by its road designation.
struct StopOptions {
  bool includeMinorPlaces = false;
  bool roadChangesOnly = false;
};

// Copies the first token of text (delimiters skipped before it, as strtok does) into out, at most
// STOP_TEXT_MAX bytes and terminated. Returns false (out empty) when text is null or has no token.
bool FirstToken(const char* text, const char* delimiters, char out[STOP_TEXT_SIZE]);

// The designation of a road name: its first token with ";", "(" and "," as delimiters.
bool RoadDesignation(const char* roadName, char out[STOP_TEXT_SIZE]);

// Fills table from the route s -> d over data's network and names, given by its NOROAD-ended
// links. cumulative is left as it was. Returns the stop count. The names are read through a
// NameLookup, so threads sharing one RouteData may build tables at once. A route that ends before
// d breaks an invariant: the assertion "r != NOROAD" of the stop table.
uint16_t BuildStops(const RouteData& data, StopTable& table, NodeIndex s, NodeIndex d, const LinkIndex* links,
                    StopOptions options);

// The placement code of a dot for a stop at a whose route goes on to b, as the maps show the world
// (north up): 1 when the route leaves to the left, 4 to the right, 8 downwards, 2 upwards (also
// when a = b). It depends on the two nodes only, not on the window the main map shows.
uint8_t StopDirection(const RoadNetwork& network, NodeIndex a, NodeIndex b);

// Switches table between legs and totals from the start (16-bit sums and differences).
void ToggleCumulative(StopTable& table);

// Where a brand station's shown name starts within name: after the prefix and one more byte, but
// never past the name's end.
size_t BrandTextOffset(const char* name);

}  // namespace tarvik
