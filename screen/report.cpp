/*
 * Formats reports into one shared static buffer and passes them to the handler held in the current
 * UI state. A returned text therefore lasts only until the next formatting call, and a handler
 * that formats again must first be done with the text it was given.
 */
#include "screen/report.h"

#include <cstdio>

#include "screen/ui_state.h"

namespace tarvik {

namespace {
char messageBuffer[MESSAGE_BUFFER_SIZE];

void DefaultAlert(Severity severity, const char* text) {
  std::FILE* out = IsAlert(severity) ? stderr : stdout;
  std::fputs(text, out);
  std::fputc('\n', out);
  std::fflush(out);
}
}  // namespace

void SetAlertHandler(AlertHandler handler) { Ui().alertHandler = handler; }

const char* FormatMessageV(const char* format, va_list args) {
  // The message texts carry "%0.0s" and other printf conversions; vsnprintf cuts at the buffer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::vsnprintf(messageBuffer, sizeof messageBuffer, format ? format : "", args);
#pragma GCC diagnostic pop
  // After a failed conversion the buffer's contents cannot be relied on, so the result becomes an
  // empty string.
  if (n < 0) messageBuffer[0] = '\0';
  return messageBuffer;
}

const char* FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatMessageV(format, args);
  va_end(args);
  return text;
}

void ReportError(Severity severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatMessageV(format, args);
  va_end(args);
  const AlertHandler handler = Ui().alertHandler;
  (handler ? handler : DefaultAlert)(severity, text);
}

}  // namespace tarvik
