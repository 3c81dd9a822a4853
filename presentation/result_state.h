// The state of the result screen: the stop table it shows, the panel's page and marked stop, the
// route slot shown, the picture under the ring on the main map, and the listing file's name and the
// print and file commands' working values.
//
// The program object owns one ResultState for its whole run (control/program.h); a test makes its
// own. The result screen's code reaches it through Results(), which returns the state its owner made
// current with a ResultStateScope (without any scope, a state of defaults that lives as long as
// the process).
#pragma once

#include <cstddef>
#include <cstdint>

#include "presentation/stop_table.h"
#include "screen/geometry.h"
#include "screen/state_scope.h"

namespace tarvik {

// The name of the listing file holds at most ROUTE_FILE_NAME_SIZE - 1 bytes.
constexpr size_t ROUTE_FILE_NAME_SIZE = 260;

// The 17 x 17 pixels under the ring on the main map: obtained on first use and kept; freed with
// the state.
struct RingPicture {
  void* pixels = nullptr;
  bool saved = false;        // pixels hold what lies under a ring now on the screen
  ScreenPoint corner{0, 0};  // where they were taken
  RingPicture() = default;
  ~RingPicture();
  RingPicture(const RingPicture&) = delete;
  RingPicture& operator=(const RingPicture&) = delete;
};

struct ResultState {
  StopTable stopTable{};  // the description the result screen shows
  // The stop shown in the first row, and the row of the marked stop: the marked stop is
  // stopTop + stopCursor. Both are set to 0 whenever a description is built.
  uint16_t stopTop = 0;
  uint16_t stopCursor = 0;
  int panelSlot = 0;  // the route slot shown: the ring takes that overlay's colour
  RingPicture ring;
  char routeFileName[ROUTE_FILE_NAME_SIZE] = {};  // kept for the whole run, "route.txt" on first use
  bool routeFileNameSet = false;
  bool promptMeasured = false;  // promptEnd holds the file-name prompt's measured end
  int16_t promptEnd = 0;
  bool printerFailed = false;  // a byte could not be sent during the listing now being printed
};

// The current state.
ResultState& Results();

using ResultStateScope = StateScope<ResultState>;

}  // namespace tarvik
