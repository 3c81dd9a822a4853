// The name index: the two pairs of name table and index file, their loaders, and the lookups that
// the rest of the program makes by node, by link, by ordinal and by typed text.
#include "names/name_index.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "network/data_directory.h"
#include "platform/narrow.h"

namespace tarvik {

namespace {

constexpr uint32_t NO_ORDINAL = 0xFFFFFFFF;

// Bytes of an index held in memory, bounds-checked.
bool ReadAt(const DataFileBytes& index, uint64_t offset, uint8_t* bytes, size_t n) {
  if (!index || offset > index->size() || index->size() - offset < n) return false;
  std::memcpy(bytes, index->data() + offset, n);
  return true;
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// What an index file must be to belong to its network and its name table: "ndind.ra" is one
// ordinal per node (below the table's count, or none) and one node per name (below the node count,
// a node that has that name: several nodes may share one name, the name leads to one of them);
// "rdind.ra" one ordinal per link (below the table's count, or none). The whole file (its bytes,
// which the lookups then read) is checked here, so that a file of another data set (or a damaged
// one) is the data error at the start and not a wrong name in a route. Returns the reason, or "".
std::string IndexFault(const std::vector<uint8_t>& bytes, bool places, uint32_t recordCount, int32_t nameCount) {
  if (nameCount < 0) return "cannot be checked: its name table has no count";
  const uint64_t size = bytes.size();
  const uint64_t need = 4ull * recordCount + (places ? 2ull * static_cast<uint32_t>(nameCount) : 0);
  if (size != need) {
    const std::string names = std::to_string(nameCount) + (places ? " places" : " road names");
    return "is " + std::to_string(size) + " bytes long; " +
           (places ? "4 x " + std::to_string(recordCount) + " nodes + 2 x " + names
                   : "4 x " + std::to_string(recordCount) + " links") +
           " = " + std::to_string(need) + " expected, so it does not belong to this network and name table";
  }
  const uint32_t names = static_cast<uint32_t>(nameCount);
  // One pass without a branch a record finds whether any ordinal is out of range; only then is the
  // first one looked for, to be named.
  // (NO_ORDINAL + 1 wraps to 0: "none" and the ordinals below the count are those below count + 1.)
  bool outOfRange = false;
  const uint8_t* const records = bytes.data();
  for (uint32_t r = 0; r < recordCount; ++r) {
    uint32_t ordinal;
    std::memcpy(&ordinal, records + 4 * size_t(r), 4);
    if constexpr (std::endian::native == std::endian::big) ordinal = __builtin_bswap32(ordinal);
    outOfRange |= static_cast<uint32_t>(ordinal + 1) > names;
  }
  for (uint32_t r = 0; outOfRange && r < recordCount; ++r) {
    const uint32_t ordinal = U32At(bytes, 4 * size_t(r));
    if (ordinal != NO_ORDINAL && ordinal >= names)
      return std::string(places ? "node " : "link ") + std::to_string(r) + " has name " + std::to_string(ordinal) +
             "; the name table holds " + std::to_string(names);
  }
  if (places) {
    for (uint32_t k = 0; k < names; ++k) {
      const size_t at = 4 * size_t(recordCount) + 2 * size_t(k);
      const uint32_t node = bytes[at] | bytes[at + 1] << 8;
      if (node >= recordCount)
        return "name " + std::to_string(k) + " leads to node " + std::to_string(node) + "; the network has " +
               std::to_string(recordCount);
      if (U32At(bytes, 4 * size_t(node)) != k)
        return "name " + std::to_string(k) + " leads to node " + std::to_string(node) + ", which has another name";
    }
  }
  return "";
}

// A name table whose blocks do not all decode, whose keys are out of order or whose entries do not
// add up to its count would answer lookups with the wrong entry (a damaged first key sends the
// search to another block). It is read through once here. Returns the reason, or "".
std::string TableFault(NameTable* table) {
  const int32_t count = NameTableCount(table);
  // The previous key, kept in a buffer of the table's key size (every key is shorter).
  std::vector<char> previous(static_cast<size_t>(table->maxKeyLength) + 1, '\0');
  int64_t entries = 0;
  for (int32_t b = 0; b < table->blockCount; ++b) {
    const char* firstKey = table->firstKeys[b];
    if (b > 0 && std::strcmp(firstKey, previous.data()) <= 0)
      return "has the blocks out of order (block " + std::to_string(b) + ")";
    if (!NameTableLoadBlock(table, b)) return "has a damaged block (block " + std::to_string(b) + ")";
    if (std::strcmp(table->key, firstKey) < 0)
      return "has a block that begins before its first key (block " + std::to_string(b) + ")";
    do {
      if (entries > 0 && std::strcmp(table->key, previous.data()) < 0)
        return "has its names out of order (entry " + std::to_string(entries) + ")";
      if (table->keyLength >= previous.size()) return "has a damaged block (block " + std::to_string(b) + ")";
      std::memcpy(previous.data(), table->key, static_cast<size_t>(table->keyLength) + 1);
      ++entries;
    } while (NameTableNext(table));
    if (table->entryIndex != table->entryCount) return "has a damaged block (block " + std::to_string(b) + ")";
  }
  if (entries != count)
    return "holds " + std::to_string(entries) + " names where its head counts " + std::to_string(count);
  return "";
}

}  // namespace

NameIndex::NameIndex(RoadNetwork& network) : network_(network) { network_.nameHooks = this; }

NameIndex::~NameIndex() {
  if (network_.nameHooks != this) return;
  LoadNetwork(network_, static_cast<uint16_t>(network_.LoadedParts() & ~(NET_PLACE_INDEX | NET_ROAD_INDEX)));
  network_.nameHooks = nullptr;
}

bool NameIndex::LoadPair(NamePair& pair, const char* indexName, const char* tableName, uint32_t recordCount,
                         const DataFileSet* files) {
  if (pair.table) return true;
  fault_ = DataFault{};
  const std::string indexPath = network_.FilePath(indexName);
  // The index is kept as it was read (or as the manifest check read it): its bytes are checked
  // and then looked up in place.
  int indexError = 0;
  const DataFileBytes indexBytes = DataFileBytesFrom(files, network_.Directory(), indexName, &indexError);
  if (!indexBytes) {
    fault_ = DataFault{indexPath, OpenFailureReason(indexError)};
    return false;
  }
  const std::string path = network_.FilePath(tableName);
  errno = 0;
  // The table is read whole once (or taken from the bytes the manifest check read) and decoded
  // from memory.
  int error = 0;
  const DataFileBytes tableBytes = DataFileBytesFrom(files, network_.Directory(), tableName, &error);
  NameTableHandle table(tableBytes ? NameTableOpenFile(path.c_str(), DosOpenBytes(tableBytes)) : nullptr);
  if (!table) {
    fault_ = DataFault{path, error == EINVAL || error == ENOENT ? OpenFailureReason(error)
                                                                : std::string("is not a name table, or a damaged one")};
    return false;
  }
  const std::string tableFault = TableFault(table.get());
  if (!tableFault.empty()) {
    fault_ = DataFault{path, tableFault};
    return false;
  }
  const std::string indexFault =
      IndexFault(*indexBytes, indexName == std::string("ndind.ra"), recordCount, NameTableCount(table.get()));
  if (!indexFault.empty()) {
    fault_ = DataFault{indexPath, indexFault};
    return false;
  }
  pair.table = std::move(table);
  pair.index = indexBytes;
  pair.recordCount = recordCount;
  return true;
}

bool NameIndex::LoadPlaces(const RoadNetwork& network, const DataFileSet* files) {
  // The node count of the network in memory when it is loaded, else the network file's.
  const uint16_t n = (network.HasParts(NET_LINKS) || network.HasParts(NET_NODES))
                         ? network.NodeCount()
                         : NetworkFileNodeCount(network.Directory()).value_or(0xFFFF);
  return LoadPair(places_, "ndind.ra", "ndname.ra", n, files);
}

void NameIndex::UnloadPlaces() { places_ = NamePair{}; }

bool NameIndex::LoadRoads(const RoadNetwork& network, const DataFileSet* files) {
  const uint32_t n = network.HasParts(NET_LINKS) ? network.LinkCount()
                                                 : NetworkFileLinkCount(network.Directory()).value_or(0xFFFFFFFF);
  return LoadPair(roads_, "rdind.ra", "rdname.ra", n, files);
}

void NameIndex::UnloadRoads() { roads_ = NamePair{}; }

// The display name of record r (a node or a link) through the index file; null for none.
const char* NameIndex::NameOfRecord(NamePair& pair, uint32_t r) {
  if (!pair.table || r >= pair.recordCount) return nullptr;
  uint8_t b[4];
  if (!ReadAt(pair.index, 4 * static_cast<uint64_t>(r), b, 4)) return nullptr;
  const uint32_t ordinal = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  const std::optional<int32_t> entry = NarrowChecked<int32_t>(ordinal);  // NO_ORDINAL does not fit
  if (!entry) return nullptr;
  if (auto kept = pair.read.find(*entry); kept != pair.read.end()) return kept->second.c_str();
  const char* name = NameTableNameAt(pair.table.get(), *entry);
  if (!name) return nullptr;
  try {
    return pair.read.emplace(*entry, name).first->second.c_str();
  } catch (const std::bad_alloc&) {
    return name;  // not kept: read again next time
  }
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
  const uint64_t offset = 4 * static_cast<uint64_t>(places_.recordCount) + 2 * static_cast<uint64_t>(ordinal);
  if (!ReadAt(places_.index, offset, b, 2)) return NONODE;
  return static_cast<NodeIndex>(b[0] | b[1] << 8);
}

int32_t NameIndex::PlaceNameCount() {
  if (places_.table) return NameTableCount(places_.table.get());
  const std::string path = network_.FilePath("ndname.ra");
  NameTableHandle table(NameTableOpen(path.c_str()));
  if (!table) return -1;
  return NameTableCount(table.get());
}

}  // namespace tarvik
