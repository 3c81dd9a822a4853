// Fuzz target: the name tables with their index files. One container input (see
// fuzz/common/fuzz_files.h) carries "ndname.ra", "ndind.ra", "rdname.ra", "rdind.ra", the head of
// "qivdata.ra" (the counts the index loaders size by) and "query", typed texts one a line. Each
// table is opened on its own and read whole, by blocks, by ordinal and by search; then the pairs
// are loaded as the network loader loads them and looked up by node, link and text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_files.h"
#include "names/name_index.h"
#include "names/name_table.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "platform/table_alloc.h"
#include "dataset/route_data.h"

using namespace tarvik;

namespace {

const std::vector<const char*> FILES = {"qivdata.ra", "ndname.ra", "ndind.ra", "rdname.ra", "rdind.ra", "query"};

// Decoded keys always fit the key buffer.
void CheckKey(const NameTable* t, const char* key) {
  FUZZ_CHECK(key == t->key);
  FUZZ_CHECK(std::strlen(key) < t->maxKeyLength);
}

std::vector<std::string> Queries(bool present) {
  std::vector<std::string> q;
  if (!present) return {"a", "", "Ank"};
  std::string path = fuzzfiles::ScratchPath("query");
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  char buf[512];
  size_t n;
  while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  if (f) std::fclose(f);
  size_t start = 0;
  while (start <= text.size() && q.size() < 16) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    q.push_back(text.substr(start, end - start));  // may hold NULs: the lookups see the text up to one
    start = end + 1;
  }
  return q;
}

void ExerciseTable(const char* name, const std::vector<std::string>& queries) {
  std::string path = fuzzfiles::ScratchPath(name);
  NameTable* t = NameTableOpen(path.c_str());
  if (!t) return;
  const int32_t count = NameTableCount(t);
  FUZZ_CHECK(count >= 1);
  // Whole table, block by block.
  int32_t seen = 0;
  for (int32_t b = 0; b < t->blockCount && seen < 4000; ++b) {
    if (!NameTableLoadBlock(t, b)) continue;
    do {
      CheckKey(t, t->key);
      FUZZ_CHECK(t->entryIndex >= 0 && t->entryIndex < t->entryCount);
      ++seen;
    } while (NameTableNext(t) && seen < 4000);
  }
  FUZZ_CHECK(!NameTableLoadBlock(t, -1) && !NameTableLoadBlock(t, t->blockCount));
  // By ordinal: forward, a few backward jumps, and past the ends.
  for (int32_t i = 0; i < count && i < 600; ++i) {
    const char* k = NameTableSeek(t, i);
    if (k) {
      CheckKey(t, k);
      FUZZ_CHECK(NameTableOrdinal(t) == i);
    }
  }
  for (int32_t i : {count - 1, count / 2, 0, count, -1}) {
    const char* k = NameTableSeek(t, i);
    if (i < 0 || i >= count) FUZZ_CHECK(k == nullptr);
    const char* d = NameTableNameAt(t, i);
    if (d) FUZZ_CHECK(std::strlen(d) < 2u * t->maxKeyLength);
  }
  // By text.
  for (const std::string& q : queries) {
    const char* k = NameTableFind(t, q.c_str());
    if (k) {
      CheckKey(t, k);
      FUZZ_CHECK(std::strncmp(k, q.c_str(), std::strlen(q.c_str())) == 0);
      FUZZ_CHECK(NameTableOrdinal(t) >= 0 && NameTableOrdinal(t) < count);
    }
    const char* d = NameTableLookup(t, q.c_str());
    if (d) FUZZ_CHECK(std::strlen(d) < 2u * t->maxKeyLength);
  }
  FUZZ_CHECK(NameTableLookup(t, nullptr) == nullptr || NameTableOrdinal(t) >= 0);
  FUZZ_CHECK(NameTableClose(t));
}

// The pairs as the network loader opens them (without the network itself in memory), looked up by
// node, link and text; everything is released again when the route data goes.
void ExercisePairs(const std::string& directory, const std::vector<std::string>& queries) {
  RouteData data(directory);
  data.network.paramsWriteBack = false;
  const int places = (LoadNetwork(data.network, data.network.LoadedParts() | NET_PLACE_INDEX) ? 0 : -1);
  const int roads = (LoadNetwork(data.network, data.network.LoadedParts() | NET_ROAD_INDEX) ? 0 : -1);
  FUZZ_CHECK(places == 0 || data.names.PlaceTable() == nullptr);
  FUZZ_CHECK(roads == 0 || data.names.RoadTable() == nullptr);
  const int32_t placeCount = data.names.PlaceNameCount();
  if (places == 0) {
    for (uint32_t n = 0; n < 64; ++n) data.names.PlaceNameOfNode(static_cast<NodeIndex>(n));
    data.names.PlaceNameOfNode(NONODE);
    data.names.PlaceNameOfNode(0xFFFE);
    for (int32_t i = 0; i < placeCount && i < 64; ++i) {
      const char* name = data.names.PlaceNameAt(i);
      if (!name) continue;
      std::string copy = name;
      int32_t ordinal = data.names.FindPlaceOrdinal(copy.c_str());
      FUZZ_CHECK(ordinal >= -1 && ordinal < placeCount);
      data.names.FindPlaceNode(copy.c_str());
    }
    for (const std::string& q : queries) {
      data.names.FindPlaceOrdinal(q.c_str());
      data.names.FindPlaceNode(q.c_str());
    }
    data.names.PlaceNameAt(-1);
    data.names.PlaceNameAt(placeCount);
  }
  if (roads == 0) {
    for (LinkIndex l = 0; l < 64; ++l) data.names.RoadNameOf(l);
    data.names.RoadNameOf(NOROAD);
    data.names.RoadNameOf(0xFFFFFFFE);
  }
  LoadNetwork(data.network, data.network.LoadedParts() & ~NET_ROAD_INDEX);
  LoadNetwork(data.network, data.network.LoadedParts() & ~NET_PLACE_INDEX);
  LoadNetwork(data.network, data.network.LoadedParts() & ~NET_PLACE_INDEX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] { return true; }();
  (void)once;
  std::vector<bool> present = fuzzfiles::WriteContainer(data, size, FILES);
  const long live = TableLiveCount();
  const std::vector<std::string> queries = Queries(present[5]);

  ExerciseTable("ndname.ra", queries);
  ExerciseTable("rdname.ra", queries);
  FUZZ_CHECK(TableLiveCount() == live);

  ExercisePairs(fuzzfiles::ScratchDir(), queries);
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}
