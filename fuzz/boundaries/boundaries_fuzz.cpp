// Fuzz target: the boundary-line reader. The input is a window (four little-endian signed 16-bit
// numbers x1, y1, x2, y2, in the grid the boundary file uses) followed by the bytes of "bound.ra".
// The lines are drawn into a 312 x 279 view on the headless screen without a clip rectangle, so
// every pixel they set must lie inside the viewport (segments are clipped in world coordinates),
// and the line style must be solid afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/common/fuzz_files.h"
#include "map/boundaries.h"
#include "map/map_view.h"
#include "network/data_directory.h"
#include "network/road_network.h"
#include "platform/graphics.h"

using namespace tarvik;

namespace {

constexpr ScreenRect VIEWPORT = {320, 446, 631, 168};

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static bool ready = SetVideoMode(VIDEO_VGA_16) > 0;
  FUZZ_CHECK(ready);
  WorldRect window = {S16(data), S16(data + 2), S16(data + 4), S16(data + 6)};
  fuzzfiles::WriteFile(fuzzfiles::ScratchPath(BOUNDARY_FILE), data + 8, size - 8);

  // The lines alone: the view's network has nothing loaded.
  static const RoadNetwork unloaded{std::string(fuzzfiles::ScratchDir())};
  MapView* view = MapViewCreate(unloaded, VIEWPORT, window, 1, -1);
  FUZZ_CHECK(view != nullptr);
  SetBoundaryPen(view, 9, static_cast<uint16_t>(size * 2654435761u >> 16), 1);
  SetColor(0);
  DrawRectangle(GFX_FILL, 0, 0, 639, 479);
  DrawBoundaries(view, fuzzfiles::ScratchDir());
  FUZZ_CHECK(GetLineStyle() == 0xFFFF);
  int16_t w = 0, h = 0, colours = 0;
  const uint8_t* screen = ScreenBuffer(&w, &h, &colours);
  FUZZ_CHECK(screen != nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (screen[y * w + x] != 0)
        FUZZ_CHECK(x >= VIEWPORT.x1 && x <= VIEWPORT.x2 && y >= VIEWPORT.y2 && y <= VIEWPORT.y1);
  MapViewDestroy(view);
  return 0;
}
