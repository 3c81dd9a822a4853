// The part loader: brings a network's parts into memory, selected by a bit mask (NET_* in
// road_network.h), and releases them again. The name indexes are loaded through the NamePartHooks
// that the name module attaches to the network (NameIndex in names/name_index.h), so this module
// does not depend on it.
#pragma once

#include <cstdint>
#include <optional>

#include "network/road_network.h"

// Releases the network's parts whose bit is clear (16, 8, 4, 2, 1), then loads the parts whose bit
// is set (1, 2, 4, 8, 16), stopping at the first failure. Releasing the routing part writes
// "params.ra" back when network.paramsWriteBack is set. Returns the mask as it was on entry, or
// nullopt on a failure (the parts loaded before stay, the failing one leaves nothing).
std::optional<uint16_t> LoadNetwork(RoadNetwork& network, uint16_t parts);

// Reads the optional level file into the network; true when all (N + 3) / 4 bytes were read, false
// otherwise (a short file keeps its table; a missing one leaves none).
bool LoadNodeLevels(RoadNetwork& network);

// The name module's loaders for parts NET_PLACE_INDEX and NET_ROAD_INDEX of one network. Load
// returns false on a failure (leaving nothing open); Unload closes what Load opened.
class NamePartHooks {
 public:
  virtual bool LoadPlaces(const RoadNetwork& network) = 0;
  virtual void UnloadPlaces() = 0;
  virtual bool LoadRoads(const RoadNetwork& network) = 0;
  virtual void UnloadRoads() = 0;

 protected:
  ~NamePartHooks() = default;
};
