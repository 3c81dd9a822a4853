// The display: backend choice, presenting, and screenshots as indexed PNG files.
#include "platform/display.h"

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
#include "platform/png_file.h"

namespace tarvik {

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

}  // namespace

bool WindowDisplayAvailable() { return WindowBackendAvailable(); }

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
    if (WindowBackendAvailable())
      d.window = CreateWindowBackend(scale < 1 ? WINDOW_SCALE_FIT : scale, &error);
    else
      error = "no display";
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
  if (!EncodeIndexedPng(&bytes, px, w, h, colours)) {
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

}  // namespace tarvik
