#include "itinerary/route_listing.h"

#include <cstdio>
#include <cstring>

#include "itinerary/listing_words.h"
#include "platform/dos_file.h"

namespace tarvik {

namespace {

// The longest piece the listing formats is under 100 bytes; names are at most 30.
constexpr size_t SINK_BUFFER_SIZE = 256;

// Formats one piece and stores it as a DOS text-mode file holds it: CR before every LF.
size_t FormatAsText(char* out, size_t size, const char* format, va_list args) {
  char piece[SINK_BUFFER_SIZE];
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  if (n < 0) return 0;
  size_t length = static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n) : sizeof piece - 1;
  size_t j = 0;
  for (size_t i = 0; i < length && j + 2 < size; ++i) {
    if (piece[i] == '\n') out[j++] = '\r';
    out[j++] = piece[i];
  }
  return j;
}

void FilePrint(void* context, const char* format, va_list args) {
  char text[2 * SINK_BUFFER_SIZE];
  size_t n = FormatAsText(text, sizeof text, format, args);
  DosWrite(text, 1, n, static_cast<FILE*>(context));
}

void StringPrint(void* context, const char* format, va_list args) {
  char text[2 * SINK_BUFFER_SIZE];
  size_t n = FormatAsText(text, sizeof text, format, args);
  static_cast<std::string*>(context)->append(text, n);
}

void WriteTimeDistance(const ListingSink& sink, const char* format, uint16_t time, uint16_t distance,
                       DistanceUnit unit) {
  ShownTime t = ShowTime(time);
  ShownDistance d = ShowDistance(distance, unit);
  SinkPrintf(sink, format, t.hours, t.minutes, d.whole, d.tenth);
}

}  // namespace

void SinkPrintf(const ListingSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  sink.vprint(sink.context, format, args);
  va_end(args);
}

ListingSink FileSink(FILE* file) { return ListingSink{FilePrint, file}; }

ListingSink StringSink(std::string* out) { return ListingSink{StringPrint, out}; }

void WriteRouteListing(const ListingSink& sink, int k, const StopTable& table, uint16_t stopCount,
                       RouteTotals listedTotals, std::span<const RouteTotals> routes, DistanceUnit unit) {
  // A cumulative table is listed from a copy turned back to legs; the table itself never changes.
  StopTable legs;
  const StopTable* listed = &table;
  if (table.cumulative != 0) {
    legs = table;
    ToggleCumulative(legs);
    listed = &legs;
  }
  const uint16_t n = stopCount;
  const StopRecord* stops = listed->stops;

  SinkPrintf(sink, "%s %s %s %s.\n", LISTING_ROUTE_FROM, n > 0 ? stops[0].name : "", LISTING_TO,
             n > 0 ? stops[n - 1].name : "");
  if (k == 0) {
    SinkPrintf(sink, "\n%s.\n\n", LISTING_MAIN_ROUTE);
  } else {
    SinkPrintf(sink, "\n%s %d.\n\n", LISTING_OTHER_ROUTE, k);
  }
  SinkPrintf(sink, "%s", LISTING_CUMULATIVE);
  SinkPrintf(sink, "%s", LISTING_HEADING);
  SinkPrintf(sink, "%s", LISTING_RULE);

  uint16_t sumTime = 0;
  uint16_t sumDistance = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const StopRecord& stop = stops[i];
    SinkPrintf(sink, "%-28.27s%-13.12s", stop.name, stop.road);
    if (i + 1 == n) {
      SinkPrintf(sink, "%16s", "");
    } else {
      WriteTimeDistance(sink, "%5hu:%02hu%6hu.%hu", stop.time, stop.distance, unit);
    }
    if (i > 0) WriteTimeDistance(sink, "%6hu:%02hu%6hu.%hu", sumTime, sumDistance, unit);
    SinkPrintf(sink, "\n");
    sumTime = static_cast<uint16_t>(sumTime + stop.time);
    sumDistance = static_cast<uint16_t>(sumDistance + stop.distance);
  }

  SinkPrintf(sink, "%-40s -------- -------\n", "");
  ShownTime t = ShowTime(listedTotals.time);
  ShownDistance d = ShowDistance(listedTotals.distance, unit);
  SinkPrintf(sink, "%-40s%6hu:%02hu%6hu.%hu\n\n", LISTING_TOTAL, t.hours, t.minutes, d.whole, d.tenth);

  if (routes.size() > 1) {
    ShownTime mt = ShowTime(routes[0].time);
    ShownDistance md = ShowDistance(routes[0].distance, unit);
    SinkPrintf(sink, "%-42s : %hu:%02hu, %hu.%hu %s\n", LISTING_MAIN_ROUTE, mt.hours, mt.minutes, md.whole, md.tenth,
               DistanceUnitWord(unit));
    int width = 40 - static_cast<int>(std::strlen(LISTING_OTHER_ROUTE));
    for (size_t j = 1; j < routes.size() && j <= 2; ++j) {
      ShownTime st = ShowTime(routes[j].time);
      ShownDistance sd = ShowDistance(routes[j].distance, unit);
      SinkPrintf(sink, "%s %d%*s : %hu:%02hu, %hu.%hu %s\n", LISTING_OTHER_ROUTE, static_cast<int>(j), width, "",
                 st.hours, st.minutes, sd.whole, sd.tenth, DistanceUnitWord(unit));
    }
  }
  SinkPrintf(sink, "\f");
}

}  // namespace tarvik
