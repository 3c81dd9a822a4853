// The name index: the two pairs of name table and index file, their loaders, and the lookups that
// the rest of the program makes by node, by link, by ordinal and by typed text.
#include "names/name_index.h"

#include <string>

#include "network/data_directory.h"

namespace {

constexpr uint32_t NO_ORDINAL = 0xFFFFFFFF;

bool ReadAt(FILE* f, long offset, uint8_t* bytes, size_t n) {
  if (!f || DosSeek(f, offset, SEEK_SET) != 0) return false;
  if (DosRead(bytes, 1, n, f) != n) {
    std::clearerr(f);
    return false;
  }
  return true;
}

}  // namespace

NameIndex::NameIndex(RoadNetwork& network) : network_(network) { network_.nameHooks = this; }

NameIndex::~NameIndex() {
  if (network_.nameHooks != this) return;
  LoadNetwork(network_, static_cast<uint16_t>(network_.LoadedParts() & ~(NET_PLACE_INDEX | NET_ROAD_INDEX)));
  network_.nameHooks = nullptr;
}

bool NameIndex::LoadPair(NamePair& pair, const char* indexName, const char* tableName, uint32_t recordCount) {
  if (pair.table) return true;
  DosFile index = OpenDataFile(network_.Directory(), indexName, "rb");
  if (!index) return false;
  const std::string path = network_.FilePath(tableName);
  NameTableHandle table(NameTableOpen(path.c_str()));
  if (!table) return false;
  pair.table = std::move(table);
  pair.index = std::move(index);
  pair.recordCount = recordCount;
  return true;
}

bool NameIndex::LoadPlaces(const RoadNetwork& network) {
  // The node count of the network in memory when it is loaded, else the network file's.
  const uint16_t n = (network.HasParts(NET_LINKS) || network.HasParts(NET_NODES))
                         ? network.NodeCount()
                         : NetworkFileNodeCount(network.Directory()).value_or(0xFFFF);
  return LoadPair(places_, "ndind.ra", "ndname.ra", n);
}

void NameIndex::UnloadPlaces() { places_ = NamePair{}; }

bool NameIndex::LoadRoads(const RoadNetwork& network) {
  const uint32_t n = network.HasParts(NET_LINKS) ? network.LinkCount()
                                                 : NetworkFileLinkCount(network.Directory()).value_or(0xFFFFFFFF);
  return LoadPair(roads_, "rdind.ra", "rdname.ra", n);
}

void NameIndex::UnloadRoads() { roads_ = NamePair{}; }

// The display name of record r (a node or a link) through the index file; null for none.
const char* NameIndex::NameOfRecord(NamePair& pair, uint32_t r) {
  if (!pair.table || r >= pair.recordCount) return nullptr;
  uint8_t b[4];
  if (!ReadAt(pair.index.get(), static_cast<long>(4 * static_cast<int64_t>(r)), b, 4)) return nullptr;
  const uint32_t ordinal = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  if (ordinal == NO_ORDINAL || ordinal > INT32_MAX) return nullptr;
  return NameTableNameAt(pair.table.get(), static_cast<int32_t>(ordinal));
}

const char* NameIndex::PlaceNameOfNode(NodeIndex node) {
  if (node == NONODE) return nullptr;
  return NameOfRecord(places_, node);
}

const char* NameIndex::RoadNameOf(LinkIndex link) {
  if (link == NOROAD) return nullptr;
  return NameOfRecord(roads_, link);
}

const char* NameIndex::PlaceNameAt(int32_t ordinal) {
  if (ordinal == -1 || !places_.table) return nullptr;
  return NameTableNameAt(places_.table.get(), ordinal);
}

int32_t NameIndex::FindPlaceOrdinal(const char* text) {
  if (!text || !places_.table) return -1;
  if (!NameTableLookup(places_.table.get(), text)) return -1;
  return NameTableOrdinal(places_.table.get());
}

NodeIndex NameIndex::FindPlaceNode(const char* text) {
  const int32_t ordinal = FindPlaceOrdinal(text);
  if (ordinal < 0) return NONODE;
  uint8_t b[2];
  const long offset =
      static_cast<long>(4 * static_cast<int64_t>(places_.recordCount) + 2 * static_cast<int64_t>(ordinal));
  if (!ReadAt(places_.index.get(), offset, b, 2)) return NONODE;
  return static_cast<NodeIndex>(b[0] | b[1] << 8);
}

int32_t NameIndex::PlaceNameCount() {
  if (places_.table) return NameTableCount(places_.table.get());
  const std::string path = network_.FilePath("ndname.ra");
  NameTableHandle table(NameTableOpen(path.c_str()));
  if (!table) return -1;
  return NameTableCount(table.get());
}
