// Screen pictures as indexed PNG, through libpng.
#include "platform/png_file.h"

#include <png.h>

#include <new>

#include "platform/display.h"

namespace tarvik {

namespace {

// The PNG bytes go to memory; the caller writes the file in one piece afterwards.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void NoFlush(png_structp) {}

}  // namespace

// libpng reports errors by longjmp; this function keeps only plain locals, so that the jump
// skips no destructor.
bool EncodeIndexedPng(std::vector<uint8_t>* out, const uint8_t* px, int width, int height, int colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendPngBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), colours == 2 ? 1 : 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = (colours == 2) ? STANDARD_COLOURS[i ? 15 : 0] : STANDARD_COLOURS[i];
    palette[i].red = static_cast<png_byte>(c >> 16);
    palette[i].green = static_cast<png_byte>(c >> 8);
    palette[i].blue = static_cast<png_byte>(c);
  }
  png_set_PLTE(png, info, palette, colours == 2 ? 2 : 16);
  png_write_info(png, info);
  png_set_packing(png);  // one index a byte in, packed to the bit depth in the file
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(px + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace tarvik
