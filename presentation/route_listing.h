// The route listing: the brand-station list of a route, and the fixed-column route listing that
// F7 prints and F8 writes to a file (the command-line route tool prints the same listing).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "presentation/stop_table.h"

namespace tarvik {

// A printf-like output; the listing writes nothing any other way.
struct ListingSink {
  void (*vprint)(void* context, const char* format, va_list args);
  void* context;
};

void SinkPrintf(const ListingSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The three sinks. The printer sink sends the formatted bytes to printer 0, a carriage return
// before every line feed. The file sink writes to a file the way a DOS text-mode file is written:
// each line feed stored as carriage return and line feed. The string sink appends the bytes as the
// file sink would store them (the route tool and the tests use it).
ListingSink PrinterSink();
ListingSink FileSink(FILE* file);
ListingSink StringSink(std::string* out);

// The number formats of the listing and the panel. A time of t tenths of a minute is shown as
// hours and minutes of the nearest whole minute, (t + 5) / 10. A distance of
// d tenths of a kilometre is shown in tenths of the unit (kilometres when distanceFactor is 1.0,
// else miles) rounded to the nearest: the whole part of (d + f / 2) / f in single precision.
struct ShownTime {
  uint16_t hours;
  uint16_t minutes;
};
struct ShownDistance {
  uint16_t whole;
  uint16_t tenth;
};
ShownTime ShowTime(uint16_t tenthsOfMinute);
ShownDistance ShowDistance(uint16_t tenthsOfKm);
// "%hu:%02hu" and "%hu.%hu" of the above, into out (at least 16 bytes).
void FormatTime(char* out, size_t size, uint16_t tenthsOfMinute);
void FormatDistance(char* out, size_t size, uint16_t tenthsOfKm);
// The unit word: MSG_KILOMETER exactly when distanceFactor is 1.0, else MSG_MILES.
const char* DistanceUnitWord();

// Fills the slot's logo list from the stop table unless it is built already (a slot's list is made
// once, from the first description made for it). No memory: the slot stays without logos.
void BuildLogoList(const StopTable& table, RouteSlot* slot);
// Frees a slot's logo entries and marks the list as not built.
void ReleaseLogoList(RouteSlot* slot);

// Writes the listing of route k of result, whose stops are in table (stopCount of them). A
// cumulative table is listed as legs; table is not changed. Returns 0.
int WriteRouteListing(const ListingSink& sink, const RouteResult* result, int k, const StopTable& table,
                      uint16_t stopCount);

// True when printer 0 is ready: its status masked with 0xB8 equals 0x90.
bool PrinterReady();

// F7: the listing to printer 0, or MSG_NO_PRINTER when the printer is not ready.
void PrintRoute(const RouteResult* result, int k);

// F8: asks for the file name on the status line and writes the listing to that file.
void SaveRoute(const RouteResult* result, int k);

// The file-name input on the status line; returns the key that ended it (13 Enter, 27 Esc).
int EditFileName(char* buffer);

// Whether a typed character may be part of a file name: printable ASCII other than the space and
// / , & * ? | " < >.
bool FileNameCharAccepted(int key);

}  // namespace tarvik
