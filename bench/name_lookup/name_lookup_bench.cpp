// Place-name lookups on a table of 65,535 generated Turkish-looking place names: prefix search
// (the entry field), consecutive and random names by ordinal (the completion list), against an
// indexed SQLite table of the same keys and std::lower_bound over the uncompressed sorted keys.
// The table's size is reported against the raw key text and that text compressed by zstd -19
// and gzip -9. NAME_BLOCK_SIZE=n in the environment writes the table with blocks of n bytes
// instead of the writer's default.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dataset/route_data.h"
#include "names/name_fold.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"
#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace {

constexpr size_t PLACES = 65535;

std::string Key(const std::string& name) {
  std::vector<char> out(FoldedKeyCapacity(name.size()));
  FoldName(name.c_str(), out.data(), out.size());
  return out.data();
}

std::string Primary(const std::string& text) {
  std::vector<char> out(FoldedKeyCapacity(text.size()));
  int32_t end = FoldName(text.c_str(), out.data(), out.size());
  return std::string(out.data(), end < 0 ? 0 : static_cast<size_t>(end));
}

// Names built like Turkish village and town names (ISO 8859-1, with the Turkish letters outside
// it transliterated): a root of two or three syllables, often a suffix, sometimes a qualifier
// word before it, with the variants the data set has: minor places ("+"), stations ("Orvel "),
// and a province after "~" for a name used twice.
std::vector<std::string> GenerateNames(size_t count) {
  static const char* onsets[] = {"",  "b", "c", "\xE7", "d", "g",  "h",   "k",   "m", "n",
                                 "p", "s", "t", "y",    "z", "ak", "kar", "bal", "ar"};
  static const char* vowels[] = {"a", "e", "i", "o", "u", "\xF6", "\xFC", "a", "e", "i"};
  static const char* codas[] = {"", "", "r", "l", "n", "k", "t", "m", "z", "y", "s", "rt", "nk", "\xE7"};
  static const char* suffixes[] = {"",
                                   "",
                                   "",
                                   "k\xF6y",
                                   "dere",
                                   "pinar",
                                   "yayla",
                                   "ova",
                                   "tepe",
                                   "hisar",
                                   "bey",
                                   "kent",
                                   "\xF6ren",
                                   "\xE7"
                                   "ay",
                                   "su",
                                   "lar",
                                   "ler",
                                   "li",
                                   "lu",
                                   "ce",
                                   "cik",
                                   "yurt",
                                   "alan",
                                   "\xE7"
                                   "e",
                                   "g\xF6l",
                                   "kaya",
                                   "bel",
                                   "ko\xE7"};
  static const char* qualifiers[] = {"Yeni", "Eski", "B\xFCy\xFCk", "K\xFC\xE7\xFCk", "Asagi", "Yukari", "Orta",
                                     "Kara", "Ak",   "Sari",        "Kizil",          "Bas",   "Dog",    "Kuzey"};
  static const char* provinces[] = {"Adana", "Ankara", "Antalya", "Bolu",   "Bursa", "Canakkale", "Corum", "Erzurum",
                                    "Izmir", "Kars",   "Konya",   "Mardin", "Sivas", "Trabzon",   "Van",   "Yozgat"};
  std::mt19937 rng(2024);
  auto pick = [&](auto& table) { return std::string(table[rng() % (sizeof table / sizeof table[0])]); };
  std::set<std::string> keys;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string root;
    int syllables = 2 + static_cast<int>(rng() % 2);
    for (int s = 0; s < syllables; ++s) root += pick(onsets) + pick(vowels) + pick(codas);
    root += pick(suffixes);
    if (root.size() < 3) continue;
    root[0] = root[0] == '\xE7'   ? '\xC7'
              : root[0] == '\xF6' ? '\xD6'
              : root[0] == '\xFC' ? '\xDC'
                                  : static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    std::string name = root;
    unsigned r = rng() % 100;
    if (r < 15)
      name.insert(0, pick(qualifiers) + " ");
    else if (r < 18)
      name.insert(0, "+");
    else if (r < 19)
      name.insert(0, "Orvel ");
    if (!keys.insert(Key(name)).second) {
      name.push_back('~');  // a second place of the same name
      name.append(pick(provinces));
      if (!keys.insert(Key(name)).second) continue;
    }
    names.push_back(name);
  }
  return names;
}

