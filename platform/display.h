// The display: where the screen buffer of graphics.h is shown. Two backends: an SDL2 window (the
// buffer scaled by a whole factor, in the 16 standard EGA/VGA colours, shown whenever the program
// waits for a key, and the PC keys typed into it turned into DOS codes) and a headless backend that
// keeps the picture in memory only. Nothing outside platform/ knows which one runs.
#pragma once

#include <cstdint>

namespace tarvik {

enum DisplayKind : int {
  DISPLAY_HEADLESS = 0,
  DISPLAY_WINDOW = 1,
};

// Opens a backend. For DISPLAY_WINDOW without a usable display (no X or Wayland display, or SDL
// cannot make a window), the headless backend is opened instead and a one-line notice goes to
// standard error. Returns the kind that was opened. scale is the window pixels per screen pixel;
// WINDOW_SCALE_FIT (or any value below 1) lets the window choose the largest that fits
// (FittingWindowScale) whenever the picture's size changes.
constexpr int WINDOW_SCALE_FIT = 0;
DisplayKind OpenDisplay(DisplayKind kind, int scale);

// The largest whole number of window pixels per screen pixel at which a picture of
// pictureWidth x pictureHeight fits into a usable area of usableWidth x usableHeight (the
// display without its task bars and the window's frame), at least 1 and at most 16.
int FittingWindowScale(int pictureWidth, int pictureHeight, int usableWidth, int usableHeight);

// True when a window display can be opened (a display server is named in the environment and SDL
// can start its video system). Does not open a window.
bool WindowDisplayAvailable();

// The kind that is open (DISPLAY_HEADLESS when none was opened).
DisplayKind CurrentDisplay();

// Shows the screen buffer now (the window backend; nothing for headless).
void PresentDisplay();

// Waits for the next key typed into the window and returns it (a character code or KEY_EXTENDED +
// scan code, keyboard.h), showing the screen first; returns -1 when the window was closed, and at
// once for the headless backend. Used by the keyboard.
int WaitDisplayKey();

// Takes the keys already typed into the window (without waiting) and queues them for the keyboard;
// returns false when the window has been closed. True at once for headless.
bool PollDisplay();

// Closes the backend (the window disappears). The screen buffer stays.
void CloseDisplay();

// Writes the screen (the buffer of the last graphics mode) as an indexed PNG with the 16 standard
// colours (2 in the two-colour mode) to a host path. The picture is made in memory and replaces the
// file in one step (DosReplaceFile: what was there stays whole when the write fails; a device or
// FIFO is written directly and never removed). Returns 0, or -1 with errno set when there is no
// picture yet (ENODATA) or the file cannot be written.
int WriteScreenshot(const char* hostPath);

// WriteScreenshot, and on a failure a message on standard error ("tarvik: cannot write the
// screenshot PATH: reason") and a mark that the run failed (ScreenshotFailed). Returns as
// WriteScreenshot. The key script's {shot} and --screenshot go through it.
int TakeScreenshot(const char* hostPath);
// True when a TakeScreenshot failed in this process; the process then ends with a non-zero status.
bool ScreenshotFailed();

// The standard colours as 0xRRGGBB, index 0..15.
extern const uint32_t STANDARD_COLOURS[16];

}  // namespace tarvik
