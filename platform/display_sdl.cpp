// The SDL2 window: the screen buffer scaled up in the standard colours, and the PC keys typed into
// it turned into DOS console keys.
#include "platform/display_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace tarvik {

namespace {

int DosKeyForSdlKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
    case SDLK_KP_8:
      return KEY_EXTENDED + KEY_SCAN_UP;
    case SDLK_DOWN:
    case SDLK_KP_2:
      return KEY_EXTENDED + KEY_SCAN_DOWN;
    case SDLK_LEFT:
    case SDLK_KP_4:
      return KEY_EXTENDED + KEY_SCAN_LEFT;
    case SDLK_RIGHT:
    case SDLK_KP_6:
      return KEY_EXTENDED + KEY_SCAN_RIGHT;
    case SDLK_PAGEUP:
    case SDLK_KP_9:
      return KEY_EXTENDED + KEY_SCAN_PGUP;
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
      return KEY_EXTENDED + KEY_SCAN_PGDN;
    case SDLK_HOME:
    case SDLK_KP_7:
      return KEY_EXTENDED + KEY_SCAN_HOME;
    case SDLK_END:
    case SDLK_KP_1:
      return KEY_EXTENDED + KEY_SCAN_END;
    case SDLK_INSERT:
    case SDLK_KP_0:
      return KEY_EXTENDED + KEY_SCAN_INS;
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
      return KEY_EXTENDED + KEY_SCAN_DEL;
    case SDLK_F1:
    case SDLK_F2:
    case SDLK_F3:
    case SDLK_F4:
    case SDLK_F5:
    case SDLK_F6:
    case SDLK_F7:
    case SDLK_F8:
    case SDLK_F9:
    case SDLK_F10:
      return KEY_EXTENDED + KEY_SCAN_F1 + static_cast<int>(key - SDLK_F1);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    default:
      return 0;
  }
}

// The keypad's digit keys are cursor keys only with Num Lock off; with it on they type digits.
bool KeypadTypesText(SDL_Keycode key, Uint16 mod) {
  if (!(mod & KMOD_NUM)) return false;
  return (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD;
}

// Queues the typed text (UTF-8) as keys; returns the first, or 0 when none can be typed.
int QueueText(const char* text) {
  const std::vector<int> keys = TypedKeysOfText(text);
  for (size_t k = 1; k < keys.size(); ++k) QueueTypedKey(keys[k]);
  return keys.empty() ? 0 : keys.front();
}

class SdlBackend final : public DisplayBackend {
 public:
  // scale WINDOW_SCALE_FIT: the largest whole scale at which the window fits the display.
  explicit SdlBackend(int scale) : scale_(scale) {}
  ~SdlBackend() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();  // the window backend is SDL's only user
  }

  bool Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error);
    int16_t w = 640, h = 480;
    if (!ScreenBuffer(&w, &h, nullptr)) w = 640, h = 480;
    const int scale = WindowScale(w, h);
    SDL_Rect usable;
    if (scale_ >= 1 && SDL_GetDisplayUsableBounds(0, &usable) == 0 && (w * scale > usable.w || h * scale > usable.h))
      std::fprintf(stderr,
                   "tarvik: --scale=%d makes a window of %dx%d, larger than the %dx%d the screen has for it: part of it"
                   " is off the screen (without --scale the largest scale that fits is taken)\n",
                   scale, w * scale, h * scale, usable.w, usable.h);
    window_ = SDL_CreateWindow("Tarvik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale, h * scale,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) return Fail(error);
    // A 16-colour picture scaled by a whole factor needs no graphics hardware; the software
    // renderer also keeps the GL drivers out of the process.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return Fail(error);
    // A window resized by the user shows the whole picture in its proportions (bars at the sides).
    SDL_RenderSetLogicalSize(renderer_, w, h);
    SDL_StartTextInput();
    return true;
  }

  void Present() override {
    int16_t w = 0, h = 0, colours = 0;
    const uint8_t* px = ScreenBuffer(&w, &h, &colours);
    if (!px) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
      return;
    }
    if (!texture_ || w != texW_ || h != texH_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return;
      texW_ = w;
      texH_ = h;
      const int scale = WindowScale(w, h);
      SDL_SetWindowSize(window_, w * scale, h * scale);
      SDL_RenderSetLogicalSize(renderer_, w, h);
      argb_.resize(static_cast<size_t>(w) * h);
    }
    for (size_t i = 0; i < argb_.size(); ++i) {
      uint8_t c = px[i] & 15;
      if (colours == 2) c = c ? 15 : 0;
      argb_[i] = 0xFF000000u | STANDARD_COLOURS[c];
    }
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), w * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  int WaitKey() override {
    Present();
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
      int key = Translate(e);
      if (key != 0) return key;
      if (e.type == SDL_WINDOWEVENT) Present();
    }
    return -1;
  }

  bool Poll() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      int key = Translate(e);
      if (key < 0) return false;
      if (key > 0) QueueTypedKey(key);
    }
    return true;
  }

 private:
  // The scale asked for, or the largest whole one that fits the usable bounds of the display the
  // window is on (without its frame, once there is a window to ask).
  int WindowScale(int w, int h) const {
    if (scale_ >= 1) return scale_;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return 1;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_) SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    return FittingWindowScale(w, h, usable.w - left - right, usable.h - top - bottom);
  }

  static bool Fail(std::string* error) {
    if (error) *error = SDL_GetError();
    return false;
  }

  // The key an event carries, 0 for none, -1 for the window closing.
  static int Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        return -1;
      case SDL_KEYDOWN:
        if (KeypadTypesText(e.key.keysym.sym, e.key.keysym.mod)) return 0;
        return DosKeyForSdlKey(e.key.keysym.sym);
      case SDL_TEXTINPUT:
        return QueueText(e.text.text);
      default:
        return 0;
    }
  }

  int scale_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::vector<uint32_t> argb_;
};

}  // namespace

int DosKeyForSdlKeyName(const char* keyName) {
  if (!keyName) return 0;
  SDL_Keycode key = SDL_GetKeyFromName(keyName);
  if (key == SDLK_UNKNOWN) return 0;
  return DosKeyForSdlKey(key);
}

bool WindowBackendAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

std::unique_ptr<DisplayBackend> CreateWindowBackend(int scale, std::string* error) {
  auto backend = std::make_unique<SdlBackend>(scale);
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace tarvik
