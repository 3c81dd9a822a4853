// The state every screen shares: the screen layout, the UI palette and the map colours, the
// monochrome switch, the icons' colour pairs, the start-up options, the handler that shows
// reports and the status line's text.
//
// The program object owns one UiState for its whole run (control/program.h); a test makes its own.
// Code of every layer reaches the state through Ui(), which returns the state its owner made
// current with a UiStateScope. Without any scope Ui() returns a state of defaults that lives as long
// as the process, so a tool that never draws needs no set-up.
#pragma once

#include <cstdint>

#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"
#include "screen/startup_options.h"
#include "screen/state_scope.h"

namespace tarvik {

// The colour pairs the icons are drawn in (colour bit 0, colour bit 1). The palette loader gives
// the ring and the From/To markers the colour of UI_PANEL_TEXT; they are 0, 0 before.
struct IconColours {
  uint8_t dot[2] = {14, 12};
  uint8_t ring[2] = {0, 0};
  uint8_t place[2] = {0, 0};  // ICON_FROM and ICON_TO
};

struct UiState {
  ScreenLayout layout{};
  UiPalette uiPalette = DEFAULT_UI_PALETTE;
  MapColours mapColours = DEFAULT_MAP_COLOURS;
  bool monochrome = false;  // two-colour palettes and tables; set by /B or a mode of fewer colours
  IconColours iconColours;
  StartupOptions options;
  AlertHandler alertHandler = nullptr;        // how reports are shown (null: standard streams)
  char statusText[MESSAGE_BUFFER_SIZE] = {};  // the text now on the status line
};

// The current state.
UiState& Ui();

// Makes a state the one Ui() returns while the scope lives.
using UiStateScope = StateScope<UiState>;

}  // namespace tarvik
