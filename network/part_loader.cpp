#include "network/part_loader.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/dataset_sidecar.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"

namespace tarvik {

// The files are little-endian and are read straight into the records.
static_assert(std::endian::native == std::endian::little);

namespace {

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

void FreeLinks(RoadNetwork& net) {
  net.links.reset();
  net.firstLinkLow.reset();
  net.blockBase.reset();
  net.linkCount = 0;
  if (!net.HasParts(NET_NODES)) net.nodeCount = 0;
}

void FreeNodes(RoadNetwork& net) {
  net.nodes.reset();
  if (!net.HasParts(NET_LINKS)) net.nodeCount = 0;
}

// The links part as read from the network file, before it joins the network.
struct LinkTables {
  Table<LinkRecord> links;
  Table<uint16_t> firstLinkLow;
  Table<uint32_t> blockBase;
};

// The first-link index must describe ranges that follow each other within 0..L, and every target
// must be a node: the search and the map index the tables with these numbers unchecked.
bool LinkIndexIsSound(const LinkTables& t, uint16_t n, uint32_t l) {
  const LinkRecord* const links = t.links.get();
  const uint32_t* const blockBase = t.blockBase.get();
  const uint16_t* const firstLinkLow = t.firstLinkLow.get();
  bool outside = false;  // no branch a link
  for (uint32_t i = 0; i < l; ++i) outside |= links[i].target >= n;
  if (outside) return false;
  uint32_t blocks = (uint32_t(n) >> NODE_BLOCK_SHIFT) + 1;
  for (uint32_t k = 0; k < blocks; ++k)
    if (blockBase[k] > l) return false;
  uint64_t previousEnd = 0;
  for (uint32_t node = 0; node < n; ++node) {
    uint64_t first = uint64_t(blockBase[node >> NODE_BLOCK_SHIFT]) + firstLinkLow[node];
    uint32_t next = node + 1;
    uint64_t end = uint64_t(blockBase[next >> NODE_BLOCK_SHIFT]) + firstLinkLow[next];
    if (first != previousEnd || end < first || end > l) return false;
    previousEnd = end;
  }
  return previousEnd == l;
}

// Notes why a file is refused (the first reason noted is the cause of the others); false.
bool Refuse(RoadNetwork& net, const std::string& path, const std::string& reason) {
  if (net.loadFault.file.empty()) net.loadFault = DataFault{path, reason};
  return false;
}

// Opens a data file of the network for reading (from the set of bytes already read when it holds
// the file), noting why it cannot be.
DosFile OpenNoted(RoadNetwork& net, const DataFileSet* files, const char* name) {
  errno = 0;
  DosFile f = OpenDataFileFrom(files, net.Directory(), name);
  if (!f) Refuse(net, net.FilePath(name), OpenFailureReason(errno));
  return f;
}

std::string Count(uint64_t n, const char* what) { return std::to_string(n) + " " + what; }

// Reads counts, links, first-link offsets and block bases of the network file; false on any
// failure (what was allocated goes with `t`).
bool ReadLinkTables(RoadNetwork& net, const DataFileSet* files, LinkTables& t, uint16_t& n, uint32_t& l) {
  const std::string path = net.FilePath(NETWORK_FILE);
  DosFile f = OpenNoted(net, files, NETWORK_FILE);
  if (!f) return false;
  if (!ReadAll(f.get(), &n, sizeof n, 1) || !ReadAll(f.get(), &l, sizeof l, 1))
    return Refuse(net, path, "is too short to hold its node and link counts");
  const uint32_t blocks = (uint32_t(n) >> NODE_BLOCK_SHIFT) + 1;
  // The counts lay the file out exactly: a file of another size is damaged (cut, grown, or two
  // files in one), and a damaged count must not make us allocate what the file cannot hold.
  const long size = FileSize(f.get());
  const uint64_t need = 6 + 4ull * n + 4ull * l + 2ull * n + 4ull * blocks;
  if (size < 0 || uint64_t(size) != need)
    return Refuse(net, path,
                  "is " + Count(uint64_t(size < 0 ? 0 : size), "bytes") + " long; its counts (" + Count(n, "nodes") +
                      ", " + Count(l, "links") + ") need " + std::to_string(need));
  if (DosSeek(f.get(), 4L * n, SEEK_CUR) != 0) return Refuse(net, path, "cannot be read");
  t.links = AdoptTable<LinkRecord>(TableAlloc(size_t(l) * sizeof(LinkRecord)));
  if (!t.links) return Refuse(net, path, "cannot be loaded: not enough memory");
  if (!ReadAll(f.get(), t.links.get(), sizeof(LinkRecord), l)) return Refuse(net, path, "cannot be read");
  t.firstLinkLow = AdoptTable<uint16_t>(TableAlloc((size_t(n) + 1) * sizeof(uint16_t)));
  if (!t.firstLinkLow) return Refuse(net, path, "cannot be loaded: not enough memory");
  if (!ReadAll(f.get(), t.firstLinkLow.get(), sizeof(uint16_t), n)) return Refuse(net, path, "cannot be read");
  t.blockBase = AdoptTable<uint32_t>(TableAlloc(size_t(blocks) * sizeof(uint32_t)));
  if (!t.blockBase) return Refuse(net, path, "cannot be loaded: not enough memory");
  return ReadAll(f.get(), t.blockBase.get(), sizeof(uint32_t), blocks) || Refuse(net, path, "cannot be read");
}

// The length unit: lengths in the file are in units of 100 / u of 0.1 km. A unit of 0 or above
// 100 gives no divisor, and the part fails rather than divide by zero or keep lengths unscaled.
bool ConvertLengths(RoadNetwork& net, const DataFileSet* files, LinkTables& t, uint32_t l) {
  const std::string path = net.FilePath(LENGTH_UNIT_FILE);
  uint16_t unit = 0;
  {
    DosFile u = OpenNoted(net, files, LENGTH_UNIT_FILE);
    if (!u) return false;
    if (!ReadAll(u.get(), &unit, sizeof unit, 1)) return Refuse(net, path, "is shorter than 2 bytes");
  }
  if (unit < 1 || unit > 100)
    return Refuse(net, path, "holds the length unit " + std::to_string(unit) + "; 1 to 100 is expected");
  const uint16_t divisor = static_cast<uint16_t>(100 / unit);
  LinkRecord* const links = t.links.get();
  if (divisor == 1) {
    // Lengths in 0.1 km already (the map compiler's unit): only a length of 0 becomes 1.
    for (uint32_t i = 0; i < l; ++i) {
      uint16_t& a = links[i].attributes;
      if ((a & LINK_LENGTH_MASK) == 0) a = static_cast<uint16_t>(a | (1u << LINK_LENGTH_SHIFT));
    }
    return true;
  }
  for (uint32_t i = 0; i < l; ++i) {
    uint16_t& a = links[i].attributes;
    uint16_t length = static_cast<uint16_t>(((a & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT) / divisor);
    if (length == 0) length = 1;
    a = static_cast<uint16_t>((a & ~LINK_LENGTH_MASK) | (length << LINK_LENGTH_SHIFT));
  }
  return true;
}

bool LoadLinks(RoadNetwork& net, const DataFileSet* files) {
  LinkTables t;
  uint16_t n = 0;
  uint32_t l = 0;
  if (!ReadLinkTables(net, files, t, n, l)) return false;
  t.firstLinkLow[n] = static_cast<uint16_t>(l - t.blockBase[n >> NODE_BLOCK_SHIFT]);
  if (!LinkIndexIsSound(t, n, l))
    return Refuse(net, net.FilePath(NETWORK_FILE), "has links to nodes it does not hold, or link ranges out of order");
  if (!ConvertLengths(net, files, t, l)) return false;
  net.links = std::move(t.links);
  net.firstLinkLow = std::move(t.firstLinkLow);
  net.blockBase = std::move(t.blockBase);
  net.nodeCount = n;
  net.linkCount = l;
  return true;
}

bool LoadRouting(RoadNetwork& net, const DataFileSet* files) {
  // The routing part belongs to a network file: without the links or nodes in memory, that file
  // must at least give its node count.
  if (!net.HasParts(NET_LINKS) && !net.HasParts(NET_NODES) && !NetworkFileNodeCount(net.Directory()))
    return Refuse(net, net.FilePath(NETWORK_FILE), "cannot be read");
  Table<ClassParams> classes = AdoptTable<ClassParams>(TableAllocZeroed(ROAD_CLASS_COUNT, sizeof(ClassParams)));
  if (!classes) return Refuse(net, net.FilePath(PARAMS_FILE), "cannot be loaded: not enough memory");
  uint16_t words[3] = {0, 0, 0};
  // The user's saved parameters first (when the data directory keeps them elsewhere), then the
  // directory's own file, so that a damaged state file does not hide the shipped one.
  // Saved parameters of another data set are passed over (data_directory.h).
  const std::string own = net.FilePath(PARAMS_FILE);
  const std::string saved = [&] {
    std::string path = ParamsReadPath(net.Directory());
    return path == own || SavedParamsFitTheDataSet(net.Directory(), path) ? path : own;
  }();
  bool read = false;
  for (const std::string* path : {&saved, &own}) {
    if (path == &own && saved == own) break;
    errno = 0;
    // The directory's own file may be among the bytes already read; a saved one never is.
    DosFile f = *path == own ? OpenDataFileFrom(files, net.Directory(), PARAMS_FILE) : DosOpenFile(path->c_str(), "rb");
    const int error = errno;
    read = f && ReadAll(f.get(), classes.get(), sizeof(ClassParams), ROAD_CLASS_COUNT) &&
           ReadAll(f.get(), &words[0], sizeof(uint16_t), 1) && ReadAll(f.get(), &words[1], sizeof(uint16_t), 1) &&
           ReadAll(f.get(), &words[2], sizeof(uint16_t), 1);
    if (read) break;
    // The reason of the last file tried: the directory's own, when the saved one failed too.
    net.loadFault = DataFault{};
    Refuse(net, *path, f ? std::string("is shorter than 70 bytes") : OpenFailureReason(error));
  }
  if (!read) return false;
  net.loadFault = DataFault{};
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) {
    if (classes[k].speed == 0) classes[k].speed = 1;
    if (classes[k].preference == 0) classes[k].preference = 1;
  }
  net.classes = std::move(classes);
  net.costPerMinute = words[0];
  net.costPerKm = words[1];
  net.routeType = static_cast<RouteType>(words[2]);
  net.costDirty = true;
  return true;
}

bool LoadNodes(RoadNetwork& net, const DataFileSet* files) {
  const std::string path = net.FilePath(NETWORK_FILE);
  uint16_t n = 0;
  Table<NodeRecord> nodes;
  {
    DosFile f = OpenNoted(net, files, NETWORK_FILE);
    if (!f) return false;
    if (!ReadAll(f.get(), &n, sizeof n, 1) || DosSeek(f.get(), 4, SEEK_CUR) != 0)
      return Refuse(net, path, "cannot be read");
    if (net.HasParts(NET_LINKS) && n != net.nodeCount) return Refuse(net, path, "changed while it was read");
    nodes = AdoptTable<NodeRecord>(TableAlloc((size_t(n) ? n : 1) * sizeof(NodeRecord)));
    if (!nodes) return Refuse(net, path, "cannot be loaded: not enough memory");
    if (!ReadAll(f.get(), nodes.get(), sizeof(NodeRecord), n)) return Refuse(net, path, "cannot be read");
  }
  // Nodes are numbered in ascending y.
  for (uint32_t i = 1; i < n; ++i)
    if (nodes[i].y < nodes[i - 1].y)
      return Refuse(net, path, "does not number its nodes in ascending y (node " + std::to_string(i) + ")");
  const std::string boundsPath = net.FilePath(BOUNDS_FILE);
  NetworkBounds bounds{};
  {
    DosFile b = OpenNoted(net, files, BOUNDS_FILE);
    if (!b) return false;
    if (!ReadAll(b.get(), &bounds, sizeof bounds, 1)) return Refuse(net, boundsPath, "is shorter than 8 bytes");
  }
  // The bounds are the extent of the nodes: bounds that leave a node out belong to another network
  // (or are damaged).
  for (uint32_t i = 0; i < n; ++i) {
    const NodeRecord& r = nodes[i];
    if (r.x < bounds.minX || r.x > bounds.maxX || r.y < bounds.minY || r.y > bounds.maxY)
      return Refuse(net, boundsPath,
                    "does not hold the network: node " + std::to_string(i) + " at x " + std::to_string(r.x) + ", y " +
                        std::to_string(r.y) + " lies outside x " + std::to_string(bounds.minX) + ".." +
                        std::to_string(bounds.maxX) + ", y " + std::to_string(bounds.minY) + ".." +
                        std::to_string(bounds.maxY));
  }
  net.nodes = std::move(nodes);
  net.nodeCount = n;
  net.bounds = bounds;
  return true;
}

// Rewrites "params.ra" in one step, so that a failure leaves the old file whole. The load goes on;
// the failure is left in saveFault for the caller to tell.
void WriteParams(RoadNetwork& net) {
  net.saveFault = DataFault{};
  if (!net.paramsWriteBack || !net.classes) return;
  RoutingParams params;
  std::memcpy(params.classes, net.classes.get(), sizeof params.classes);
  params.costPerMinute = net.costPerMinute;
  params.costPerKm = net.costPerKm;
  params.routeType = net.routeType;
  const std::string path = ParamsWritePath(net.Directory());
  errno = 0;
  // The replace first removes the temporary files a write-back killed half-way left beside the
  // file: only the program that writes the file clears them, never one that only reads the data.
  if (!path.empty() && DosReplaceFile(path.c_str(), &params, sizeof params) != 0) {
    const int error = errno;
    net.saveFault =
        DataFault{path, error == EACCES ? std::string("is not writable: kept as it is")
                                        : std::string("cannot be written: ") + std::strerror(error ? error : EIO)};
  } else if (!path.empty() && path != net.FilePath(PARAMS_FILE)) {
    KeepDataSetIdWithSavedParams(net.Directory(), path);
  }
}

bool LoadPart(RoadNetwork& net, uint16_t bit, const DataFileSet* files) {
  switch (bit) {
    case NET_LINKS:
      return LoadLinks(net, files);
    case NET_ROUTING:
      return LoadRouting(net, files);
    case NET_NODES:
      return LoadNodes(net, files);
    case NET_PLACE_INDEX:
      if (net.nameHooks && net.nameHooks->LoadPlaces(net, files)) return true;
      if (net.nameHooks && net.loadFault.file.empty()) net.loadFault = net.nameHooks->LoadFault();
      return false;
    case NET_ROAD_INDEX:
      if (net.nameHooks && net.nameHooks->LoadRoads(net, files)) return true;
      if (net.nameHooks && net.loadFault.file.empty()) net.loadFault = net.nameHooks->LoadFault();
      return false;
    default:
      return false;
  }
}

void ReleasePart(RoadNetwork& net, uint16_t bit) {
  switch (bit) {
    case NET_LINKS:
      FreeLinks(net);
      break;
    case NET_ROUTING:
      WriteParams(net);
      net.classes.reset();
      break;
    case NET_NODES:
      FreeNodes(net);
      break;
    case NET_PLACE_INDEX:
      if (net.nameHooks) net.nameHooks->UnloadPlaces();
      break;
    case NET_ROAD_INDEX:
      if (net.nameHooks) net.nameHooks->UnloadRoads();
      break;
  }
  net.loadedParts = static_cast<uint16_t>(net.loadedParts & ~bit);
  // The count goes with the last part that holds it.
  if (!net.HasParts(NET_LINKS) && !net.HasParts(NET_NODES)) net.nodeCount = 0;
}

// The parts a route search reads: loading or releasing one of them starts every search afresh.
constexpr uint16_t SEARCH_PARTS = NET_LINKS | NET_ROUTING;

}  // namespace

std::optional<uint16_t> LoadNetwork(RoadNetwork& network, uint16_t parts, const DataFileSet* files) {
  const uint16_t entry = network.loadedParts;
  network.loadFault = DataFault{};
  static const uint16_t releaseOrder[] = {NET_ROAD_INDEX, NET_PLACE_INDEX, NET_NODES, NET_ROUTING, NET_LINKS};
  static const uint16_t loadOrder[] = {NET_LINKS, NET_ROUTING, NET_NODES, NET_PLACE_INDEX, NET_ROAD_INDEX};
  for (uint16_t bit : releaseOrder) {
    if ((parts & bit) || !network.HasParts(bit)) continue;
    ReleasePart(network, bit);
    if (bit & SEARCH_PARTS) network.TouchLayout();
  }
  for (uint16_t bit : loadOrder) {
    if (!(parts & bit) || network.HasParts(bit)) continue;
    if (!LoadPart(network, bit, files)) return std::nullopt;
    network.loadedParts |= bit;
    if (bit & SEARCH_PARTS) network.TouchLayout();
  }
  return entry;
}

bool LoadNodeLevels(RoadNetwork& network, const DataFileSet* files) {
  // The node count of the parts in memory, else of the network file (from the set's bytes too).
  std::optional<uint16_t> n;
  if (network.HasParts(NET_LINKS) || network.HasParts(NET_NODES)) {
    n = network.nodeCount;
  } else if (DosFile counts = OpenDataFileFrom(files, network.Directory(), NETWORK_FILE)) {
    uint16_t count = 0;
    if (ReadAll(counts.get(), &count, sizeof count, 1)) n = count;
  }
  if (!n) return false;
  DosFile f = OpenDataFileFrom(files, network.Directory(), LEVELS_FILE);
  if (!f) {
    // A missing file is fine; one the data set check refused is not parsed, and says why.
    if (const ManifestMismatch* refused = files ? files->Refusal(LEVELS_FILE) : nullptr)
      network.loadFault = DataFault{network.FilePath(LEVELS_FILE), refused->reason};
    return false;
  }
  const uint32_t bytes = (uint32_t(*n) + 3) / 4;
  Table<uint8_t> table = AdoptTable<uint8_t>(TableAllocZeroed(bytes ? bytes : 1, 1));
  if (!table) return false;
  const size_t got = bytes ? DosRead(table.get(), 1, bytes, f.get()) : 0;
  network.levels = std::move(table);
  network.levelBytes = bytes;
  return got == bytes;
}

}  // namespace tarvik
