// Encoding a screen picture as PNG. The native build encodes it with libpng (png_file.cpp) as an
// indexed image; the web build, which has no libpng, lets the browser encode it
// (display_canvas.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik {

// Encodes width x height colour indices (one a byte, row by row) as a PNG with the standard colours
// (display.h; in the two-colour mode index 0 is black and any other white), appended to *out.
// False when it could not be encoded (out of memory).
bool EncodeIndexedPng(std::vector<uint8_t>* out, const uint8_t* px, int width, int height, int colours);

}  // namespace tarvik
