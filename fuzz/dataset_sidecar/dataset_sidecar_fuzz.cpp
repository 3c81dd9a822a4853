// Any bytes as a data set's sidecar (dataset.json): it is refused, or what it holds reads back the
// same after writing it again; the names cut out before parsing never take the rest with them.
#include <cstdint>
#include <string>

#include "fuzz/common/fuzz_files.h"
#include "network/dataset_sidecar.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  DataSetSidecar sidecar;
  std::string reason;
  if (ParseDataSetSidecar(text, &sidecar, &reason) != SidecarStatus::Loaded) {
    FUZZ_CHECK(!reason.empty());
    return 0;
  }
  // Asking for names never fails: names that cannot be read are none.
  const size_t places = sidecar.Places().size();
  sidecar.Place("Ankara");
  sidecar.Road("E80");
  double x = 0, y = 0;
  sidecar.projection.ToGrid(sidecar.projection.ToWgs84(100, 200), &x, &y);
  DataSetSidecar again;
  FUZZ_CHECK(ParseDataSetSidecar(FormatDataSetSidecar(sidecar), &again, &reason) == SidecarStatus::Loaded);
  FUZZ_CHECK(again.id == sidecar.id);
  FUZZ_CHECK(again.manifest.size() == sidecar.manifest.size());
  FUZZ_CHECK(again.Places().size() == places);
  return 0;
}
