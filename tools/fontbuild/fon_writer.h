// Writes raster fonts as FNT resources and as a Windows .fon file (an NE executable with a font
// directory and one font resource per size), the form RegisterFonts reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font_file.h"

namespace tarvik {

// The FNT resource of a font (its rows as in RasterFont). The version is 0x200 when every glyph
// offset fits 16 bits, else 0x300.
std::vector<uint8_t> EncodeFnt(const RasterFont& font);

// The .fon file holding the fonts in the given order. moduleName goes to the resident name table,
// description to the non-resident one (Windows shows it as the font's name).
std::vector<uint8_t> EncodeFon(const std::vector<RasterFont>& fonts, const std::string& moduleName,
                               const std::string& description);

}  // namespace tarvik
