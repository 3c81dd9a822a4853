#include "control/status_line.h"

#include <cstdio>
#include <cstring>

#include "control/draw.h"
#include "control/palette.h"
#include "control/program.h"
#include "control/screen_layout.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform_main.h"

namespace {
char statusCopy[MESSAGE_BUFFER_SIZE];

// The status line exists once DrawFrame has laid it out.
bool StatusLineReady() { return screenLayout.statusRect.y1 > screenLayout.statusRect.y2; }

// Set while a fatal error waits for its key: a key source that runs out then only ends the wait.
bool keySourceEnded = false;
void NoteKeySourceEnded() { keySourceEnded = true; }
}  // namespace

int ReadKey() {
  int code = ReadConsoleCode();
  if (code == 0) {
    int scan = ReadConsoleCode();
    return scan < 0 ? scan : KEY_EXTENDED + scan;
  }
  return code;
}

const char* StatusLineText() { return statusCopy; }

void StatusText(const char* text, int textColour, int fillColour) {
  std::snprintf(statusCopy, sizeof statusCopy, "%s", text ? text : "");
  if (!StatusLineReady()) return;
  const ScreenRect& r = screenLayout.statusRect;
  SetColor(static_cast<int16_t>(fillColour));
  DrawRectangle(GFX_FILL, r.x1, r.y1, r.x2, r.y2);
  SetColor(static_cast<int16_t>(textColour));
  // A text wider than the line is cut at its edge: what spilled over would never be erased by the
  // next text.
  int16_t left, top, right, bottom;
  GetClipRect(&left, &top, &right, &bottom);
  SetClipRect(r.x1, r.y1, r.x2, r.y2);
  DrawText(static_cast<int16_t>(r.x1 + 2), r.y2, statusCopy);
  SetClipRect(left, top, right, bottom);
}

void StatusPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatMessageV(format, args);
  va_end(args);
  StatusText(text, UiColour(UI_STATUS_TEXT), UiColour(UI_STATUS));
}

void ShowAlert(int level, const char* text) {
  if (level < 1 || !StatusLineReady()) {
    // Below level 1 (or before the frame exists) there is no status line to read it on.
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  if (monochrome)
    StatusText(text, ALERT_MONO_TEXT_COLOUR, ALERT_MONO_FILL_COLOUR);
  else
    StatusText(text, ALERT_TEXT_COLOUR, ALERT_FILL_COLOUR);
  ReadKey();
  StatusPrintf(MESSAGES[MSG_PROMPT]);
}

void InstallStatusAlerts() { SetAlertHandler(ShowAlert); }

void FatalError(int level, const char* format, ...) {
  char text[MESSAGE_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::snprintf(text, sizeof text, "%s", FormatMessageV(format, args));
  va_end(args);
  if (level >= 1 && !StatusLineReady()) {
    // Before the frame is drawn (the font file cannot be registered) the screen cannot show the
    // text: the video mode is restored first, then the text goes to standard output.
    Shutdown();
    ShowAlert(0, text);
    PlatformExit(level);
  }
  if (level >= 1) {
    // The key that ends the alert may be the last one of a key script; the program must still end
    // with the error's status, not as if the user had quit.
    keySourceEnded = false;
    SetKeyEndHandler(NoteKeySourceEnded);
    ShowAlert(level, text);
    SetKeyEndHandler(nullptr);
    if (keySourceEnded) {
      std::fputs(text, stderr);
      std::fputc('\n', stderr);
    }
    Shutdown();
  } else {
    ShowAlert(level, text);
  }
  PlatformExit(level);
}
