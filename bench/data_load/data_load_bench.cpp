// The Turkey data set: compiling its sources with the map compiler against parsing the same
// GeoJSON alone (the compiler's floor); loading it with LoadNetwork (all five parts) against
// reading the same files' bytes into memory; and loading it as the route tool and the HTTP service
// do (LoadRouteData: the sidecar, the manifest's check of every file, the network from the bytes
// the check read, the roads' lines) against reading every file of the data set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dataset/route_data.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "tools/mkdata/map_compiler.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace {

// Times the map compiler and the network loader over one set of source files, each beside a
// baseline that does little more than read the input. TurkeyOptions names the inputs and Scratch a
// directory for the output. The compile benchmark writes there inside its timed loop; the load and
// read benchmarks each compile once beforehand through a TurkeyDir, whose destructor deletes the
// files. Loading goes through process-wide state, the bound network and the data directory
// setting, so that benchmark resets the setting while its directory still exists.
const std::string SRC = TARVIK_TR_SOURCES;

MapCompilerOptions TurkeyOptions(const std::string& out) {
  MapCompilerOptions o;
  o.settings = SRC + "/settings.json";
  o.inputs = {SRC + "/places.geojson", SRC + "/roads.geojson", SRC + "/boundaries.geojson"};
  o.outputDir = out;
  return o;
}

std::string Scratch(const char* what) {
  return (std::filesystem::temp_directory_path() /
          (std::string("tarvik_bench_") + what + "_" + std::to_string(::getpid())))
      .string();
}

void BM_CompileTurkey(benchmark::State& state) {
  const std::string out = Scratch("compile");
  std::string error;
  std::optional<MapCompilerSummary> summary;
  for (auto _ : state) {
    summary = RunMapCompiler(TurkeyOptions(out), &error);
    if (!summary) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  if (!summary) return;
  uintmax_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(out)) bytes += e.file_size();
  state.counters["nodes"] = summary->nodes;
  state.counters["links"] = summary->links;
  state.counters["bytes_on_disk"] = static_cast<double>(bytes);
  std::filesystem::remove_all(out);
}
BENCHMARK(BM_CompileTurkey)->Unit(benchmark::kMillisecond);

void BM_ParseTurkeyGeoJson(benchmark::State& state) {
  for (auto _ : state) {
    size_t features = 0;
    // The range is a data member of a temporary, which keeps the whole options object alive until
    // the loop ends.
    for (const std::string& path : TurkeyOptions("").inputs) {
      std::ifstream in(path, std::ios::binary);
      nlohmann::json j = nlohmann::json::parse(in);
      // An object without that key adds 0: operator[] inserts a null, whose size is 0.
      features += j["features"].size();
    }
    benchmark::DoNotOptimize(features);
  }
}
BENCHMARK(BM_ParseTurkeyGeoJson)->Unit(benchmark::kMillisecond);

class TurkeyDir {
 public:
  TurkeyDir() : dir_(Scratch("load")) {
    std::string error;
    ok_ = RunMapCompiler(TurkeyOptions(dir_), &error).has_value();
  }
  ~TurkeyDir() { std::filesystem::remove_all(dir_); }
  const std::string& Path() const { return dir_; }
  bool Ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

void BM_LoadTurkeyNetwork(benchmark::State& state) {
  TurkeyDir data;
  if (!data.Ok()) {
    state.SkipWithError("compile failed");
    return;
  }
  TestWorkspace workspace(data.Path());
  RoadNetwork& network = workspace.network();
  for (auto _ : state) {
    if (LoadNetwork(network, 31) != 0) state.SkipWithError("load failed");
    state.PauseTiming();
    LoadNetwork(network, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTurkeyNetwork)->Unit(benchmark::kMicrosecond);

// Reads each file with one read into the buffer (the floor a loader is measured against); the bytes
// read in all.
size_t ReadFilesWhole(const std::vector<std::string>& files, std::vector<char>* buffer) {
  size_t total = 0;
  for (const std::string& f : files) {
    FILE* in = std::fopen(f.c_str(), "rb");
    if (!in) continue;
    total += std::fread(buffer->data(), 1, buffer->size(), in);
    std::fclose(in);
  }
  return total;
}

void BM_ReadTurkeyFiles(benchmark::State& state) {
  TurkeyDir data;
  std::vector<std::string> files;
  for (const char* f :
       {"qivdata.ra", "minmax.ra", "unicorn.ra", "params.ra", "ndname.ra", "ndind.ra", "rdname.ra", "rdind.ra"})
    files.push_back(data.Path() + "/" + f);
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ReadFilesWhole(files, &buffer));
}
BENCHMARK(BM_ReadTurkeyFiles)->Unit(benchmark::kMicrosecond);

void BM_LoadTurkeyRouteData(benchmark::State& state) {
  TurkeyDir data;
  if (!data.Ok()) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    RouteDataFailure failure;
    std::unique_ptr<RouteData> loaded = LoadRouteData(data.Path(), NET_ALL_PARTS, &failure);
    if (!loaded) state.SkipWithError(failure.fault.reason.c_str());
    benchmark::DoNotOptimize(loaded.get());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTurkeyRouteData)->Unit(benchmark::kMicrosecond);

// Every file of the data set read whole with one read each, the floor of loading it.
void BM_ReadTurkeyDataSet(benchmark::State& state) {
  TurkeyDir data;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::vector<char> buffer(8 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ReadFilesWhole(files, &buffer));
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadTurkeyDataSet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
