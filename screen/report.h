// Error reports. A report is formatted into the 134-byte message buffer (a longer text is cut at
// 133 characters) and handed to the alert handler. The interactive program installs the status
// line's ShowAlert as the handler once its screen is up; until then, and in the command-line
// tools, a report goes to standard output (Severity::Notice) or standard error (the others).
#pragma once

#include <cstdarg>
#include <cstdint>

namespace tarvik {

constexpr int MESSAGE_BUFFER_SIZE = 134;

// How serious a report is, one level for each kind of report. Below Severity::FontMissing a report
// is only written to standard output; from there on the interactive program shows it in the alert
// colours and awaits a key. A fatal error's severity is also the process's exit status.
enum class Severity : uint8_t {
  Notice = 0,           // no graphics mode could be set: the text goes to standard output
  FontMissing = 2,      // the font file cannot be registered (fatal)
  NetworkMissing = 3,   // the road network cannot be loaded (fatal)
  NoMemory = 4,         // a table could not be had
  Unreachable = 6,      // no route to the destination
  PrinterNotReady = 8,  // printer 0 is not ready or stopped taking bytes
  FileNotWritten = 9,   // the listing file could not be written
};

// True for a report that is shown as an alert (everything above Severity::Notice).
constexpr bool IsAlert(Severity severity) { return severity != Severity::Notice; }

using AlertHandler = void (*)(Severity severity, const char* text);

// Installs the handler of the current UI state (Ui().alertHandler); null restores the default
// (standard output / standard error).
void SetAlertHandler(AlertHandler handler);

// Formats into the buffer (never past its end) and returns the buffer.
const char* FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FormatMessageV(const char* format, va_list args);

// Formats and hands the text to the alert handler with the severity; returns to the caller.
void ReportError(Severity severity, const char* format, ...);

}  // namespace tarvik
