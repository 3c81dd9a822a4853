#include "control/command_line.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "network/data_directory.h"
#include "screen/palette.h"
#include "screen/startup_options.h"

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
// On this system an absolute directory path also begins with '/'. Such an argument is the data
// directory, not a switch, when it holds a further '/' or names an existing directory (a switch is
// '/' and one letter with its number: "/V18", "/b").
bool IsHostDirectoryPath(const char* arg) {
  if (arg[0] != '/' || arg[1] == '\0') return false;
  if (std::strchr(arg + 1, '/') != nullptr) return true;
  std::error_code error;
  return std::filesystem::is_directory(arg, error);
}
}  // namespace

int ParseCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if ((arg[0] != '-' && arg[0] != '/') || IsHostDirectoryPath(arg)) {
      SetDataDirectory(arg);
      continue;
    }
    // arg[1] is the terminating zero for a lone '-' or '/': it matches no switch.
    switch (SwitchLetter(arg[1])) {
      case 'V': {
        // The number is stored into the 16-bit field first; a field of 0 means "no number".
        int16_t mode = static_cast<int16_t>(SwitchNumber(arg + 2));
        startupOptions.videoMode = mode != 0 ? mode : int16_t{-3};
        break;
      }
      case 'F': {
        int16_t height = static_cast<int16_t>(SwitchNumber(arg + 2));
        startupOptions.fontHeight = height != 0 ? height : int16_t{12};
        break;
      }
      case 'D':
        startupOptions.distanceFactor = startupOptions.distanceFactor == 1.0f ? MILES_FACTOR : 1.0f;
        break;
      case 'B':
        monochrome = 1;
        break;
      case 'R':
        startupOptions.roadColumnOff = 1;
        break;
      default:
        break;
    }
  }
  return 0;
}
