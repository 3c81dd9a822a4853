#include "network/part_loader.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"

// The files are little-endian and are read straight into the records.
static_assert(std::endian::native == std::endian::little);

uint16_t loadedParts = 0;

namespace {

const NamePartHooks* namePartHooks = nullptr;

// Reads all of count items or reports failure.
bool ReadAll(FILE* f, void* buffer, size_t size, size_t count) {
  return count == 0 || DosRead(buffer, size, count, f) == count;
}

long FileSize(FILE* f) {
  long here = DosTell(f);
  if (here < 0 || DosSeek(f, 0, SEEK_END) != 0) return -1;
  long size = DosTell(f);
  if (DosSeek(f, here, SEEK_SET) != 0) return -1;
  return size;
}

void FreeLinks() {
  TableFree(roadNetwork.links);
  TableFree(roadNetwork.firstLinkLow);
  TableFree(roadNetwork.blockBase);
  roadNetwork.links = nullptr;
  roadNetwork.firstLinkLow = nullptr;
  roadNetwork.blockBase = nullptr;
  roadNetwork.linkCount = 0;
  if (!(loadedParts & NET_NODES)) roadNetwork.nodeCount = 0;
}

void FreeNodes() {
  TableFree(roadNetwork.nodes);
  roadNetwork.nodes = nullptr;
  if (!(loadedParts & NET_LINKS)) roadNetwork.nodeCount = 0;
}

void FreeRouting() {
  TableFree(roadNetwork.classes);
  TableFree(searchLabels);
  roadNetwork.classes = nullptr;
  searchLabels = nullptr;
  searchLaps = nullptr;
  QueueRelease();
  searchOrigin = NONODE;
  searchFrontier = NONODE;
}

// The first-link index must describe ranges that follow each other within 0..L, and every target
// must be a node: the search and the map index the tables with these numbers unchecked.
bool LinkIndexIsSound(uint16_t n, uint32_t l) {
  const LinkRecord* links = roadNetwork.links;
  for (uint32_t i = 0; i < l; ++i)
    if (links[i].target >= n) return false;
  uint32_t blocks = (uint32_t(n) >> NODE_BLOCK_SHIFT) + 1;
  for (uint32_t k = 0; k < blocks; ++k)
    if (roadNetwork.blockBase[k] > l) return false;
  uint64_t previousEnd = 0;
  for (uint32_t node = 0; node < n; ++node) {
    uint64_t first = uint64_t(roadNetwork.blockBase[node >> NODE_BLOCK_SHIFT]) + roadNetwork.firstLinkLow[node];
    uint32_t next = node + 1;
    uint64_t end = uint64_t(roadNetwork.blockBase[next >> NODE_BLOCK_SHIFT]) + roadNetwork.firstLinkLow[next];
    if (first != previousEnd || end < first || end > l) return false;
    previousEnd = end;
  }
  return previousEnd == l;
}

int LoadLinks() {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return -1;
  uint16_t n = 0;
  uint32_t l = 0;
  bool ok = ReadAll(f, &n, sizeof n, 1) && ReadAll(f, &l, sizeof l, 1);
  uint32_t blocks = (uint32_t(n) >> NODE_BLOCK_SHIFT) + 1;
  if (ok) {
    // A damaged count must not make us allocate what the file cannot hold.
    long size = FileSize(f);
    uint64_t need = 6 + 4ull * n + 4ull * l + 2ull * n + 4ull * blocks;
    ok = size >= 0 && uint64_t(size) >= need;
  }
  ok = ok && DosSeek(f, 4L * n, SEEK_CUR) == 0;
  if (ok) {
    roadNetwork.links = static_cast<LinkRecord*>(TableAlloc(size_t(l) * sizeof(LinkRecord)));
    ok = roadNetwork.links != nullptr;
  }
  ok = ok && ReadAll(f, roadNetwork.links, sizeof(LinkRecord), l);
  if (ok) {
    roadNetwork.firstLinkLow = static_cast<uint16_t*>(TableAlloc((size_t(n) + 1) * sizeof(uint16_t)));
    ok = roadNetwork.firstLinkLow != nullptr;
  }
  ok = ok && ReadAll(f, roadNetwork.firstLinkLow, sizeof(uint16_t), n);
  if (ok) {
    roadNetwork.blockBase = static_cast<uint32_t*>(TableAlloc(size_t(blocks) * sizeof(uint32_t)));
    ok = roadNetwork.blockBase != nullptr;
  }
  ok = ok && ReadAll(f, roadNetwork.blockBase, sizeof(uint32_t), blocks);
  DosClose(f);
  if (ok) {
    roadNetwork.firstLinkLow[n] = static_cast<uint16_t>(l - roadNetwork.blockBase[n >> NODE_BLOCK_SHIFT]);
    ok = LinkIndexIsSound(n, l);
  }

  // The length unit: lengths in the file are in units of 100 / u of 0.1 km. A unit of 0 or above
  // 100 gives no divisor, and the part fails rather than divide by zero or keep lengths unscaled.
  if (ok) {
    FILE* u = OpenDataFile(LENGTH_UNIT_FILE, "rb");
    uint16_t unit = 0;
    ok = u && ReadAll(u, &unit, sizeof unit, 1);
    if (u) DosClose(u);
    ok = ok && unit >= 1 && unit <= 100;
    if (ok) {
      uint16_t divisor = static_cast<uint16_t>(100 / unit);
      for (uint32_t i = 0; i < l; ++i) {
        uint16_t& a = roadNetwork.links[i].attributes;
        uint16_t length = static_cast<uint16_t>(((a & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT) / divisor);
        if (length == 0) length = 1;
        a = static_cast<uint16_t>((a & ~LINK_LENGTH_MASK) | (length << LINK_LENGTH_SHIFT));
      }
    }
  }
  if (!ok) {
    FreeLinks();
    return -1;
  }
  roadNetwork.nodeCount = n;
  roadNetwork.linkCount = l;
  loadedParts |= NET_LINKS;
  return 0;
}

int LoadRouting() {
  uint16_t n = roadNetwork.nodeCount;
  if (!(loadedParts & (NET_LINKS | NET_NODES))) {
    if (ReadNetworkFileNodeCount(&n) != 0) return -1;
  }
  bool ok = bucketQueue.buckets != nullptr || QueueCreate() == 0;
  if (ok) {
    // The labels and then the laps, in one table.
    const size_t words = size_t(n) ? n : 1;
    searchLabels = static_cast<SearchLabel*>(TableAlloc(words * (sizeof(SearchLabel) + sizeof(uint16_t))));
    ok = searchLabels != nullptr;
    searchLaps = ok ? reinterpret_cast<uint16_t*>(searchLabels + words) : nullptr;
  }
  if (ok) {
    roadNetwork.classes = static_cast<ClassParams*>(TableAllocZeroed(ROAD_CLASS_COUNT, sizeof(ClassParams)));
    ok = roadNetwork.classes != nullptr;
  }
  uint16_t words[3] = {0, 0, 0};
  if (ok) {
    // The user's saved parameters first (when the data directory keeps them elsewhere), then
    // the directory's own file, so that a damaged state file does not hide the shipped one.
    const std::string saved = ParamsReadPath();
    const std::string own = DataFilePath(PARAMS_FILE);
    for (const std::string* path : {&saved, &own}) {
      if (path == &own && saved == own) break;
      FILE* f = DosOpen(path->c_str(), "rb");
      ok = f && ReadAll(f, roadNetwork.classes, sizeof(ClassParams), ROAD_CLASS_COUNT) &&
           ReadAll(f, &words[0], sizeof(uint16_t), 1) && ReadAll(f, &words[1], sizeof(uint16_t), 1) &&
           ReadAll(f, &words[2], sizeof(uint16_t), 1);
      if (f) DosClose(f);
      if (ok) break;
    }
  }
  if (!ok) {
    FreeRouting();
    return -1;
  }
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) {
    if (roadNetwork.classes[k].speed == 0) roadNetwork.classes[k].speed = 1;
    if (roadNetwork.classes[k].preference == 0) roadNetwork.classes[k].preference = 1;
  }
  costPerMinute = words[0];
  costPerKm = words[1];
  routeType = words[2];
  for (uint32_t i = 0; i < n; ++i) {
    searchLabels[i] = MakeLabel(0, LABEL_UNVISITED);
    searchLaps[i] = 0;
  }
  searchOrigin = NONODE;
  searchFrontier = NONODE;
  costDirty = true;
  loadedParts |= NET_ROUTING;
  return 0;
}

int LoadNodes() {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return -1;
  uint16_t n = 0;
  bool ok = ReadAll(f, &n, sizeof n, 1) && DosSeek(f, 4, SEEK_CUR) == 0;
  if (ok && (loadedParts & NET_LINKS)) ok = n == roadNetwork.nodeCount;
  if (ok) {
    roadNetwork.nodes = static_cast<NodeRecord*>(TableAlloc((size_t(n) ? n : 1) * sizeof(NodeRecord)));
    ok = roadNetwork.nodes != nullptr;
  }
  ok = ok && ReadAll(f, roadNetwork.nodes, sizeof(NodeRecord), n);
  DosClose(f);
  NetworkBounds bounds{};
  if (ok) {
    FILE* b = OpenDataFile(BOUNDS_FILE, "rb");
    ok = b && ReadAll(b, &bounds, sizeof bounds, 1);
    if (b) DosClose(b);
  }
  if (!ok) {
    FreeNodes();
    return -1;
  }
  roadNetwork.nodeCount = n;
  roadNetwork.bounds = bounds;
  loadedParts |= NET_NODES;
  return 0;
}

// Rewrites "params.ra" in one step, so that a failure leaves the old file whole. Not reported.
void WriteParams() {
  if (!paramsWriteBack || !roadNetwork.classes) return;
  RoutingParams params;
  std::memcpy(params.classes, roadNetwork.classes, sizeof params.classes);
  params.costPerMinute = costPerMinute;
  params.costPerKm = costPerKm;
  params.routeType = routeType;
  const std::string path = ParamsWritePath();
  if (!path.empty()) DosReplaceFile(path.c_str(), &params, sizeof params);
}

int LoadPart(uint16_t bit) {
  switch (bit) {
    case NET_LINKS: return LoadLinks();
    case NET_ROUTING: return LoadRouting();
    case NET_NODES: return LoadNodes();
    case NET_PLACE_INDEX:
      if (!namePartHooks || !namePartHooks->loadPlaces || namePartHooks->loadPlaces() != 0) return -1;
      break;
    case NET_ROAD_INDEX:
      if (!namePartHooks || !namePartHooks->loadRoads || namePartHooks->loadRoads() != 0) return -1;
      break;
    default: return -1;
  }
  loadedParts |= bit;
  return 0;
}

void ReleasePart(uint16_t bit) {
  switch (bit) {
    case NET_LINKS: FreeLinks(); break;
    case NET_ROUTING:
      WriteParams();
      FreeRouting();
      break;
    case NET_NODES: FreeNodes(); break;
    case NET_PLACE_INDEX:
      if (namePartHooks && namePartHooks->unloadPlaces) namePartHooks->unloadPlaces();
      break;
    case NET_ROAD_INDEX:
      if (namePartHooks && namePartHooks->unloadRoads) namePartHooks->unloadRoads();
      break;
  }
  loadedParts = static_cast<uint16_t>(loadedParts & ~bit);
  // The count goes with the last part that holds it.
  if (!(loadedParts & (NET_LINKS | NET_NODES))) roadNetwork.nodeCount = 0;
}

}  // namespace