struct Fixture {
  ScratchDir scratch{"tarvik-name-bench"};
  std::string dir = scratch.str();
  RouteData data{dir};  // the place index of the names written into dir
  std::vector<std::string> names, sortedKeys;
  std::vector<std::string> prefixes;    // typed texts, 1..8 characters of a name
  std::vector<std::string> prefixKeys;  // their search keys
  size_t tableBytes = 0, rawBytes = 0, zstdBytes = 0, gzipBytes = 0;
  sqlite3* db = nullptr;
  sqlite3_stmt* query = nullptr;
};

Fixture* fixture = nullptr;

void Die(const std::string& what) {
  std::fprintf(stderr, "bench_name_lookup: %s\n", what.c_str());
  delete fixture;  // removes its scratch directory
  fixture = nullptr;
  std::exit(1);
}

void Setup() {
  fixture = new Fixture;
  Fixture& f = *fixture;
  if (f.dir.empty()) Die("no scratch directory");
  f.names = GenerateNames(PLACES);

  // A network of as many nodes as places (no links is enough for the index), one place a node.
  std::vector<NodeRecord> nodes(PLACES);
  for (size_t i = 0; i < PLACES; ++i)
    nodes[i] = NodeRecord{static_cast<uint16_t>(i / 2), static_cast<uint16_t>(i % 30000)};
  std::string error;
  if (WriteNetworkFile((f.dir + "/qivdata.ra").c_str(), nodes, std::vector<std::vector<LinkRecord>>(PLACES), &error) !=
      0)
    Die(error);
  std::vector<PlaceNameInput> places;
  for (size_t i = 0; i < PLACES; ++i) places.push_back({f.names[i], {static_cast<NodeIndex>(i)}});
  NameTableWriterOptions options;
  if (const char* s = std::getenv("NAME_BLOCK_SIZE")) options.blockSize = static_cast<uint16_t>(std::atoi(s));
  if (!WritePlaceNameFiles(f.dir.c_str(), places, static_cast<uint16_t>(PLACES), options, &error)) Die(error);
  f.tableBytes = std::filesystem::file_size(f.dir + "/ndname.ra");

  for (const std::string& n : f.names) f.sortedKeys.push_back(Key(n));
  std::sort(f.sortedKeys.begin(), f.sortedKeys.end());
  std::string raw;
  for (const std::string& k : f.sortedKeys) raw += k + "\n";
  f.rawBytes = raw.size();
  std::vector<char> z(ZSTD_compressBound(raw.size()));
  size_t zn = ZSTD_compress(z.data(), z.size(), raw.data(), raw.size(), 19);
  if (ZSTD_isError(zn)) Die("zstd failed");
  f.zstdBytes = zn;
  // gzip -9: a deflate stream at level 9 with the gzip wrapper.
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) Die("zlib failed");
  std::vector<unsigned char> g(deflateBound(&zs, raw.size()));
  zs.next_in = reinterpret_cast<unsigned char*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = g.data();
  zs.avail_out = static_cast<uInt>(g.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) Die("zlib failed");
  f.gzipBytes = zs.total_out;
  deflateEnd(&zs);

  std::mt19937 rng(7);
  for (int i = 0; i < 8192; ++i) {
    const std::string& n = f.names[rng() % f.names.size()];
    size_t len = std::min<size_t>(n.size(), 1 + rng() % 8);
    f.prefixes.push_back(n.substr(0, len));
    f.prefixKeys.push_back(Primary(f.prefixes.back()));
  }

  if (LoadNetwork(f.data.network, NET_PLACE_INDEX) != 0) Die("the place index does not load");
  // The table answers as the sorted keys do.
  for (size_t i = 0; i < f.prefixes.size(); ++i) {
    auto lb = std::lower_bound(f.sortedKeys.begin(), f.sortedKeys.end(), f.prefixKeys[i]);
    if (f.data.names.FindPlaceOrdinal(f.prefixes[i].c_str()) != lb - f.sortedKeys.begin())
      Die("lookup differs from the sorted keys");
  }

  if (sqlite3_open(":memory:", &f.db) != SQLITE_OK) Die("sqlite open");
  sqlite3_exec(f.db, "CREATE TABLE places (key BLOB NOT NULL); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(f.db, "INSERT INTO places (key) VALUES (?)", -1, &insert, nullptr);
  for (const std::string& k : f.sortedKeys) {
    sqlite3_bind_blob(insert, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) Die("sqlite insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(f.db, "COMMIT; CREATE INDEX places_key ON places (key);", nullptr, nullptr, nullptr);
  if (sqlite3_prepare_v2(f.db, "SELECT key FROM places WHERE key >= ? ORDER BY key LIMIT 1", -1, &f.query, nullptr) !=
      SQLITE_OK)
    Die("sqlite prepare");

  std::printf("places %zu, nproc %ld\n", PLACES, ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "raw key text %zu bytes; name table %zu bytes (%.1f %%); zstd -19 %zu bytes (%.1f %%); gzip -9 %zu bytes (%.1f "
      "%%)\n",
      f.rawBytes, f.tableBytes, 100.0 * f.tableBytes / f.rawBytes, f.zstdBytes, 100.0 * f.zstdBytes / f.rawBytes,
      f.gzipBytes, 100.0 * f.gzipBytes / f.rawBytes);
}

void Teardown() {
  if (!fixture) return;
  LoadNetwork(fixture->data.network, 0);
  sqlite3_finalize(fixture->query);
  sqlite3_close(fixture->db);
  delete fixture;
  fixture = nullptr;
}

void BM_FindPlaceOrdinal(benchmark::State& state) {
  const auto& p = fixture->prefixes;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture->data.names.FindPlaceOrdinal(p[i].c_str()));
    if (++i == p.size()) i = 0;
  }
}
BENCHMARK(BM_FindPlaceOrdinal);

