// The listing's two commands on the result screen: F7 prints it on printer 0, F8 writes it to a
// file whose name is typed on the status line.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/printer.h"
#include "presentation/result_state.h"
#include "presentation/route_listing.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/report.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

constexpr int LISTING_PRINTER = 0;
constexpr uint8_t PRINTER_READY_MASK = 0xB8;
constexpr uint8_t PRINTER_READY_STATE = 0x90;

void PrinterPrint(void*, const char* format, va_list args) {
  ResultState& state = Results();
  char piece[256];
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  if (n < 0) return;
  size_t length = static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n) : sizeof piece - 1;
  for (size_t i = 0; i < length && !state.printerFailed; ++i) {
    uint8_t byte = static_cast<uint8_t>(piece[i]);
    if (byte == '\n' && (PrinterWriteByte(LISTING_PRINTER, '\r') & PRINTER_TIMEOUT)) {
      state.printerFailed = true;
      break;
    }
    if (PrinterWriteByte(LISTING_PRINTER, byte) & PRINTER_TIMEOUT) state.printerFailed = true;
  }
}

const char* const REFUSED_FILE_NAME_CHARS = "/,&*?|\"<> ";

// The prompt, the name in the field colours and the field wiped from the name's end; returns the
// name's pixel width.
int16_t ShowFileName(const char* buffer) {
  ResultState& state = Results();
  const ScreenRect& status = Ui().layout.statusRect;
  StatusPrintf("%s", MESSAGES[MSG_FILENAME]);
  SetColor(static_cast<int16_t>(UiColour(UI_FIELD_TEXT)));
  int16_t w = TextPixelWidth(buffer);
  DrawText(state.promptEnd, status.y2, buffer);
  SetColor(static_cast<int16_t>(UiColour(UI_FIELD)));
  DrawRectangle(GFX_FILL, static_cast<int16_t>(state.promptEnd + w), status.y2, static_cast<int16_t>(status.x2 - 2),
                status.y1);
  return w;
}

}  // namespace

ListingSink PrinterSink() { return ListingSink{PrinterPrint, nullptr}; }

bool PrinterReady() { return (PrinterStatus(LISTING_PRINTER) & PRINTER_READY_MASK) == PRINTER_READY_STATE; }

void PrintRoute(const RouteResult* result, int k) {
  ResultState& state = Results();
  if (!PrinterReady()) {
    ReportError(Severity::PrinterNotReady, "%s", MESSAGES[MSG_NO_PRINTER]);
    return;
  }
  StatusPrintf("%s", MESSAGES[MSG_PRINTING]);
  state.printerFailed = false;
  WriteRouteListing(PrinterSink(), result, k, state.stopTable, state.stopTable.stopCount);
  // A printer that stopped taking bytes (also at the last flush) is reported, not passed over as
  // printed.
  const bool flushed = PrinterFlush() == 0;
  if (state.printerFailed || !flushed) {
    ReportError(Severity::PrinterNotReady, "%s", MESSAGES[MSG_NO_PRINTER]);
  }
  state.printerFailed = false;
}

bool FileNameCharAccepted(int key) {
  if (key < 0x21 || key > 0x7E) return false;
  return std::strchr(REFUSED_FILE_NAME_CHARS, key) == nullptr;
}

int EditFileName(char* buffer) {
  ResultState& state = Results();
  const ScreenRect& status = Ui().layout.statusRect;
  if (!state.promptMeasured) {
    state.promptEnd = static_cast<int16_t>(status.x1 + TextPixelWidth(MESSAGES[MSG_FILENAME]));
    state.promptMeasured = true;
  }
  int16_t w = ShowFileName(buffer);
  size_t n = 0;  // 0: the shown name is offered; the first accepted character replaces it
  for (;;) {
    int key = ReadKey();
    if (key < 0) key = KEY_ESC;  // the key source has ended: give up as with Esc
    if (key == KEY_ENTER || key == KEY_ESC) return key;
    if (key == KEY_BACKSPACE) {
      if (n > 0) buffer[--n] = '\0';
    } else if (key == KEY_END) {
      n = std::strlen(buffer);
    } else if (FileNameCharAccepted(key)) {
      if (n == 0) {
        buffer[0] = '\0';
        w = TextPixelWidth(buffer);  // the room is measured on what is now in the field
      }
      if (status.x2 - state.promptEnd > w + 10 && n + 1 < ROUTE_FILE_NAME_SIZE) {
        buffer[n++] = static_cast<char>(key);
        buffer[n] = '\0';
      }
    } else {
      continue;  // extended keys, control characters and bytes above 0x7E change nothing
    }
    w = ShowFileName(buffer);
  }
}

void SaveRoute(const RouteResult* result, int k) {
  ResultState& state = Results();
  if (!state.routeFileNameSet) {
    std::snprintf(state.routeFileName, sizeof state.routeFileName, "%s", "route.txt");
    state.routeFileNameSet = true;
  }
  if (EditFileName(state.routeFileName) == KEY_ESC) return;
  StatusPrintf("%s", MESSAGES[MSG_WRITING]);
  std::string listing;
  WriteRouteListing(StringSink(&listing), result, k, state.stopTable, state.stopTable.stopCount);
  // The listing replaces the file in one step: a failed write leaves the old file, not a torn one,
  // and is reported like a file that cannot be opened.
  if (state.routeFileName[0] == '\0' || DosReplaceFile(state.routeFileName, listing.data(), listing.size()) != 0) {
    ReportError(Severity::FileNotWritten, MESSAGES[MSG_NO_FILE], state.routeFileName);
    state.routeFileNameSet = false;
  }
}

}  // namespace tarvik
