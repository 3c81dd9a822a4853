// Writers of the two colour tables: "colors.dat" (the 35 map colour bytes, kept in the data
// directory) and "pcol.dat" (the 21-byte UI palette followed by its 21-byte monochrome variant,
// kept beside the program). Neither file has a header; every byte is a palette colour 0..15.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

inline constexpr size_t MAP_COLOUR_BYTES = 35;
inline constexpr size_t UI_PALETTE_BYTES = 21;
inline constexpr size_t PCOL_FILE_BYTES = 2 * UI_PALETTE_BYTES;

// The standard tables: the map colours a data set ships with, and the UI palette with its
// monochrome variant. They equal the tables the program falls back on when a file is missing.
extern const uint8_t STANDARD_MAP_COLOURS[MAP_COLOUR_BYTES];
extern const uint8_t STANDARD_UI_PALETTE[UI_PALETTE_BYTES];
extern const uint8_t STANDARD_UI_PALETTE_MONO[UI_PALETTE_BYTES];

// Writes "colors.dat": the 35 bytes of colours. Returns 0, or -1 when a byte is not a colour
// (above 15) or the file cannot be written; nothing is written then.
int WriteMapColours(const char* dosPath, const uint8_t colours[MAP_COLOUR_BYTES]);

// Writes "pcol.dat": the colour record, then the monochrome record. Returns 0 or -1 as above.
int WriteUiPalette(const char* dosPath, const uint8_t colour[UI_PALETTE_BYTES], const uint8_t mono[UI_PALETTE_BYTES]);

}  // namespace tarvik
