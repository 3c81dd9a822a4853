// The program's command line: switches into the start-up options, any other argument the data
// directory.
#pragma once

#include <cstdint>

namespace tarvik {

// The decimal number of a switch, read as the run-time library's atoi reads it: leading blanks,
// an optional sign, digits up to the first non-digit; no digits give 0. Out-of-range numbers wrap
// modulo 2^32 instead of being undefined.
int32_t SwitchNumber(const char* text);

// Applies every argument after the program name, left to right. A '-' or '/' introduces a switch,
// its second character (upper-cased) selects it: V videoMode, F fontHeight, D miles/kilometres
// toggle, B monochrome, R roadChangesOnly; any other letter (also a lone '-', whose letter is the
// terminating zero, and the platform's "--" options) is ignored. An argument that begins with '/'
// is a group of switches separated by '/' ("/V18/B") when every piece begins with a switch letter
// (or the argument is '/' and one character); otherwise it is a path ("/srv/tarvik/tr", "/tmp").
// Any other argument is the data directory (the last one wins); after a lone "--" every argument
// is. Always returns 0.
int ParseCommandLine(int argc, char** argv);

}  // namespace tarvik
