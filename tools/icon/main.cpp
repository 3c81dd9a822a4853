// tarvik-icon: draws the brand logo with the program's own vector drawing on the headless screen
// and writes it as the desktop icon, a square RGBA PNG with a transparent background:
//   tarvik-icon OUT.png [SIZE]        (SIZE 16..192, default 128)
// The logo is drawn four times larger than the icon and each 4 x 4 block of pixels becomes one
// icon pixel (its covered share is the pixel's opacity), so the edges are smooth.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/brand_logo.h"
#include "platform/display.h"
#include "platform/graphics.h"

using namespace tarvik;

namespace {

constexpr int SUPERSAMPLE = 4;
constexpr int BACKGROUND = 0;

bool WritePng(const char* path, int size, const std::vector<uint8_t>& rgba) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * size * 4);
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc >= 2 ? stdout : stderr,
                 "usage: tarvik-icon OUT.png [SIZE]\n"
                 "  writes the brand logo as a square RGBA PNG icon of SIZE pixels (16..192, default 128)\n");
    return argc >= 2 ? 0 : 2;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 128;
  if (size < 16 || size > 192) {
    std::fprintf(stderr, "tarvik-icon: SIZE must be 16..192\n");
    return 2;
  }
  OpenDisplay(DISPLAY_HEADLESS, 1);
  if (SetVideoMode(VIDEO_XGA_16) == 0) {
    std::fprintf(stderr, "tarvik-icon: no graphics mode\n");
    return 1;
  }
  // The picture at the top left of the 1024 x 768 screen: 768 pixels high at most.
  const int side = size * SUPERSAMPLE;
  SetColor(BACKGROUND);
  DrawRectangle(GFX_FILL, 0, 0, 1023, 767);
  uint8_t colours[BRAND_LOGO_COLOURS];
  std::memset(colours, 12, sizeof colours);
  const int margin = side / 16;
  // The layout's rectangle order: left, bottom, right, top.
  DrawVectorLogo(colours, 1,
                 ScreenRect{static_cast<int16_t>(margin), static_cast<int16_t>(side - 1 - margin),
                            static_cast<int16_t>(side - 1 - margin), static_cast<int16_t>(margin)},
                 0, BRAND_LOGO_COLOURS);
  int16_t w = 0, h = 0, c = 0;
  const uint8_t* screen = ScreenBuffer(&w, &h, &c);
  if (!screen) {
    std::fprintf(stderr, "tarvik-icon: no screen\n");
    return 1;
  }
  const int scale = SUPERSAMPLE;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned r = 0, g = 0, b = 0, covered = 0;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          const int index = screen[static_cast<size_t>(y * scale + dy) * w + (x * scale + dx)];
          if (index == BACKGROUND) continue;
          const uint32_t colour = STANDARD_COLOURS[index & 15];
          r += colour >> 16 & 0xFF, g += colour >> 8 & 0xFF, b += colour & 0xFF, ++covered;
        }
      }
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      if (covered) {
        p[0] = static_cast<uint8_t>(r / covered), p[1] = static_cast<uint8_t>(g / covered);
        p[2] = static_cast<uint8_t>(b / covered);
        p[3] = static_cast<uint8_t>(covered * 255 / (scale * scale));
      }
    }
  }
  CloseDisplay();
  if (!WritePng(argv[1], size, rgba)) {
    std::fprintf(stderr, "tarvik-icon: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
