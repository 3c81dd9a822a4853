// The name index: the two pairs of name table and index file, their loaders, and the lookups that
// the rest of the program makes by node, by link, by ordinal and by typed text.
#include "names/name_index.h"

#include <cstdio>
#include <string>

#include "network/data_directory.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"

namespace {

constexpr uint32_t NO_ORDINAL = 0xFFFFFFFF;

// One loaded pair: the table, its index file, and the number of records (nodes or links) that the
// index file holds ordinals for.
struct NamePair {
  NameTable* table = nullptr;
  FILE* index = nullptr;
  uint32_t recordCount = 0;
};

NamePair places;
NamePair roads;

bool ReadAt(FILE* f, long offset, uint8_t* bytes, size_t n) {
  if (!f || DosSeek(f, offset, SEEK_SET) != 0) return false;
  if (DosRead(bytes, 1, n, f) != n) {
    std::clearerr(f);
    return false;
  }
  return true;
}

// The ordinal that record r (a node or a link) has in the index file, NO_ORDINAL for none.
uint32_t OrdinalOfRecord(const NamePair& pair, uint32_t r) {
  if (r >= pair.recordCount) return NO_ORDINAL;
  uint8_t b[4];
  if (!ReadAt(pair.index, static_cast<long>(4 * static_cast<int64_t>(r)), b, 4)) return NO_ORDINAL;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

int LoadPair(NamePair& pair, uint16_t bit, const char* indexName, const char* tableName, uint32_t recordCount) {
  if (loadedParts & bit) return 0;
  FILE* index = OpenDataFile(indexName, "rb");
  if (!index) return -1;
  std::string path = DataFilePath(tableName);
  NameTable* table = NameTableOpen(path.c_str());
  if (!table) {
    DosClose(index);
    return -1;
  }
  pair.table = table;
  pair.index = index;
  pair.recordCount = recordCount;
  loadedParts |= bit;
  return 0;
}

void UnloadPair(NamePair& pair, uint16_t bit) {
  if (!(loadedParts & bit)) return;
  NameTableClose(pair.table);
  if (pair.index) DosClose(pair.index);
  pair = NamePair{};
  loadedParts &= static_cast<uint16_t>(~bit);
}

}  // namespace

int LoadPlaceNames() {
  if (loadedParts & NET_PLACE_INDEX) return 0;
  // The node count of the network in memory when it is loaded, else the network file's.
  uint16_t n = (loadedParts & (NET_LINKS | NET_NODES)) ? roadNetwork.nodeCount : NetworkFileNodeCount();
  return LoadPair(places, NET_PLACE_INDEX, "ndind.ra", "ndname.ra", n);
}

void UnloadPlaceNames() { UnloadPair(places, NET_PLACE_INDEX); }

int LoadRoadNames() {
  if (loadedParts & NET_ROAD_INDEX) return 0;
  uint32_t n = (loadedParts & NET_LINKS) ? roadNetwork.linkCount : NetworkFileLinkCount();
  return LoadPair(roads, NET_ROAD_INDEX, "rdind.ra", "rdname.ra", n);
}

void UnloadRoadNames() { UnloadPair(roads, NET_ROAD_INDEX); }

void InstallNameIndex() {
  static const NamePartHooks hooks = {LoadPlaceNames, UnloadPlaceNames, LoadRoadNames, UnloadRoadNames,
                                      PlaceNameOfNode};
  SetNamePartHooks(&hooks);
}

void ResetNameIndex() {
  // Close whatever is held even if the parts mask was reset under us.
  for (NamePair* pair : {&places, &roads}) {
    if (pair->table) NameTableClose(pair->table);
    if (pair->index) DosClose(pair->index);
    *pair = NamePair{};
  }
  loadedParts &= static_cast<uint16_t>(~(NET_PLACE_INDEX | NET_ROAD_INDEX));
}

NameTable* PlaceTable() { return (loadedParts & NET_PLACE_INDEX) ? places.table : nullptr; }
NameTable* RoadTable() { return (loadedParts & NET_ROAD_INDEX) ? roads.table : nullptr; }

const char* PlaceNameOfNode(NodeIndex node) {
  if (node == NONODE || !PlaceTable()) return nullptr;
  uint32_t ordinal = OrdinalOfRecord(places, node);
  if (ordinal == NO_ORDINAL || ordinal > INT32_MAX) return nullptr;
  return NameTableNameAt(places.table, static_cast<int32_t>(ordinal));
}

const char* RoadNameOf(LinkIndex link) {
  if (link == NOROAD || !RoadTable()) return nullptr;
  uint32_t ordinal = OrdinalOfRecord(roads, link);
  if (ordinal == NO_ORDINAL || ordinal > INT32_MAX) return nullptr;
  return NameTableNameAt(roads.table, static_cast<int32_t>(ordinal));
}

const char* PlaceNameAt(int32_t ordinal) {
  if (ordinal == -1 || !PlaceTable()) return nullptr;
  return NameTableNameAt(places.table, ordinal);
}

int32_t FindPlaceOrdinal(const char* text) {
  if (!text || !PlaceTable()) return -1;
  if (!NameTableLookup(places.table, text)) return -1;
  return NameTableOrdinal(places.table);
}

NodeIndex FindPlaceNode(const char* text) {
  int32_t ordinal = FindPlaceOrdinal(text);
  if (ordinal < 0) return NONODE;
  uint8_t b[2];
  long offset = static_cast<long>(4 * static_cast<int64_t>(places.recordCount) + 2 * static_cast<int64_t>(ordinal));
  if (!ReadAt(places.index, offset, b, 2)) return NONODE;
  return static_cast<NodeIndex>(b[0] | b[1] << 8);
}

int32_t PlaceNameCount() {
  if (PlaceTable()) return NameTableCount(places.table);
  std::string path = DataFilePath("ndname.ra");
  NameTable* table = NameTableOpen(path.c_str());
  if (!table) return -1;
  int32_t count = NameTableCount(table);
  NameTableClose(table);
  return count;
}
