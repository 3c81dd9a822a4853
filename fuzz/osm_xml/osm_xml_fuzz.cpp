// Fuzz target: the map compiler's OpenStreetMap XML input, read by libosmium, generalised and
// compiled (the shared check: refused with a reason and nothing written, or a data directory the
// loaders accept whole).
#include <cstddef>
#include <cstdint>

#include "fuzz/common/map_compiler_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzfiles::CompileAndLoad(data, size, "in.osm");
}
