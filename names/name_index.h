// The name index: the place table "ndname.ra" with its index "ndind.ra" and the road table
// "rdname.ra" with "rdind.ra" of one network, opened by the network loader (parts NET_PLACE_INDEX
// and NET_ROAD_INDEX) through the hooks that a NameIndex attaches to its network.
//
// "ndind.ra" (little-endian): N u32 ordinals, one per node (0xFFFFFFFF: no name), then one u16
// node per table entry. "rdind.ra": one u32 ordinal per link (0xFFFFFFFF: no name).
//
// Display names returned here live in the table's display buffer until the next lookup on the
// same table; copy them or use them at once. Null means none.
//
// The tables are read through one cursor each, so a lookup changes the index. The program's own
// lookups run on its one thread; code that shares one loaded index between threads makes its
// lookups through a NameLookup, which holds the index's lock while it lives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "names/name_table.h"
#include "network/data_file_set.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "platform/dos_file.h"

namespace tarvik {

// Closes a name table when its owner goes.
struct NameTableRelease {
  void operator()(NameTable* table) const { NameTableClose(table); }
};
using NameTableHandle = std::unique_ptr<NameTable, NameTableRelease>;

class NameIndex final : public NamePartHooks {
 public:
  // Attaches the index to the network: from now on the network's loader opens and closes the name
  // parts through it. The network must outlive the index.
  explicit NameIndex(RoadNetwork& network);
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;
  // Closes what is open, clears the network's name-part bits and detaches from it.
  ~NameIndex();

  // The loaders the network calls for its bits 8 and 16 (through NamePartHooks): true on success,
  // false on failure, leaving nothing open. The unloaders close what was opened; they do nothing
  // when the part is not open.
  bool LoadPlaces(const RoadNetwork& network, const DataFileSet* files) override;
  void UnloadPlaces() override;
  bool LoadRoads(const RoadNetwork& network, const DataFileSet* files) override;
  void UnloadRoads() override;
  // Why the last failed load failed: the file and what is wrong with it (the checks are those of
  // LoadNetwork in part_loader.h: an index must fit its network and its table, a table must decode
  // whole and in order).
  DataFault LoadFault() const override { return fault_; }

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
  NameTable* PlaceTable() const { return places_.table.get(); }
  NameTable* RoadTable() const { return roads_.table.get(); }

  RoadNetwork& Network() const { return network_; }

 private:
  // One open pair: the table, its index file's bytes (read whole, and checked, when it is loaded),
  // and the number of records (nodes or links) that the index holds ordinals for.
  // The names read by ordinal are kept (a route's stops are looked up by its listing and its text
  // form again; each read decodes its block from a restart point).
  struct NamePair {
    NameTableHandle table;
    DataFileBytes index;
    uint32_t recordCount = 0;
    std::unordered_map<int32_t, std::string> read;
  };
  bool LoadPair(NamePair& pair, const char* indexName, const char* tableName, uint32_t recordCount,
                const DataFileSet* files);
  const char* NameOfRecord(NamePair& pair, uint32_t record);
  friend class NameLookup;

  RoadNetwork& network_;
  mutable std::mutex lookupLock_;  // held by a NameLookup
  NamePair places_;
  NamePair roads_;
  DataFault fault_;
};

// The lookups of a shared name index, one thread at a time: the lookup holds the index's lock from
// its construction to its end, so the names it returns stay valid until its next lookup or its end.
// Keep one for a run of lookups (a route's stops), not for longer.
class NameLookup {
 public:
  explicit NameLookup(const NameIndex& index) : index_(const_cast<NameIndex&>(index)), lock_(index.lookupLock_) {}
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  const char* PlaceNameOfNode(NodeIndex node) { return index_.PlaceNameOfNode(node); }
  const char* RoadNameOf(LinkIndex link) { return index_.RoadNameOf(link); }
  const char* PlaceNameAt(int32_t ordinal) { return index_.PlaceNameAt(ordinal); }
  int32_t FindPlaceOrdinal(const char* text) { return index_.FindPlaceOrdinal(text); }
  NodeIndex FindPlaceNode(const char* text) { return index_.FindPlaceNode(text); }
  int32_t PlaceNameCount() { return index_.PlaceNameCount(); }

 private:
  // The index's tables and cursors change only under the lock (the lookups' own reading).
  NameIndex& index_;
  std::lock_guard<std::mutex> lock_;
};

}  // namespace tarvik
