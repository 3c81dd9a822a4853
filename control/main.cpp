#include "control/program.h"
#include "platform/platform_main.h"

int main(int argc, char** argv) { return RunPlatformProgram(argc, argv, ProgramMain); }
