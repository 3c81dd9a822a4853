#include "tools/writers/colour_writer.h"

#include <cstring>

#include "platform/dos_file.h"

namespace tarvik {

const uint8_t STANDARD_MAP_COLOURS[MAP_COLOUR_BYTES] = {
    3, 15, 15, 3, 8, 1, 0,     // 0..6: 2 main map background, 3 boundary lines
    0, 1,  2,  0,              // 7..10: route overlays 0..3
    0, 1,  2,  0, 0, 1, 2, 0,  // 11..18: not used
    0, 12, 13, 5, 6, 2, 7, 9,  // 19..26: road classes 0..7
    0, 12, 13, 5, 6, 2, 7, 0,  // 27..34: road classes 8..15
};

const uint8_t STANDARD_UI_PALETTE[UI_PALETTE_BYTES] = {
    7, 15, 0, 7, 0, 3, 14, 3, 14, 3, 14, 15, 14, 12, 0, 0, 0, 4, 7, 3, 0,
};

const uint8_t STANDARD_UI_PALETTE_MONO[UI_PALETTE_BYTES] = {
    0, 15, 0, 0, 15, 0, 15, 0, 15, 0, 15, 15, 15, 15, 15, 0, 15, 15, 0, 15, 15,
};

namespace {

bool AllColours(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] > 15) return false;
  }
  return true;
}

}  // namespace

int WriteMapColours(const char* dosPath, const uint8_t colours[MAP_COLOUR_BYTES]) {
  if (dosPath == nullptr || colours == nullptr || !AllColours(colours, MAP_COLOUR_BYTES)) return -1;
  return DosReplaceFile(dosPath, colours, MAP_COLOUR_BYTES) == 0 ? 0 : -1;
}

int WriteUiPalette(const char* dosPath, const uint8_t colour[UI_PALETTE_BYTES], const uint8_t mono[UI_PALETTE_BYTES]) {
  if (dosPath == nullptr || colour == nullptr || mono == nullptr) return -1;
  if (!AllColours(colour, UI_PALETTE_BYTES) || !AllColours(mono, UI_PALETTE_BYTES)) return -1;
  uint8_t bytes[PCOL_FILE_BYTES];
  std::memcpy(bytes, colour, UI_PALETTE_BYTES);
  std::memcpy(bytes + UI_PALETTE_BYTES, mono, UI_PALETTE_BYTES);
  return DosReplaceFile(dosPath, bytes, sizeof bytes) == 0 ? 0 : -1;
}

}  // namespace tarvik
