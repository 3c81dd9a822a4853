#include "screen/palette.h"

const UiPalette DEFAULT_UI_PALETTE = {{7, 15, 0, 7, 0, 3, 14, 3, 14, 3, 14, 15, 14, 12, 0, 0, 0, 4, 7, 3, 0}};
const UiPalette MONOCHROME_UI_PALETTE = {{0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};

// Bytes 0..6: unused 3, 15; background 15; boundary 3; unused 8, 1, 0. Bytes 7..10: the overlays.
// Bytes 11..18 unused. Bytes 19..34: the road classes.
const MapColours DEFAULT_MAP_COLOURS = {{3, 15, 15, 3, 8, 1, 0,                   //
                                         0, 1, 2, 0,                              //
                                         0, 1, 2, 0, 0, 1, 2, 0,                  //
                                         0, 12, 13, 5, 6, 2, 7, 9, 0, 12, 13, 5, 6, 2, 7, 0}};
const MapColours MONOCHROME_MAP_COLOURS = {{1, 1, 0, 1, 1, 1, 1,                  //
                                            1, 1, 1, 1,                           //
                                            1, 1, 1, 1, 1, 1, 1, 1,               //
                                            0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}};

const uint16_t CLASS_LINE_STYLE[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                       0xFFFF, 0xFFFF, 0xFFFF, 0xAAAA, 0xAAAA, 0xAAAA,
                                       0xAAAA, 0xAAAA, 0xAAAA, 0x0000};

