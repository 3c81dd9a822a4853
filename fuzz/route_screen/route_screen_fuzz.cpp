// Fuzz target: a whole data directory (the network files with both name tables and their index
// files, in one container input, see fuzz/common/fuzz_files.h) taken through the result screen as
// the program shows it: the main screen is laid out and drawn, a route is computed between the two
// ends of the network and between the first and last named places, and the result screen is run
// with F3, F4, F5, the stop keys, F8 (the listing into "route.txt") and F7 (no printer) typed by
// a key script. Names, routes and alerts of any shape must stay inside the program's buffers, and
// everything must be given back when the screen and the network are released.
#include <memory>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/display_setup.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "fuzz/common/fuzz_files.h"
#include "control/program.h"
#include "control/main_screen.h"
#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/table_alloc.h"
#include "presentation/result_screen.h"
#include "presentation/route_listing.h"
#include "presentation/route_panel.h"
#include "presentation/stop_table.h"
#include "screen/ui_state.h"
#include "tests/support/test_workspace.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

const std::vector<const char*> FILES = {"qivdata.ra", "minmax.ra", "unicorn.ra", "params.ra", "nlevels.ra",
                                        "ndname.ra",  "ndind.ra",  "rdname.ra",  "rdind.ra"};

void KeysEnded() {}

void TypeKeys(const char* script) {
  KeyScript steps;
  std::string error;
  if (!ParseKeyScript(script, &steps, &error)) std::abort();
  SetScriptKeySource(steps);
}

void Show(RouteWorkspace& data, NodeIndex s, NodeIndex d) {
  if (s == NONODE || d == NONODE || s == d) return;
  TypeKeys("{Enter}");  // answers an alert of the search, if any
  LinkIndex* links = ComputeReportedRoute(data, s, d);
  if (!links) return;
  TypeKeys("{F3}{F4}{F4}{F4}{F5}{Down}{Down}{PgDn}{PgDn}{Up}{PgUp}{F3}{F5}{F8}{Enter}{F9}{F7}{F9}{F9}{Esc}");
  ShowRouteResult(data, s, d, links);  // frees links
  data.alternatives.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    // The listing goes to "route.txt" in the current directory: the scratch directory.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / FONT_FILE;
    if (::chdir(fuzzfiles::ScratchDir().c_str()) != 0) return false;
    SetKeyEndHandler(KeysEnded);
    return SetVideoMode(VIDEO_VGA_16) > 0 && RegisterFonts(self.c_str()) > 0;
  }();
  FUZZ_CHECK(once);
  fuzzfiles::WriteContainer(data, size, FILES);
  TestWorkspace workspace(fuzzfiles::ScratchDir());
  RouteWorkspace& routeData = *workspace;
  const long live = TableLiveCount();
  if (!LoadNetwork(routeData.network, NET_ALL_PARTS)) {
    LoadNetwork(routeData.network, 0);
    workspace.Drop();
    FUZZ_CHECK(TableLiveCount() == live);
    return 0;
  }
  LoadNodeLevels(routeData.network);

  auto program = std::make_unique<Program>();
  auto scope = std::make_unique<ProgramScope>(*program);
  FUZZ_CHECK(SetVideoMode(VIDEO_VGA_16) > 0);
  Ui().layout.video = GetVideoConfig();
  LoadUiPalette("\\nonexistent\\pcol.dat");
  FUZZ_CHECK(SelectFont(12) != -1);
  LayoutCellMetrics();
  DrawFrame();
  InstallStatusAlerts();
  PrepareMapColours(routeData.network);
  DrawMainScreen(routeData.network);

  const uint16_t n = routeData.network.NodeCount();
  if (n >= 2) Show(routeData, 0, static_cast<NodeIndex>(n - 1));
  NameIndex& names = routeData.names;
  const int32_t places = names.PlaceNameCount();
  if (places >= 2) {
    std::string first = names.PlaceNameAt(0) ? names.PlaceNameAt(0) : "";
    std::string last = names.PlaceNameAt(places - 1) ? names.PlaceNameAt(places - 1) : "";
    Show(routeData, names.FindPlaceNode(first.c_str()), names.FindPlaceNode(last.c_str()));
  }

  ResetKeyboard();
  SetKeyEndHandler(KeysEnded);
  ReleaseScreenLayout();
  scope.reset();
  program.reset();  // with the ring picture kept from one route to the next
  LoadNetwork(routeData.network, 0);
  workspace.Drop();
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}
