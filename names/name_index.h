// The name index: the place table "ndname.ra" with its index "ndind.ra" and the road table
// "rdname.ra" with "rdind.ra", opened by the network loader (parts NET_PLACE_INDEX and
// NET_ROAD_INDEX) through the hooks that InstallNameIndex registers.
//
// "ndind.ra" (little-endian): N u32 ordinals, one per node (0xFFFFFFFF: no name), then one u16
// node per table entry. "rdind.ra": one u32 ordinal per link (0xFFFFFFFF: no name).
//
// Display names returned here live in the table's display buffer until the next lookup on the
// same table; copy them or use them at once. Null means none.
#pragma once

#include <cstdint>

#include "names/name_table.h"
#include "network/road_network.h"

// Registers the four loaders and PlaceNameOfNode with the network loader. Call once at start.
void InstallNameIndex();

// The loaders (called by the network loader for bits 8 and 16): 0 on success (also when loaded
// already), -1 on failure, leaving nothing open. The unloaders close what was opened and clear the
// bit; they do nothing when the part is not loaded.
int LoadPlaceNames();
void UnloadPlaceNames();
int LoadRoadNames();
void UnloadRoadNames();

// Display name of a node's place (NONODE gives null without reading).
const char* PlaceNameOfNode(NodeIndex node);
// Display name of the road a link belongs to (NOROAD gives null without reading).
const char* RoadNameOf(LinkIndex link);
// Display name of the place with that ordinal, or null.
const char* PlaceNameAt(int32_t ordinal);
// Ordinal of the first place that matches the typed text, or -1 (null text: -1).
int32_t FindPlaceOrdinal(const char* text);
// Node of the first place that matches the typed text, or NONODE.
NodeIndex FindPlaceNode(const char* text);
// Number of place names; when the place index is not loaded the table is opened just to count.
// -1 when it cannot be had.
int32_t PlaceNameCount();

// The open place and road tables (null when not loaded), for tests and tools.
NameTable* PlaceTable();
NameTable* RoadTable();

// Closes both pairs and clears their bits: the name index's initial state.
void ResetNameIndex();
