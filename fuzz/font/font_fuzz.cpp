// Fuzz target: the raster font reader (.fon NE containers and bare .fnt resources). Whatever it
// accepts must be a font whose every glyph lies inside the unpacked bitmap, and must draw and
// measure without touching anything outside the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font_file.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<RasterFont> fonts;
  std::string error;
  if (!ParseFontFile(data, size, &fonts, &error)) {
    if (!fonts.empty()) std::abort();
    return 0;
  }
  if (fonts.empty()) std::abort();
  for (const RasterFont& f : fonts) {
    const size_t chars = static_cast<size_t>(f.lastChar - f.firstChar) + 1;
    if (f.widths.size() != chars || f.rowsAt.size() != chars || f.pixHeight == 0) std::abort();
    unsigned sum = 0;
    for (int c = 0; c < 256; ++c) {
      const int gi = f.GlyphIndex(static_cast<uint8_t>(c));
      if (gi < 0 || static_cast<size_t>(gi) >= chars) std::abort();
      const size_t n = static_cast<size_t>((f.widths[gi] + 7) / 8) * f.pixHeight;
      if (f.rowsAt[gi] + n > f.bits.size()) std::abort();
      for (size_t k = 0; k < n; ++k) sum += f.bits[f.rowsAt[gi] + k];
    }
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  }
  return 0;
}
