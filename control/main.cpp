#include <cstdlib>

#include "control/program.h"
#include "platform/platform_main.h"

// The status goes to exit rather than being returned: in the browser, main returns after key waits
// that handed control back to the page, and such a return reaches no caller that would end the
// program (the page learns of the end through exit).
int main(int argc, char** argv) { std::exit(RunPlatformProgram(argc, argv, tarvik::ProgramMain)); }
