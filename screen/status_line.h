// The status line at the bottom of the screen: the one place where the program's prompts, progress
// messages and error reports are shown. It exists once DrawFrame has laid out statusRect; before
// that reports reach the user on standard output only.
#pragma once

#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/report.h"

namespace tarvik {

// Literal palette numbers of an alert (not UI roles): text 14 on 12, in monochrome black on white.
constexpr int ALERT_TEXT_COLOUR = 14;
constexpr int ALERT_FILL_COLOUR = 12;
constexpr int ALERT_MONO_TEXT_COLOUR = 0;
constexpr int ALERT_MONO_FILL_COLOUR = 15;

// Fills statusRect with fillColour and draws the text in textColour at (statusRect.x1 + 2,
// statusRect.y2); the line holds one text at a time. Colours are palette numbers.
void StatusText(const char* text, int textColour, int fillColour);

// Formats into the 134-byte message buffer (a longer text is cut at 133 characters) and shows it
// in the status colours (UI_STATUS_TEXT on UI_STATUS).
void StatusPrintf(const char* format, ...);

// The alert handler of the interactive program. Severity::Notice: the text and a line break on
// standard output, nothing else. Any other: the text in the alert colours, one key awaited (and
// discarded), then MSG_PROMPT on the status line again.
void ShowAlert(Severity severity, const char* text);

// Makes ShowAlert the handler of ReportError (done once the frame is drawn).
void InstallStatusAlerts();

// True once DrawFrame has laid the status line out (before, texts are only kept).
bool StatusLineReady();

// The text now on the status line (for tests and screenshots of what the user reads).
const char* StatusLineText();

}  // namespace tarvik
