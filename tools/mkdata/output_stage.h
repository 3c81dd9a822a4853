// The map compiler's output stage: numbers the built network as the network file wants it and
// writes the whole data directory (network, name tables, boundary lines, map colours, the sidecar
// with its manifest) into a stage beside the target and switches it in whole (data_set_switch.h); a
// failed run leaves the target as it was.
#pragma once

#include <string>

#include "tools/mkdata/map_compiler.h"
#include "tools/mkdata/network_builder.h"

namespace tarvik {

// Writes the data set of net into dir, and the UI palette to `palette` when it is not empty; fills
// *summary. Refuses (compiler_refusal.h) what cannot be written, naming the file.
void WriteDataSet(const CompiledNetwork& net, const std::string& dir, const std::string& palette,
                  MapCompilerSummary* summary);

}  // namespace tarvik
