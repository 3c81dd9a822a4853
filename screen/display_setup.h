// Display set-up: the program's one proportional font ("helvb.fon", typeface helv) chosen by pixel
// height, the UI palette ("pcol.dat" beside the program), the map colours ("\colors.dat" in the
// data directory) and the standard pens of the map views.
#pragma once

#include <cstdint>
#include <string>

#include "network/road_network.h"
#include "screen/geometry.h"

namespace tarvik {

// The font file and the palette file, looked for in the program's directory.
inline constexpr const char* FONT_FILE = "helvb.fon";
inline constexpr const char* PALETTE_FILE = "pcol.dat";
// Appended directly to the data directory.
inline constexpr const char* MAP_COLOUR_FILE = "\\colors.dat";

// Selects the font of the given pixel height ("t'helv'h%hub", best fit) and refreshes the font
// record of the screen layout. Returns the pixel height of the font current before (0 if none was)
// or -1 when the selection failed (the previous font stays current).
int SelectFont(int16_t height);

// Fills Ui().uiPalette: the monochrome record when the mode has fewer than 16 colours or
// monochrome is set, read from the file at path when it opens (a short file replaces only its
// leading bytes).
// Gives the ring and the From/To marker icons the colour of UI_PANEL_TEXT.
void LoadUiPalette(const char* path);

// Fills Ui().mapColours: the built-in monochrome table in monochrome (no file read), otherwise up
// to 35 bytes of the data directory's "\colors.dat" over the built-in defaults.
void LoadMapColours(const std::string& dataDirectory);

// LoadMapColours from the network's directory, then fullWindow from the network's bounds.
void PrepareMapColours(const RoadNetwork& network);
// The main map shows at least this many kilometres across a route's box (before its margin), so a
// very short route is not drawn corner to corner of a window of a few world units.
constexpr int ROUTE_WINDOW_MIN_KM = 2;

}  // namespace tarvik
