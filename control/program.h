// The program's spine: start-up in its fixed order, the query loop (two place names in, one route
// out), the quit prompt and the shutdown that every way of ending goes through.
//
// Exit statuses: 0 after the quit prompt (or when no graphics mode can be set, or when the window
// is closed or the key script runs out), 2 when the font file cannot be registered, 3 when the
// road network cannot be loaded, 4 when the font cannot be selected.
#pragma once

#include <cstdint>
#include <memory>

#include "control/entry_field.h"
#include "dataset/route_workspace.h"
#include "network/dataset_sidecar.h"
#include "presentation/result_state.h"
#include "screen/state_scope.h"
#include "screen/ui_state.h"

namespace tarvik {

// The two name buffers: 133 bytes each, the entry field types at most 131 characters.
constexpr int NAME_BUFFER_SIZE = 133;
constexpr int NAME_MAX_LENGTH = 132;

// Exit status after the report that the font cannot be selected.
constexpr int EXIT_FONT_NOT_SELECTABLE = 4;

// The query loop's state: the last accepted names and the key carried into the next From entry.
struct QueryState {
  char fromName[NAME_BUFFER_SIZE];
  char toName[NAME_BUFFER_SIZE];
  int pendingKey;
};

// The program object: the state of the screens, the result screen and the query loop, and the
// route data of the run, owned for the whole run. ProgramMain makes one and makes it current; a
// test that runs the program's pieces makes its own (and passes route data of its own to them).
struct Program {
  UiState ui;           // layout, palettes, map colours, icons, start-up options
  ResultState results;  // stop table, route panel, listing file
  CompletionList completionList{{0, 0, 0, 0}, 0, -1, 0};
  QueryState query{};
  // The planner's route data and session, made by ProgramMain for the data directory of the
  // command line and passed from there to everything that reads it; null until then. Shutdown
  // releases its network.
  std::unique_ptr<RouteWorkspace> routeData;
};

// The current program.
Program& CurrentProgram();

// Makes program current, and its UI and result states with it, while the scope lives.
class ProgramScope {
 public:
  explicit ProgramScope(Program& program) : program_(program), ui_(program.ui), results_(program.results) {}

 private:
  StateScope<Program> program_;
  UiStateScope ui_;
  ResultStateScope results_;
};

// The command line into Ui().options, with the default data set when it names no data directory.
void ReadCommandLine(int argc, char** argv);

// Loads every part of the network and the node levels from the bytes the data set check read
// (check.files; a file it holds none of is read from the directory), so that the files loaded are
// the ones checked. A network that cannot be loaded ends the process (MSG_NO_NETWORK naming the file
// at fault, the reason on standard error).
void LoadCheckedNetwork(RouteWorkspace& data, const DataSetCheck& check);

// Runs the start-up order over the program's route data (its directory read from the command
// line); every failure ends the process inside it. Returns 0.
int StartUp(int argc, char** argv, RouteWorkspace& data);

// Releases every network part of the current program's route data, when it has any (which writes
// "params.ra" back), and restores the video mode and text rows that were active before the program
// started.
void Shutdown();

// The quit prompt: true for 'Y' (or 'y'); any other key puts MSG_PROMPT back and gives false.
bool ConfirmQuit();

// How the query loop ended.
enum class QueryLoopEnd { Quit, KeysEnded };

// The query loop over the program's route data: until the user confirms the quit prompt or the key
// source ends (a fatal error ends the process inside it).
QueryLoopEnd RunQueryLoop(RouteWorkspace& data);

// main's body on the platform: StartUp, the query loop, then the shutdown; returns 0 after the
// quit prompt (an ended key script ends the process as the platform ends it).
int ProgramMain(int argc, char** argv);

// Hands a route computed on data's search to the result screen; returns the key that closed it (to
// be taken as the next From entry's first key) or 0. Owns and releases the route.
int PresentRoute(RouteWorkspace& data, uint16_t fromNode, uint16_t toNode, uint32_t* route);

}  // namespace tarvik
