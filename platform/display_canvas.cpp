// The web page's canvas as the window backend (display_backend.h), for the build that runs in a
// browser. The page (web/retro.js) provides the host object Module.tarvikHost: it shows the
// pictures, keeps the keys typed into the page (already turned into DOS codes by tarvik_dos_key
// below), turns the files the program wrote into downloads, and encodes PNG files.
//
// Waiting for a key gives control back to the browser: the program's stack is put aside
// (Emscripten's Asyncify) until the page hands over a key, so that the page keeps running.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/png_file.h"

namespace tarvik {

namespace {

// Shows width x height RGBA pixels.
EM_JS(void, HostPresent, (const uint8_t* rgba, int width, int height),
      { Module.tarvikHost.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height); });

// The next key typed into the page: a DOS key, 0 when none is waiting, -1 when the page is
// being closed.
EM_JS(int, HostTakeKey, (), { return Module.tarvikHost.takeKey(); });

// Gives control back to the browser until a key arrives; returns it (or -1, as above).
EM_ASYNC_JS(int, HostWaitKey, (),
            { return await new Promise(function(resolve) { Module.tarvikHost.waitKey(resolve); }); });

// The program waits for the user: the page looks for files the program has written.
EM_JS(void, HostIdle, (), { Module.tarvikHost.idle(); });

// Encodes RGBA pixels as PNG; the bytes are put in memory taken with malloc (*out) and their
// number returned, or -1.
EM_JS(int, HostEncodePng, (const uint8_t* rgba, int width, int height, uint8_t** out), {
  var bytes =
      Module.tarvikHost.encodePng(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  if (!bytes) return -1;
  var p = _malloc(bytes.length);
  if (!p) return -1;
  HEAPU8.set(bytes, p);
  HEAPU32[out >> 2] = p;
  return bytes.length;
});

// The screen's colour indices as RGBA in the standard colours.
void ToRgba(const uint8_t* px, int width, int height, int colours, std::vector<uint8_t>* rgba) {
  rgba->resize(static_cast<size_t>(width) * height * 4);
  uint8_t* out = rgba->data();
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    uint8_t c = px[i] & 15;
    if (colours == 2) c = c ? 15 : 0;
    const uint32_t rgb = STANDARD_COLOURS[c];
    out[4 * i + 0] = static_cast<uint8_t>(rgb >> 16);
    out[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(rgb);
    out[4 * i + 3] = 0xFF;
  }
}

class CanvasBackend final : public DisplayBackend {
 public:
  // The last picture is shown when the display closes: a key script ends without asking for a
  // further key, so its last key's effect would otherwise never reach the page.
  ~CanvasBackend() override { Present(); }

  void Present() override {
    int16_t w = 0, h = 0, colours = 0;
    const uint8_t* px = ScreenBuffer(&w, &h, &colours);
    if (!px) return;
    ToRgba(px, w, h, colours, &rgba_);
    HostPresent(rgba_.data(), w, h);
  }

  int WaitKey() override {
    Present();
    HostIdle();
    const int key = HostTakeKey();
    if (key != 0) return key;
    return HostWaitKey();
  }

  bool Poll() override {
    // A key script types without waiting: every few frames' time the picture is shown and the
    // browser gets control for a moment, so that a long script leaves the page responsive.
    const double now = emscripten_get_now();
    if (now - lastYield_ > YIELD_AFTER_MS) {
      Present();
      emscripten_sleep(0);
      lastYield_ = emscripten_get_now();
    }
    HostIdle();
    for (int key = HostTakeKey(); key != 0; key = HostTakeKey()) {
      if (key < 0) return false;
      QueueTypedKey(key);
    }
    return true;
  }

 private:
  static constexpr double YIELD_AFTER_MS = 30;
  std::vector<uint8_t> rgba_;
  double lastYield_ = emscripten_get_now();
};

}  // namespace

// The page's key translation: KeyboardEvent.key to the DOS key (0: not the program's key).
extern "C" EMSCRIPTEN_KEEPALIVE int tarvik_dos_key(const char* domKey) { return tarvik::DosKeyForDomKey(domKey); }

bool WindowBackendAvailable() { return true; }

std::unique_ptr<DisplayBackend> CreateWindowBackend(int scale, std::string* error) {
  // The page sets the scale itself (its own URL's scale=N): the canvas holds the screen's pixels.
  return std::make_unique<CanvasBackend>();
}

bool EncodeIndexedPng(std::vector<uint8_t>* out, const uint8_t* px, int width, int height, int colours) {
  std::vector<uint8_t> rgba;
  ToRgba(px, width, height, colours, &rgba);
  uint8_t* bytes = nullptr;
  const int n = HostEncodePng(rgba.data(), width, height, &bytes);
  if (n < 0) return false;
  out->insert(out->end(), bytes, bytes + n);
  std::free(bytes);
  return true;
}

}  // namespace tarvik
