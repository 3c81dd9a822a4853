// The narrow interface between the display (display.cpp) and a window backend. The native build
// has the SDL window (display_sdl.cpp), the web build the page's canvas (display_canvas.cpp); the
// headless backend needs none.
#pragma once

#include <memory>
#include <string>

namespace tarvik {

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

// True when the window backend can start here (SDL: a display server is reachable).
bool WindowBackendAvailable();

// Opens the window backend, or returns null with a reason.
std::unique_ptr<DisplayBackend> CreateWindowBackend(int scale, std::string* error);

}  // namespace tarvik
