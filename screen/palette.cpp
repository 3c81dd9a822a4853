#include "screen/palette.h"

namespace tarvik {

const UiPalette DEFAULT_UI_PALETTE = {{7, 15, 0, 7, 0, 3, 14, 3, 14, 3, 14, 15, 14, 12, 0, 0, 0, 4, 7, 3, 0}};
// Monochrome: white (15) on black (0), so that the B switch on a 16-colour mode shows black and
// white as the two-colour mode does (which keeps the lowest bit: 15 is its white). Each element
// differs from what it is drawn on: "Software", its rules and the edition label (role 15) are black
// on the white title and logo boxes; the overview map (18) is black under its white boundary lines
// and markers.
const UiPalette MONOCHROME_UI_PALETTE = {{0, 15, 0, 0, 15, 0, 15, 0, 15, 0, 15, 15, 15, 15, 15, 0, 15, 15, 0, 15, 15}};

// Bytes 0..6: unused 3, 15; background 15; boundary 3; unused 8, 1, 0. Bytes 7..10: the overlays.
// Bytes 11..18 unused. Bytes 19..34: the road classes.
const MapColours DEFAULT_MAP_COLOURS = {{3, 15, 15, 3, 8, 1, 0,     //
                                         0, 1,  2,  0,              //
                                         0, 1,  2,  0, 0, 1, 2, 0,  //
                                         0, 12, 13, 5, 6, 2, 7, 9, 0, 12, 13, 5, 6, 2, 7, 0}};
// Monochrome maps: the routes white (15), the roads light grey (7) so that a route differs from
// the roads under it on a 16-colour screen; both are white in the two-colour mode.
const MapColours MONOCHROME_MAP_COLOURS = {{15, 15, 0,  15, 15, 15, 15,      //
                                            15, 15, 15, 15,                  //
                                            15, 15, 15, 15, 15, 15, 15, 15,  //
                                            0,  7,  7,  7,  7,  7,  7,  7,  7, 7, 7, 7, 7, 7, 7, 0}};

const uint16_t CLASS_LINE_STYLE[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                       0xFFFF, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0x0000};

}  // namespace tarvik
