#include "control/command_line.h"

#include <cstring>
#include <string>

#include "network/data_directory.h"
#include "screen/palette.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"

namespace tarvik {

int32_t SwitchNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

namespace {
// A switch's letter upper-cased; only a to z change.
char SwitchLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSwitchLetter(char c) {
  const char letter = SwitchLetter(c);
  return letter == 'V' || letter == 'F' || letter == 'D' || letter == 'B' || letter == 'R';
}

// One switch: its letter (upper-cased) at text[0] and its number from text[1] on.
void ApplySwitch(const char* text) {
  switch (SwitchLetter(text[0])) {
    case 'V': {
      // The number is stored into the 16-bit field first; a field of 0 means "no number".
      int16_t mode = static_cast<int16_t>(SwitchNumber(text + 1));
      Ui().options.videoMode = mode != 0 ? mode : int16_t{-3};
      break;
    }
    case 'F': {
      int16_t height = static_cast<int16_t>(SwitchNumber(text + 1));
      Ui().options.fontHeight = height != 0 ? height : int16_t{12};
      break;
    }
    case 'D':
      Ui().options.distanceFactor = Ui().options.distanceFactor == 1.0f ? MILES_FACTOR : 1.0f;
      break;
    case 'B':
      Ui().monochrome = true;
      break;
    case 'R':
      Ui().options.roadChangesOnly = true;
      break;
    default:
      break;  // any other letter, and the terminating zero of a lone '-' or '/', is no switch
  }
}

// On this system an absolute path begins with '/' as a switch group does ("/V18/B" is V18 and
// B). An argument that begins with '/' is a switch group when every piece between its slashes is
// a switch: a piece that begins with a switch letter, or one character alone ("/Q", ignored as an
// unknown switch). Anything else ("/srv/tarvik/tr", "/tmp", "/nonexistent") is a path. So "/bin"
// is the B switch; "--" before a path makes it the data directory whatever it looks like.
bool IsSwitchGroup(const char* arg) {
  const char* piece = arg + 1;
  for (;;) {
    const char* end = std::strchr(piece, '/');
    const size_t length = end ? size_t(end - piece) : std::strlen(piece);
    if (length > 1 && !IsSwitchLetter(piece[0])) return false;
    if (length == 1 && !IsSwitchLetter(piece[0]) && (end || piece != arg + 1)) return false;
    if (!end) return true;
    piece = end + 1;
  }
}

// Applies each piece of a switch group.
void ApplySwitchGroup(const char* arg) {
  std::string group(arg);
  size_t at = 1;
  for (;;) {
    const size_t end = group.find('/', at);
    ApplySwitch(group.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
}
}  // namespace

int ParseCommandLine(int argc, char** argv) {
  bool switches = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (switches && std::strcmp(arg, "--") == 0) {
      switches = false;  // every later argument is the data directory
      continue;
    }
    if (!switches || (arg[0] != '-' && arg[0] != '/') || (arg[0] == '/' && !IsSwitchGroup(arg))) {
      Ui().options.dataDirectory = arg;
      Ui().options.dataDirectoryGiven = true;
      continue;
    }
    if (arg[0] == '/') {
      ApplySwitchGroup(arg);
    } else {
      ApplySwitch(arg + 1);
    }
  }
  return 0;
}

}  // namespace tarvik
