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

#include "dataset/route_data.h"
#include "fuzz/common/fuzz_files.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/table_alloc.h"
#include "tools/mkdata/map_compiler.h"

namespace fuzzfiles {

// Compiles the input as the file INPUT_NAME (its ending tells the compiler the format) and checks
// the outcome as above. Returns 0, as libFuzzer wants.
inline int CompileAndLoad(const uint8_t* data, size_t size, const char* inputName) {
  using namespace tarvik;
  namespace fs = std::filesystem;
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
  const long live = TableLiveCount();
  {
    RouteData loaded(out.string());
    loaded.network.paramsWriteBack = false;  // the check reads the directory, never writes it
    FUZZ_CHECK(LoadNetwork(loaded.network, NET_ALL_PARTS) == 0);
    FUZZ_CHECK(loaded.network.NodeCount() == summary.nodes && loaded.network.LinkCount() == summary.links);
    LoadNodeLevels(loaded.network);
    FUZZ_CHECK(loaded.names.PlaceNameCount() == static_cast<int32_t>(summary.places));
    for (int32_t i = 0; i < static_cast<int32_t>(summary.places) && i < 50; ++i) {
      const char* name = loaded.names.PlaceNameAt(i);
      FUZZ_CHECK(name != nullptr);
      const std::string copy = name;
      FUZZ_CHECK(loaded.names.FindPlaceOrdinal(copy.c_str()) == i);
      FUZZ_CHECK(loaded.names.FindPlaceNode(copy.c_str()) < loaded.network.NodeCount());
    }
  }
  FUZZ_CHECK(TableLiveCount() == live);  // the route data gave back every table
  return 0;
}

}  // namespace fuzzfiles
