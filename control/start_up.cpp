#include "control/start_up.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/program.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/install_paths.h"
#include "platform/keyboard.h"
#include "platform/platform_main.h"
#include "screen/display_setup.h"
#include "screen/messages.h"
#include "screen/report.h"
#include "screen/status_line.h"

namespace tarvik {

namespace {
// Set while a fatal error waits for its key: a key source that runs out then only ends the wait.
bool keySourceEnded = false;
void NoteKeySourceEnded() { keySourceEnded = true; }
}  // namespace

int SetUpFonts(const char* programPath, int16_t height) {
  // The program path comes from the system and may be long; the directory is kept whole.
  std::string programDirectory;
  if (programPath) {
    const char* slash = std::strrchr(programPath, '\\');
    if (slash)
      programDirectory = DosToHostPath(std::string(programPath, static_cast<size_t>(slash - programPath)).c_str());
  }
  // The font and the palette: TARVIK_FONT_DIR, else beside the program (the build tree), else in
  // the installed tree's shared files. Where the font is nowhere, the message names the place
  // beside the program, as a host path.
  std::string directory =
      tarvik::FindShippedDirectory("TARVIK_FONT_DIR", programDirectory, {"", tarvik::SHARE_FROM_BIN}, FONT_FILE);
  if (directory.empty()) directory = programDirectory.empty() ? "." : programDirectory;
  const std::string prefix = directory + "/";
  LoadUiPalette(HostToDosPath((prefix + PALETTE_FILE).c_str()).c_str());
  const std::string fontPath = prefix + FONT_FILE;
  // A font file that is there but cannot be read as one is said to be damaged: "can not find" would
  // send the user looking for a file that is in its place.
  const int16_t registered = RegisterFonts(HostToDosPath(fontPath.c_str()).c_str());
  if (registered == FONT_BAD_FILE)
    FatalError(Severity::FontMissing, "The font file (%s) is damaged: it is not a font file.", fontPath.c_str());
  if (registered < 0) FatalError(Severity::FontMissing, MESSAGES[MSG_NO_FONT], fontPath.c_str());
  return SelectFont(height);
}

void FatalError(Severity severity, const char* format, ...) {
  char text[MESSAGE_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::snprintf(text, sizeof text, "%s", FormatMessageV(format, args));
  va_end(args);
  const int status = static_cast<int>(severity);
  // Every non-zero end says why on standard error too, where a script or a log sees it.
  if (IsAlert(severity)) std::fprintf(stderr, "tarvik: %s\n", text);
  if (IsAlert(severity) && !StatusLineReady()) {
    // Before the frame is drawn (the font file cannot be registered) the screen cannot show the
    // text: the video mode is restored first, then the text goes to standard output.
    Shutdown();
    ShowAlert(Severity::Notice, text);
    PlatformExit(status);
  }
  if (IsAlert(severity)) {
    // The key that ends the alert may be the last one of a key script; the program must still end
    // with the error's status, not as if the user had quit.
    keySourceEnded = false;
    SetKeyEndHandler(NoteKeySourceEnded);
    ShowAlert(severity, text);
    SetKeyEndHandler(nullptr);
    Shutdown();
  } else {
    ShowAlert(severity, text);
  }
  PlatformExit(status);
}

}  // namespace tarvik
