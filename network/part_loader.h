// The part loader: brings the network into memory piece by piece, selected by a bit mask, and
// releases it again. The name indexes are loaded through hooks that the name module installs
// (InstallNameIndex in names/name_index.h), so this module does not depend on it.
#pragma once

#include <cstdint>

#include "network/road_network.h"

constexpr uint16_t NET_LINKS = 1;        // counts, links, first-link index, lengths converted
constexpr uint16_t NET_ROUTING = 2;      // search labels, bucket queue, "params.ra"
constexpr uint16_t NET_NODES = 4;        // node records, bounds
constexpr uint16_t NET_PLACE_INDEX = 8;  // place-name index (through the hooks)
constexpr uint16_t NET_ROAD_INDEX = 16;  // road-name index (through the hooks)
constexpr uint16_t NET_ALL_PARTS = 31;

// The parts in memory.
extern uint16_t loadedParts;

// Releases the parts whose bit is clear (16, 8, 4, 2, 1), then loads the parts whose bit is set
// (1, 2, 4, 8, 16), stopping at the first failure. Returns -1 on a failure (the parts loaded before
// stay, the failing one leaves nothing), otherwise the mask as it was on entry.
int LoadNetwork(uint16_t parts);

// 0 if every bit of parts is loaded, otherwise -1.
int NetworkPartsLoaded(uint16_t parts);

// Reads the optional level file; 0 when all (N + 3) / 4 bytes were read, -1 otherwise (a short
// file keeps its table; a missing one leaves none).
int LoadNodeLevels();

// The name module's loaders. A null hook (or null table) makes asking for its part fail.
struct NamePartHooks {
  int (*loadPlaces)();
  void (*unloadPlaces)();
  int (*loadRoads)();
  void (*unloadRoads)();
  const char* (*placeNameOfNode)(NodeIndex);
};
void SetNamePartHooks(const NamePartHooks* hooks);
const NamePartHooks* NamePartHooksOf();

// The place name of a node through the hooks; "" when there is no hook or no name.
const char* HookedPlaceName(NodeIndex n);

// Frees everything the loader holds (parts, level table) WITHOUT writing "params.ra", sets
// loadedParts to 0 and the routing state to its initial values, and returns the data directory to
// ".". The hooks stay installed. For tests, which start from a clean state.
void ResetNetwork();
