#include "screen/status_line.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"

namespace tarvik {

bool StatusLineReady() { return Ui().layout.statusRect.y1 > Ui().layout.statusRect.y2; }

int ReadKey() {
  int code = ReadConsoleCode();
  if (code == 0) {
    int scan = ReadConsoleCode();
    return scan < 0 ? scan : KEY_EXTENDED + scan;
  }
  return code;
}

const char* StatusLineText() { return Ui().statusText; }

void StatusText(const char* text, int textColour, int fillColour) {
  std::snprintf(Ui().statusText, sizeof Ui().statusText, "%s", text ? text : "");
  if (!StatusLineReady()) return;
  const ScreenRect& r = Ui().layout.statusRect;
  SetColor(static_cast<int16_t>(fillColour));
  DrawRectangle(GFX_FILL, r.x1, r.y1, r.x2, r.y2);
  SetColor(static_cast<int16_t>(textColour));
  // A text wider than the line is cut at its edge: what spilled over would never be erased by the
  // next text.
  int16_t left, top, right, bottom;
  GetClipRect(&left, &top, &right, &bottom);
  SetClipRect(r.x1, r.y1, r.x2, r.y2);
  DrawText(static_cast<int16_t>(r.x1 + 2), r.y2, Ui().statusText);
  SetClipRect(left, top, right, bottom);
}

void StatusPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatMessageV(format, args);
  va_end(args);
  StatusText(text, UiColour(UI_STATUS_TEXT), UiColour(UI_STATUS));
}

void ShowAlert(Severity severity, const char* text) {
  if (!IsAlert(severity) || !StatusLineReady()) {
    // A notice (or any report before the frame exists) has no status line to be read on.
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  if (Ui().monochrome)
    StatusText(text, ALERT_MONO_TEXT_COLOUR, ALERT_MONO_FILL_COLOUR);
  else
    StatusText(text, ALERT_TEXT_COLOUR, ALERT_FILL_COLOUR);
  ReadKey();
  StatusPrintf(MESSAGES[MSG_PROMPT]);
}

void InstallStatusAlerts() { SetAlertHandler(ShowAlert); }

}  // namespace tarvik