// The same prefixes folded the same way, then the first key not below them in SQLite.
void BM_SqlitePrefix(benchmark::State& state) {
  const auto& p = fixture->prefixes;
  sqlite3_stmt* q = fixture->query;
  size_t i = 0;
  for (auto _ : state) {
    std::string key = Primary(p[i]);
    sqlite3_bind_blob(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_blob(q, 0));
    sqlite3_reset(q);
    if (++i == p.size()) i = 0;
  }
}
BENCHMARK(BM_SqlitePrefix);

void BM_LowerBoundSortedKeys(benchmark::State& state) {
  const auto& p = fixture->prefixes;
  const auto& keys = fixture->sortedKeys;
  size_t i = 0;
  for (auto _ : state) {
    std::string key = Primary(p[i]);
    benchmark::DoNotOptimize(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    if (++i == p.size()) i = 0;
  }
}
BENCHMARK(BM_LowerBoundSortedKeys);

void BM_PlaceNameAtConsecutive(benchmark::State& state) {
  int32_t n = 0;
  const int32_t count = fixture->data.names.PlaceNameCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture->data.names.PlaceNameAt(n));
    if (++n == count) n = 0;
  }
}
BENCHMARK(BM_PlaceNameAtConsecutive);

void BM_PlaceNameAtRandom(benchmark::State& state) {
  std::mt19937 rng(11);
  std::vector<int32_t> ordinals(8192);
  const int32_t count = fixture->data.names.PlaceNameCount();
  for (int32_t& o : ordinals) o = static_cast<int32_t>(rng() % count);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture->data.names.PlaceNameAt(ordinals[i]));
    if (++i == ordinals.size()) i = 0;
  }
}
BENCHMARK(BM_PlaceNameAtRandom);

void BM_TableSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fixture->tableBytes);
  const Fixture& f = *fixture;
  state.counters["table_bytes"] = static_cast<double>(f.tableBytes);
  state.counters["raw_bytes"] = static_cast<double>(f.rawBytes);
  state.counters["zstd19_bytes"] = static_cast<double>(f.zstdBytes);
  state.counters["gzip9_bytes"] = static_cast<double>(f.gzipBytes);
  state.counters["table_pct_raw"] = 100.0 * f.tableBytes / f.rawBytes;
}
BENCHMARK(BM_TableSize)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Setup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Teardown();
  return 0;
}
