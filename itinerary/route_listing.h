// The fixed-column route listing: what F7 prints, F8 writes to a file and the route tool and the
// route service answer with. It is written through a sink, from a stop table and the totals of the
// routes found.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "itinerary/number_format.h"
#include "itinerary/stop_table.h"

namespace tarvik {

// A printf-like output; the listing writes nothing any other way.
struct ListingSink {
  void (*vprint)(void* context, const char* format, va_list args);
  void* context;
};

void SinkPrintf(const ListingSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The file sink writes to a file the way a DOS text-mode file is written: each line feed stored as
// carriage return and line feed. The string sink appends the bytes as the file sink would store
// them.
ListingSink FileSink(FILE* file);
ListingSink StringSink(std::string* out);

// The time (0.1 min) and distance (0.1 km) of one whole route.
struct RouteTotals {
  uint16_t time;
  uint16_t distance;
};

// Writes the listing of route k (0 the main route, whose totals are `listed`) with its stops in
// table (stopCount of them). summary holds the totals of the routes found, the main route first:
// with more than one, the listing ends with a line for each. A cumulative table is listed as legs;
// table is not changed.
void WriteRouteListing(const ListingSink& sink, int k, const StopTable& table, uint16_t stopCount, RouteTotals listed,
                       std::span<const RouteTotals> summary, DistanceUnit unit);

}  // namespace tarvik
