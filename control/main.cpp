#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/program.h"
#include "platform/platform_main.h"

namespace {

const char* const USAGE =
    "usage: tarvik [platform options] [switches] [DATADIR]\n"
    "  the road-route planner; without DATADIR: $TARVIK_DATA, the current directory when it holds\n"
    "  qivdata.ra, else the data set installed with the program\n"
    "switches: /V<mode> video mode (13 14 16 17 18 260), /F<height> font height, /D miles,\n"
    "  /B monochrome, /R road changes instead of places\n"
    "platform options: --display=window|headless --scale=N --keys=SCRIPT --keys-file=FILE\n"
    "  --screenshot=FILE.png --printer=PATH\n"
    "quit: Esc on the main screen (twice when the place list is open), then Y;\n"
    "F8 on the result screen writes route.txt in the current directory.\n"
    "See man tarvik.\n";

// --help (or -h, which is no switch of the program) and --version before a lone "--" answer at
// once; everything else goes to the program.
int Answered(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
      return std::fputs(USAGE, stdout) >= 0 ? 0 : 1;
    if (std::strcmp(argv[i], "--version") == 0) return std::puts("tarvik " TARVIK_VERSION) >= 0 ? 0 : 1;
  }
  return -1;
}

}  // namespace

// The status goes to exit rather than being returned: in the browser, main returns after key waits
// that handed control back to the page, and such a return reaches no caller that would end the
// program (the page learns of the end through exit).
int main(int argc, char** argv) {
  if (const int status = Answered(argc, argv); status >= 0) std::exit(status);
  std::exit(tarvik::RunPlatformProgram(argc, argv, tarvik::ProgramMain));
}
