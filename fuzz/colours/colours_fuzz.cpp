// Fuzz target: the colour files. One container input (see fuzz/common/fuzz_files.h) carries
// "pcol.dat" (UI palette beside the program) and "colors.dat" (map colours in the data directory);
// a leading 'm' runs in the two-colour mode, which makes the program monochrome. The palettes are
// loaded as the start-up loads them and the whole main screen and a map view are drawn with them:
// whatever colour numbers the files hold, every pixel must be a colour of the mode.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "screen/display_setup.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "fuzz/common/fuzz_files.h"
#include "control/main_screen.h"
#include "map/map_view.h"
#include "map/standard_view.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "platform/table_alloc.h"
#include "screen/ui_state.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace {

const std::vector<const char*> FILES = {"pcol.dat", "colors.dat"};

// A small network in the scratch directory, so that the map view has roads of every class to draw.
void WriteNetwork() {
  NetworkBuilder b;
  uint32_t prev = b.AddNode(0, 0);
  for (uint16_t i = 1; i < 24; ++i) {
    uint32_t n = b.AddNode(static_cast<uint16_t>(i * 97 % 1000), static_cast<uint16_t>(i * 40));
    b.AddRoad(prev, n, static_cast<uint16_t>(i % 16), 50);
    prev = n;
  }
  if (b.Write(fuzzfiles::ScratchDir().c_str()) != 0) std::abort();
}

// The network of the scratch directory, written and loaded once for the whole run (and kept to its
// end: the views of every input draw it).
const RoadNetwork* LoadedNetwork() {
  static const RoadNetwork* network = [] {
    WriteNetwork();
    auto* loaded = new RoadNetwork(fuzzfiles::ScratchDir());
    return LoadNetwork(*loaded, NET_LINKS | NET_NODES).has_value() ? loaded : nullptr;
  }();
  return network;
}

void CheckScreen() {
  int16_t w = 0, h = 0, colours = 0;
  const uint8_t* screen = ScreenBuffer(&w, &h, &colours);
  FUZZ_CHECK(screen != nullptr);
  for (int32_t i = 0; i < int32_t(w) * h; ++i) FUZZ_CHECK(screen[i] < colours);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    // The program's font lies beside the programs of the build.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / FONT_FILE;
    return LoadedNetwork() != nullptr && RegisterFonts(self.c_str()) > 0;
  }();
  FUZZ_CHECK(once);
  const RoadNetwork& network = *LoadedNetwork();
  fuzzfiles::WriteContainer(data, size, FILES);
  const bool mono = size > 0 && data[0] == 'm';
  UiState ui;
  UiStateScope uiScope(ui);
  FUZZ_CHECK(SetVideoMode(mono ? VIDEO_VGA_2 : VIDEO_VGA_16) > 0);
  const long live = TableLiveCount();

  // The palette is looked for beside the program: a DOS path ending in its directory's '\'.
  std::string dosDir = fuzzfiles::ScratchDir() + "/";
  for (char& c : dosDir)
    if (c == '/') c = '\\';
  LoadUiPalette((dosDir + PALETTE_FILE).c_str());
  FUZZ_CHECK(!mono || Ui().monochrome);
  PrepareMapColours(network);
  FUZZ_CHECK(SelectFont(12) != -1);

  // The screen as the program draws it at start-up, then the two kinds of map.
  LayoutCellMetrics();
  LayoutFrame();
  LayoutPanelBox();
  DrawMainScreen(network);
  CheckScreen();
  MapView* view = OpenMapView(network, ScreenRect{330, 440, 630, 60});
  if (view) {
    DrawMapView(view);
    ApplyOverviewColours(view);
    DrawMapView(view);
    MapViewDestroy(view);
  }
  CheckScreen();
  ReleaseScreenLayout();
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}
