// The part loader: brings a network's parts into memory, selected by a bit mask (NET_* in
// road_network.h), and releases them again. The name indexes are loaded through the NamePartHooks
// that the name module attaches to the network (NameIndex in names/name_index.h), so this module
// does not depend on it.
#pragma once

#include <cstdint>
#include <optional>

#include "network/data_file_set.h"
#include "network/road_network.h"

namespace tarvik {

// Releases the network's parts whose bit is clear (16, 8, 4, 2, 1), then loads the parts whose bit
// is set (1, 2, 4, 8, 16), stopping at the first failure. Releasing the routing part writes
// "params.ra" back when network.paramsWriteBack is set. Returns the mask as it was on entry, or
// nullopt on a failure (the parts loaded before stay, the failing one leaves nothing); then
// network.loadFault names the file at fault and says why.
//
// Besides each file's own shape, the load checks what ties the files together: the network file is
// exactly as long as its counts lay out, its nodes come in ascending y and lie within the bounds
// file; the place index is 4 x nodes + 2 x places bytes, every name leads to a node below the node
// count that carries that name; the road index is 4 x links bytes with names its table has; a name
// table decodes whole and in order. Files of another data set or damaged ones are thus the data
// error, not a confident wrong route.
//
// With `files` (the bytes the manifest check read: DataSetCheck::files), a file the set holds is
// parsed from there instead of being read again; the caller keeps the set until the load returns.
std::optional<uint16_t> LoadNetwork(RoadNetwork& network, uint16_t parts, const DataFileSet* files = nullptr);

// Reads the optional level file into the network; true when all (N + 3) / 4 bytes were read, false
// otherwise (a short file keeps its table; a missing one leaves none). N is the node count of the
// parts loaded, else of the network file. With `files` (as LoadNetwork's), the file is parsed from
// the set's bytes; one the set refused (a file checked when used that does not belong) is not read
// from the directory, leaves no table, and network.loadFault names it with the check's reason.
bool LoadNodeLevels(RoadNetwork& network, const DataFileSet* files = nullptr);

// The name module's loaders for parts NET_PLACE_INDEX and NET_ROAD_INDEX of one network. Load
// returns false on a failure (leaving nothing open), and LoadFault then says which file and why;
// Unload closes what Load opened. `files` is LoadNetwork's (may be null).
class NamePartHooks {
 public:
  virtual bool LoadPlaces(const RoadNetwork& network, const DataFileSet* files) = 0;
  virtual void UnloadPlaces() = 0;
  virtual bool LoadRoads(const RoadNetwork& network, const DataFileSet* files) = 0;
  virtual void UnloadRoads() = 0;
  virtual DataFault LoadFault() const { return {}; }

 protected:
  ~NamePartHooks() = default;
};

}  // namespace tarvik
