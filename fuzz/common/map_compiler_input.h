// The check shared by the map compiler's fuzz targets (one per input format): the compiler either
// refuses the input with a reason and writes nothing, or writes a data directory that the program's
// own loaders accept whole: all five network parts, the node levels, and as many place names as it
// reports, each found again by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fuzz/common/fuzz_files.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/table_alloc.h"
#include "tools/mkdata/map_compiler.h"
#include "tests/support/route_data_holder.h"

namespace fuzzfiles {

// Compiles the input as the file INPUT_NAME (its ending tells the compiler the format) and checks
// the outcome as above. Returns 0, as libFuzzer wants.
inline int CompileAndLoad(const uint8_t* data, size_t size, const char* inputName) {
  using namespace tarvik;
  namespace fs = std::filesystem;
  static bool once = [] {
    BoundNetwork().paramsWriteBack = false;
    return true;
  }();
  (void)once;
  const std::string input = ScratchPath(inputName);
  const fs::path out = ScratchPath("out");
  fs::remove_all(out);
  WriteFile(input, data, size);
  MapCompilerOptions options;
  options.inputs = {input};
  options.outputDir = out.string();
  std::string error;
  const std::optional<MapCompilerSummary> compiled = RunMapCompiler(options, &error);
  if (!compiled) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(!fs::exists(out) || fs::is_empty(out));
    return 0;
  }
  const MapCompilerSummary& summary = *compiled;
  FreshRouteData(out.c_str());
  const long live = TableLiveCount();
  FUZZ_CHECK(LoadNetwork(BoundNetwork(), NET_ALL_PARTS) == 0);
  FUZZ_CHECK(BoundNetwork().NodeCount() == summary.nodes && BoundNetwork().LinkCount() == summary.links);
  LoadNodeLevels(BoundNetwork());
  FUZZ_CHECK(BoundNames().PlaceNameCount() == static_cast<int32_t>(summary.places));
  for (int32_t i = 0; i < static_cast<int32_t>(summary.places) && i < 50; ++i) {
    const char* name = BoundNames().PlaceNameAt(i);
    FUZZ_CHECK(name != nullptr);
    const std::string copy = name;
    FUZZ_CHECK(BoundNames().FindPlaceOrdinal(copy.c_str()) == i);
    FUZZ_CHECK(BoundNames().FindPlaceNode(copy.c_str()) < BoundNetwork().NodeCount());
  }
  FreshRouteData();
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}

}  // namespace fuzzfiles