int LoadNetwork(uint16_t parts) {
  uint16_t entry = loadedParts;
  static const uint16_t releaseOrder[] = {NET_ROAD_INDEX, NET_PLACE_INDEX, NET_NODES, NET_ROUTING, NET_LINKS};
  static const uint16_t loadOrder[] = {NET_LINKS, NET_ROUTING, NET_NODES, NET_PLACE_INDEX, NET_ROAD_INDEX};
  for (uint16_t bit : releaseOrder)
    if (!(parts & bit) && (loadedParts & bit)) ReleasePart(bit);
  for (uint16_t bit : loadOrder)
    if ((parts & bit) && !(loadedParts & bit) && LoadPart(bit) != 0) return -1;
  return entry;
}

int NetworkPartsLoaded(uint16_t parts) { return (loadedParts & parts) == parts ? 0 : -1; }

int LoadNodeLevels() {
  // The count is read apart from its failure value: 65,535 nodes is a valid network.
  uint16_t n = 0;
  if (ReadNetworkFileNodeCount(&n) != 0) return -1;
  FILE* f = OpenDataFile(LEVELS_FILE, "rb");
  if (!f) return -1;
  uint32_t bytes = (uint32_t(n) + 3) / 4;
  uint8_t* table = static_cast<uint8_t*>(TableAllocZeroed(bytes ? bytes : 1, 1));
  if (!table) {
    DosClose(f);
    return -1;
  }
  size_t got = bytes ? DosRead(table, 1, bytes, f) : 0;
  DosClose(f);
  TableFree(roadNetwork.levels);
  roadNetwork.levels = table;
  roadNetwork.levelBytes = bytes;
  return got == bytes ? 0 : -1;
}

void SetNamePartHooks(const NamePartHooks* hooks) { namePartHooks = hooks; }
const NamePartHooks* NamePartHooksOf() { return namePartHooks; }

const char* HookedPlaceName(NodeIndex n) {
  const char* name = nullptr;
  if (namePartHooks && namePartHooks->placeNameOfNode) name = namePartHooks->placeNameOfNode(n);
  return name ? name : "";
}

void ResetNetwork() {
  bool writeBack = paramsWriteBack;
  paramsWriteBack = false;
  LoadNetwork(0);
  paramsWriteBack = writeBack;
  TableFree(roadNetwork.levels);
  roadNetwork = RoadNetwork{};
  loadedParts = 0;
  ResetSearchState();
  costPerMinute = costPerKm = routeType = 0;
  costDirty = false;
  ResetDataDirectory();
}
