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

// A stop's line is put together here and passed to the sink whole (a format a field costs some
// hundred times the field's bytes); the bytes are those of the formats named at each piece.
class StopLine {
 public:
  // "%-W.Ps": at most `precision` bytes of the text, padded with spaces to `width`.
  void Text(const char* text, size_t precision, size_t width) {
    size_t n = 0;
    while (n < precision && text[n] != '\0') line_[length_++] = text[n++];
    for (; n < width; ++n) line_[length_++] = ' ';
  }
  // "%Whu", or "%0Whu" with zeros.
  void Number(uint16_t value, size_t width, char pad) {
    char digits[8];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    for (size_t k = n; k < width; ++k) line_[length_++] = pad;
    while (n > 0) line_[length_++] = digits[--n];
  }
  void Char(char c) { line_[length_++] = c; }
  // "W:%02hu%6hu.%hu" with the hours W wide: a time and a distance as the listing shows them.
  void TimeDistance(size_t hoursWidth, uint16_t time, uint16_t distance, DistanceUnit unit) {
    const ShownTime t = ShowTime(time);
    const ShownDistance d = ShowDistance(distance, unit);
    Number(t.hours, hoursWidth, ' ');
    Char(':');
    Number(t.minutes, 2, '0');
    Number(d.whole, 6, ' ');
    Char('.');
    Number(d.tenth, 0, ' ');
  }
  const char* Finish() {
    line_[length_] = '\0';
    return line_;
  }

 private:
  // 28 + 13 bytes of names, two times and distances of at most 5 + 1 + 2 + 6 + 1 + 5 bytes each.
  char line_[128];
  size_t length_ = 0;
};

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
    StopLine line;
    line.Text(stop.name, 27, 28);  // "%-28.27s%-13.12s"
    line.Text(stop.road, 12, 13);
    if (i + 1 == n) {
      line.Text("", 0, 16);  // "%16s"
    } else {
      line.TimeDistance(5, stop.time, stop.distance, unit);  // "%5hu:%02hu%6hu.%hu"
    }
    if (i > 0) line.TimeDistance(6, sumTime, sumDistance, unit);  // "%6hu:%02hu%6hu.%hu"
    line.Char('\n');
    SinkPrintf(sink, "%s", line.Finish());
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
