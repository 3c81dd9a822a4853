// The display: backend choice, presenting, and screenshots as indexed PNG files.
#include "platform/display.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"

const uint32_t STANDARD_COLOURS[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

struct DisplayState {
  DisplayKind kind = DISPLAY_HEADLESS;
  std::unique_ptr<DisplayBackend> window;
  bool screenshotFailed = false;
};

DisplayState& Display() {
  static DisplayState state;
  return state;
}

// The PNG bytes go to memory; the file is written in one piece afterwards.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void NoFlush(png_structp) {}

// libpng reports errors by longjmp; this function keeps only plain locals, so that the jump
// skips no destructor.
bool WritePng(std::vector<uint8_t>* out, const uint8_t* px, int width, int height, int colours) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               colours == 2 ? 1 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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

}  // namespace

bool WindowDisplayAvailable() { return SdlDisplayAvailable(); }

int FittingWindowScale(int pictureWidth, int pictureHeight, int usableWidth, int usableHeight) {
  constexpr int LARGEST = 16;
  if (pictureWidth < 1 || pictureHeight < 1) return 1;
  const int across = usableWidth / pictureWidth, down = usableHeight / pictureHeight;
  const int scale = across < down ? across : down;
  return scale < 1 ? 1 : scale > LARGEST ? LARGEST : scale;
}

DisplayKind OpenDisplay(DisplayKind kind, int scale) {
  CloseDisplay();
  DisplayState& d = Display();
  if (kind == DISPLAY_WINDOW) {
    std::string error;
    if (SdlDisplayAvailable()) d.window = CreateSdlBackend(scale < 1 ? WINDOW_SCALE_FIT : scale, &error);
    else error = "no display";
    if (d.window) {
      d.kind = DISPLAY_WINDOW;
      return d.kind;
    }
    std::fprintf(stderr, "tarvik: cannot open a window (%s); running headless\n", error.c_str());
  }
  d.kind = DISPLAY_HEADLESS;
  return d.kind;
}

DisplayKind CurrentDisplay() { return Display().kind; }

void PresentDisplay() {
  if (Display().window) Display().window->Present();
}

int WaitDisplayKey() {
  if (!Display().window) return -1;
  return Display().window->WaitKey();
}

bool PollDisplay() {
  if (!Display().window) return true;
  return Display().window->Poll();
}

void CloseDisplay() {
  DisplayState& d = Display();
  d.window.reset();
  d.kind = DISPLAY_HEADLESS;
}

int WriteScreenshot(const char* hostPath) {
  int16_t w = 0, h = 0, colours = 0;
  const uint8_t* px = ScreenBuffer(&w, &h, &colours);
  if (!hostPath || !*hostPath) {
    errno = ENOENT;
    return -1;
  }
  if (!px) {
    errno = ENODATA;
    return -1;
  }
  std::vector<uint8_t> bytes;
  if (!WritePng(&bytes, px, w, h, colours)) {
    errno = ENOMEM;
    return -1;
  }
  return DosReplaceFile(hostPath, bytes.data(), bytes.size());
}

int TakeScreenshot(const char* hostPath) {
  errno = 0;
  if (WriteScreenshot(hostPath) == 0) return 0;
  const int error = errno;
  Display().screenshotFailed = true;
  std::fprintf(stderr, "tarvik: cannot write the screenshot %s: %s\n", hostPath ? hostPath : "",
               error == ENODATA ? "there is no picture yet" : std::strerror(error ? error : EIO));
  return -1;
}

bool ScreenshotFailed() { return Display().screenshotFailed; }
