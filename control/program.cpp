#include "control/program.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "control/command_line.h"
#include "control/entry_field.h"
#include "control/main_screen.h"
#include "control/start_up.h"
#include "control/title_screen.h"
#include "map/map_view.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/graphics.h"
#include "platform/platform_main.h"
#include "presentation/result_screen.h"
#include "presentation/route_maps.h"
#include "screen/display_setup.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/startup_options.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"
#include "dataset/route_workspace.h"
#include "presentation/route_query.h"
#include "platform/narrow.h"

namespace tarvik {

Program& CurrentProgram() {
  if (Program* current = StateScope<Program>::Current()) return *current;
  static Program defaults;
  return defaults;
}

namespace {

// The From and To entries and the route between them, one query per turn.
[[noreturn]] void EndWhenKeysEnded() { EndProgram(); }
}  // namespace

void Shutdown() {
  if (RouteWorkspace* data = CurrentProgram().routeData.get()) {
    RoadNetwork& network = data->network;
    LoadNetwork(network, 0);
    // The screen is about to go: a routing parameter file that could not be written back is told
    // on standard error (the old file is whole; the run's status stays).
    if (!network.saveFault.file.empty())
      std::fprintf(stderr, "tarvik: the routing parameters were not saved: %s\n",
                   DescribeDataFault(network.saveFault, network.Directory()).c_str());
  }
  SetVideoModeRows(Ui().layout.savedMode, Ui().layout.savedRows);
}

bool ConfirmQuit() {
  StatusPrintf(MESSAGES[MSG_QUIT]);
  int key = ReadKey();
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  if (key == yesKey) return true;
  StatusPrintf(MESSAGES[MSG_PROMPT]);
  return false;
}

void ReadCommandLine(int argc, char** argv) {
  ParseCommandLine(argc, argv);
  if (!Ui().options.dataDirectoryGiven) Ui().options.dataDirectory = DefaultDataDirectory();
}

void LoadCheckedNetwork(RouteWorkspace& data, const DataSetCheck& check) {
  if (!LoadNetwork(data.network, NET_ALL_PARTS, &check.files)) {
    // The message names the file at fault (a name table, "params.ra", ...), and standard error
    // says what is wrong with it.
    const RoadNetwork& network = data.network;
    std::fprintf(stderr, "tarvik: %s\n", DescribeDataFault(network.loadFault, network.Directory()).c_str());
    FatalError(Severity::NetworkMissing, MESSAGES[MSG_NO_NETWORK],
               DataFaultPath(network.loadFault, network.Directory()).c_str());
  }
  LoadNodeLevels(data.network, &check.files);
}

int StartUp(int argc, char** argv, RouteWorkspace& data) {
  const std::string& directory = data.network.Directory();

  const VideoConfig before = GetVideoConfig();
  Ui().layout.savedMode = before.mode;
  Ui().layout.savedRows = before.textRows;
  SetShutdownHandler(Shutdown);

  SetVideoModeRows(VIDEO_TEXT, 25);
  // A text mode (3, also as -65533, which wraps to it) is set without complaint but cannot be
  // drawn on: it is refused like every other mode the program cannot draw, and the screen stays
  // in the text mode it is in.
  if (SetVideoMode(Ui().options.videoMode) == 0 || GetVideoConfig().bitsPerPixel == 0)
    FatalError(Severity::Notice, MESSAGES[MSG_NO_GRAPHICS]);
  Ui().layout.video = GetVideoConfig();
  if (Ui().layout.video.yPixels == 200) Ui().options.fontHeight = 8;

  if (SetUpFonts(argc > 0 ? argv[0] : nullptr, Ui().options.fontHeight) == -1) {
    Shutdown();
    std::printf(MESSAGES[MSG_NO_MEMORY], 1000L);
    std::fflush(stdout);
    std::fprintf(stderr, "tarvik: no font of height %d can be selected\n", Ui().options.fontHeight);
    PlatformExit(EXIT_FONT_NOT_SELECTABLE);
  }
  LayoutCellMetrics();

  DrawFrame();
  InstallStatusAlerts();

  DrawTitleScreen();
  StatusPrintf(MESSAGES[MSG_INITIALISING]);
  // The data set's manifest, when the compiler left one: a file of another set (or a damaged one)
  // would otherwise give confident wrong routes.
  if (tarvik::IsPresentButNoDirectory(directory)) {
    std::fprintf(stderr, "tarvik: the data directory '%s' is not a directory\n", directory.c_str());
    FatalError(Severity::NetworkMissing, MESSAGES[MSG_NO_NETWORK], directory.c_str());
  }
  {
    // The check's bytes are the ones loaded; they go once the network holds what it needs of them.
    tarvik::DataSetSidecar sidecar;
    tarvik::DataSetCheck check = tarvik::CheckDataSet(directory, &sidecar);
    if (const std::optional<tarvik::ManifestMismatch>& bad = check.problem) {
      const bool sidecarItself = bad->file == tarvik::DATASET_SIDECAR_FILE;
      std::fprintf(stderr, "tarvik: %s in '%s' %s%s\n", bad->file.c_str(), directory.c_str(), bad->reason.c_str(),
                   sidecarItself ? "" : "; it does not belong to the data set");
      FatalError(Severity::NetworkMissing,
                 sidecarItself ? "The data set description '%s' in '%s' is damaged."
                               : "The file '%s' does not belong to the data set in '%s'.",
                 bad->file.c_str(), directory.c_str());
    }
    LoadCheckedNetwork(data, check);
  }
  StatusPrintf(MESSAGES[MSG_PRESS_KEY]);
  if (ReadKey() < 0) EndWhenKeysEnded();
  StatusPrintf(MESSAGES[MSG_INITIALISING]);
  EraseTitleScreen();

  PrepareMapColours(data.network);
  DrawMainScreen(data.network);
  return 0;
}

int PresentRoute(RouteWorkspace& data, uint16_t fromNode, uint16_t toNode, uint32_t* route) {
  return ShowRouteResult(data, fromNode, toNode, route);
}

namespace {
// Wipes the panel after a result screen: its cells, the rule under them and the totals line.
void CleanPanel() {
  const ScreenLayout& s = Ui().layout;
  const int b = s.cellHeight * s.panelCells.y1;
  ClearCells(0, s.panelCells, I16(UiColour(UI_PANEL)));
  DrawPanelRule(I16(b + 2), UI_PANEL_TEXT);
  SetColor(I16(UiColour(UI_PANEL)));
  DrawRectangle(GFX_FILL, s.panelX1, I16(b + 3), s.panelX3, I16(b + FontPixelHeight() + 1));
}

// One entry until it hands back a name (Enter or Up), or the user quits, or the keys end.
int EnterName(NameIndex& names, int field, char* name, int key) {
  int result;
  do {
    result = EditPlaceName(names, field, name, key, NAME_MAX_LENGTH, ConfirmQuit);
    if (result == ENTRY_QUIT || result == ENTRY_KEYS_ENDED) return result;
    key = 0;
  } while (result != KEY_ENTER && result != KEY_UP);
  return result;
}

QueryLoopEnd EndOf(int entry) { return entry == ENTRY_QUIT ? QueryLoopEnd::Quit : QueryLoopEnd::KeysEnded; }
}  // namespace

QueryLoopEnd RunQueryLoop(RouteWorkspace& data) {
  QueryState& q = CurrentProgram().query;
  std::memset(q.fromName, 0, sizeof q.fromName);
  std::memset(q.toName, 0, sizeof q.toName);
  q.pendingKey = 0;
  while (true) {
    StatusPrintf(MESSAGES[MSG_PROMPT]);
    NodeIndex fromNode, toNode;
    while (true) {
      const int from = EnterName(data.names, 0, q.fromName, q.pendingKey);
      if (from < 0) return EndOf(from);
      fromNode = data.names.FindPlaceNode(q.fromName);
      if (Ui().layout.overviewView) MarkPlace(Ui().layout.overviewView, fromNode, ICON_FROM);
      const int key = EnterName(data.names, 1, q.toName, 0);
      if (key < 0) return EndOf(key);
      if (key == KEY_UP) {
        RestoreOverview();
        q.pendingKey = KEY_UP;
        continue;
      }
      break;
    }
    toNode = data.names.FindPlaceNode(q.toName);
    if (Ui().layout.overviewView) MarkPlace(Ui().layout.overviewView, toNode, ICON_TO);
    StatusPrintf(MESSAGES[MSG_CALCULATING]);
    RouteLinks route = ComputeReportedRoute(data, fromNode, toNode);
    if (route == nullptr) {
      q.pendingKey = 0;
    } else {
      q.pendingKey = PresentRoute(data, fromNode, toNode, route);
      CleanPanel();
    }
    RestoreOverview();
    if (Ui().layout.mainView) ClearMapView(Ui().layout.mainView);
  }
}

int ProgramMain(int argc, char** argv) {
  // Lives until the process ends (every way of ending leaves from inside the query loop).
  auto program = std::make_unique<Program>();
  ProgramScope scope(*program);
  ReadCommandLine(argc, argv);
  program->routeData = std::make_unique<RouteWorkspace>(Ui().options.dataDirectory);
  RouteWorkspace& data = *program->routeData;
  StartUp(argc, argv, data);
  if (RunQueryLoop(data) == QueryLoopEnd::KeysEnded) EndWhenKeysEnded();
  Shutdown();
  ReleaseScreenLayout();  // the map views and the overview picture die with the program
  return 0;
}

}  // namespace tarvik
