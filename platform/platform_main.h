// Running the program on the platform: the platform's own command-line options, the program's path
// in DOS form, the shutdown the program registers, and how the process ends.
//
// A program's main hands itself to RunPlatformProgram:
//     int main(int argc, char** argv) { return RunPlatformProgram(argc, argv, ProgramMain); }
// which takes out the options that begin with "--" (below), prepares the key source and the
// display, and calls ProgramMain with the remaining arguments, argv[0] replaced by the program's
// own absolute path in DOS form ("\" separators), so that files beside the executable are found
// through the DOS file layer.
//
// Program end. The program registers its shutdown (SetShutdownHandler). When the window is closed,
// or the key script is used up, at the moment the program asks for a key, the platform runs that
// shutdown once and ends the process with status 0 (EndProgram). The program ends itself with
// PlatformExit (or exit: the same end work is registered with atexit): the end screenshot
// (--screenshot) is written, the printer flushed and the window closed.
//
// Options:
//   --display=window | --display=headless   (default: window when a display is available)
//   --scale=N            window pixels per screen pixel (default the largest that fits)
//   --keys=SCRIPT        the keyboard is the key script (keyboard.h)
//   --keys-file=FILE     the key script is read from FILE
//   --screenshot=FILE    an indexed PNG of the screen is written at the end
//   --printer=PATH       printer 0 appends to PATH
// Headless without --keys or --keys-file: the key script is read from standard input. A bad
// option or a bad key script is reported on standard error before the program starts.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace tarvik {

struct PlatformOptions {
  bool displayGiven = false;  // --display was given
  DisplayKind display = DISPLAY_WINDOW;
  int scale = WINDOW_SCALE_FIT;  // --scale=N; by default the largest that fits the display
  bool keysGiven = false;        // --keys=SCRIPT
  std::string keys;
  std::string keysFile;    // --keys-file=FILE (empty: none)
  std::string screenshot;  // --screenshot=FILE (empty: none)
  std::string printer;     // --printer=PATH (empty: none)
};

// Takes the "--" options out of argv. The other arguments are returned in order in programArgs
// (argv[0] first). Returns true, or false with a message for an unknown option or a bad value.
bool ParsePlatformOptions(int argc, char** argv, PlatformOptions* options, std::vector<char*>* programArgs,
                          std::string* error);

// The program's own path: the running executable, absolute, in DOS form. argv0 is the fallback
// where the system does not say (made absolute against the current directory).
std::string ProgramPathDos(const char* argv0);

// Runs programMain on the platform as described above. Returns the program's status (after the end
// work) when programMain returns; 2 when the options or the key script are bad (nothing started).
int RunPlatformProgram(int argc, char** argv, int (*programMain)(int argc, char** argv));

// The shutdown that program end runs (null: none).
void SetShutdownHandler(void (*handler)());

// Program end: runs the registered shutdown (once; a second request while it runs goes straight
// on), then PlatformExit(0).
[[noreturn]] void EndProgram();

// The end work (end screenshot, printer, display), once, then exit(status). A run that would end
// with status 0 ends with EXIT_OUTPUT_FAILED instead when a screenshot could not be written (the
// reason was given on standard error).
[[noreturn]] void PlatformExit(int status);
inline constexpr int EXIT_OUTPUT_FAILED = 1;
// The status a run ends with: status, or EXIT_OUTPUT_FAILED as above.
int RunStatus(int status);

// The end work alone (idempotent): what PlatformExit and the atexit hook do before the process ends.
void FinishPlatform();

// Sets the screenshot written by the end work (empty: none).
void SetEndScreenshot(const std::string& hostPath);

}  // namespace tarvik
