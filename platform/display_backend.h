// The narrow interface between the display (display.cpp) and a window backend. Only
// display_sdl.cpp implements it; the headless backend needs none.
#pragma once

#include <memory>
#include <string>

struct DisplayBackend {
  virtual ~DisplayBackend() = default;
  // Shows the screen buffer (graphics.h ScreenBuffer) now, at the backend's scale.
  virtual void Present() = 0;
  // Shows the screen, then waits for the next key typed into the window: a character code or
  // KEY_EXTENDED + scan code (keyboard.h). Further keys of the same event go to QueueTypedKey.
  // Returns -1 when the window was closed.
  virtual int WaitKey() = 0;
  // Takes the waiting events without blocking, queueing keys with QueueTypedKey; false when the
  // window was closed.
  virtual bool Poll() = 0;
};

// True when the SDL video system can start on this machine (a display server is reachable).
bool SdlDisplayAvailable();

// Opens the window backend, or returns null with a reason.
std::unique_ptr<DisplayBackend> CreateSdlBackend(int scale, std::string* error);
