// What the program's start-up does that may end it: the font set-up, and the fatal error that
// restores the screen and ends the process.
#pragma once

#include <cstdint>

#include "screen/report.h"

namespace tarvik {

// Loads the UI palette and registers the font file from the program's directory (everything of the
// program path up to and including its last '\'; the current directory when it has none), then selects the
// font. A font file that cannot be registered is a fatal error (Severity::FontMissing, MSG_NO_FONT with the
// font's full path). Returns what SelectFont returns.
int SetUpFonts(const char* programPath, int16_t height);

// Formats, shows through the installed alert handler and ends the process with the level as exit
// status. With a level of 1 or more the order is fixed: the message is shown while the graphics
// screen is up, the key is awaited, the status line is reset to MSG_PROMPT, and only then does
// Shutdown release the network and restore the video mode.
[[noreturn]] void FatalError(Severity severity, const char* format, ...);

}  // namespace tarvik
