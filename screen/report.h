// Error reports. A report is formatted into the 134-byte message buffer (a longer text is cut at
// 133 characters) and handed to the alert handler. The interactive program installs the status
// line's ShowAlert as the handler once its screen is up; until then, and in the command-line
// tools, a report goes to standard output (level below 1) or standard error (level 1 and more).
#pragma once

#include <cstdarg>

constexpr int MESSAGE_BUFFER_SIZE = 134;

using AlertHandler = void (*)(int level, const char* text);

// Installs the handler; null restores the default (standard output / standard error).
void SetAlertHandler(AlertHandler handler);

// Formats into the buffer (never past its end) and returns the buffer.
const char* FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FormatMessageV(const char* format, va_list args);

// Formats and hands the text to the alert handler with the level; returns to the caller.
void ReportError(int level, const char* format, ...);
