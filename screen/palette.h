// The colour tables of the user interface and of the maps.
//
// UiPalette gives one colour number (0..15) for each role of the user interface; "pcol.dat" beside
// the program holds two such records (colour, then monochrome). MapColours gives the colours of the
// maps; "\colors.dat" in the data directory holds one record. Both files are optional: the built-in
// tables below stand in for them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

enum UiRole : uint8_t {
  UI_BACKGROUND = 0,   // screen background, top bar, From/To label box, erasing the title
  UI_LIGHT = 1,        // light copy of engraved text; raised edges
  UI_DARK = 2,         // face of engraved text; dark edges
  UI_PANEL = 3,        // left list panel fill
  UI_PANEL_TEXT = 4,   // panel text and rules, From/To labels, marker icons
  UI_FIELD = 5,        // name entry box and field background
  UI_FIELD_TEXT = 6,   // typed names
  UI_STATUS = 7,       // status line fill
  UI_STATUS_TEXT = 8,  // status line text
  UI_LIST = 9,         // completion list fill
  UI_LIST_TEXT = 10,   // completion list text
  UI_TITLE = 11,       // logo box and title box fill
  UI_SPARE12 = 12,
  UI_SPARE13 = 13,
  UI_SPARE14 = 14,
  UI_TITLE_TEXT = 15,  // "Software" and the edition label
  UI_SPARE16 = 16,
  UI_SPARE17 = 17,
  UI_OVERVIEW = 18,           // overview map background
  UI_OVERVIEW_BOUNDARY = 19,  // overview map boundary lines
  UI_SPARE20 = 20,
};
constexpr int UI_ROLE_COUNT = 21;

struct UiPalette {
  uint8_t colour[UI_ROLE_COUNT];
  uint8_t operator[](int role) const { return colour[role]; }
};

// Bytes of MapColours with a meaning; the others are not used.
enum MapColourIndex : uint8_t {
  MC_BACKGROUND = 2,  // main map background
  MC_BOUNDARY = 3,    // boundary lines
  MC_OVERLAY = 7,     // 7 + k: route overlay k (0 = main route, 1..3 alternatives)
  MC_CLASS = 19,      // 19 + c: road class c = 0..15
};
constexpr int MAP_COLOUR_COUNT = 35;

struct MapColours {
  uint8_t colour[MAP_COLOUR_COUNT];
  uint8_t operator[](int i) const { return colour[i]; }
};

// The built-in tables.
extern const UiPalette DEFAULT_UI_PALETTE;
extern const UiPalette MONOCHROME_UI_PALETTE;
extern const MapColours DEFAULT_MAP_COLOURS;
extern const MapColours MONOCHROME_MAP_COLOURS;

// Road class line styles: solid for 0..8, every other pixel for 9..14, nothing for 15.
extern const uint16_t CLASS_LINE_STYLE[16];

// The colour number of a role in the current UI palette (Ui().uiPalette, screen/ui_state.h).
int UiColour(int role);

}  // namespace tarvik
