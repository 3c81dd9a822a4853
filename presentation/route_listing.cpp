#include "presentation/route_listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "presentation/result_state.h"
#include "screen/messages.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

// The longest piece the listing formats is under 100 bytes; names are at most 30.
constexpr size_t SINK_BUFFER_SIZE = 256;

void CheckInvariant(bool holds, const char* expression) {
  if (holds) return;
  std::fprintf(stderr, "Assertion failed: %s, module route_listing\n", expression);
  std::abort();
}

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

void WriteTimeDistance(const ListingSink& sink, const char* format, uint16_t time, uint16_t distance) {
  ShownTime t = ShowTime(time);
  ShownDistance d = ShowDistance(distance);
  SinkPrintf(sink, format, t.hours, t.minutes, d.whole, d.tenth);
}

void WriteSummary(const ListingSink& sink, const char* format, const char* label, const RouteSlot& slot) {
  ShownTime t = ShowTime(slot.time);
  ShownDistance d = ShowDistance(slot.distance);
  SinkPrintf(sink, format, label, t.hours, t.minutes, d.whole, d.tenth, DistanceUnitWord());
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

ShownTime ShowTime(uint16_t tenthsOfMinute) {
  // The rounding sum is taken in 32 bits: in 16 bits the last few values would wrap to 0:00.
  uint32_t m = (static_cast<uint32_t>(tenthsOfMinute) + 5) / 10;
  return ShownTime{static_cast<uint16_t>(m / 60), static_cast<uint16_t>(m % 60)};
}

ShownDistance ShowDistance(uint16_t tenthsOfKm) {
  float f = Ui().options.distanceFactor;
  float shown = (static_cast<float>(tenthsOfKm) + f / 2.0f) / f;
  uint32_t whole = 0;
  if (shown > 0.0f) whole = shown >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(shown);
  uint16_t d = static_cast<uint16_t>(whole);
  return ShownDistance{static_cast<uint16_t>(d / 10), static_cast<uint16_t>(d % 10)};
}

void FormatTime(char* out, size_t size, uint16_t tenthsOfMinute) {
  ShownTime t = ShowTime(tenthsOfMinute);
  std::snprintf(out, size, "%hu:%02hu", t.hours, t.minutes);
}

void FormatDistance(char* out, size_t size, uint16_t tenthsOfKm) {
  ShownDistance d = ShowDistance(tenthsOfKm);
  std::snprintf(out, size, "%hu.%hu", d.whole, d.tenth);
}

const char* DistanceUnitWord() { return DistanceInKilometres() ? MESSAGES[MSG_KILOMETER] : MESSAGES[MSG_MILES]; }

void BuildLogoList(const StopTable& table, RouteSlot* slot) {
  LogoList* logos = &slot->logos;
  if (logos->logoCount != 0) return;
  uint16_t count = 0;
  for (uint16_t i = 0; i < table.stopCount; ++i) {
    if (table.stops[i].logo & 1) ++count;
  }
  if (count == 0) return;
  auto* entries = static_cast<LogoEntry*>(TableAllocZeroed(count, sizeof(LogoEntry)));
  if (entries == nullptr) return;
  logos->entries = entries;
  logos->logoCount = count;
  uint16_t j = 0;
  for (uint16_t i = 0; i < table.stopCount && j < count; ++i) {
    const StopRecord& stop = table.stops[i];
    if (stop.logo & 1) {
      entries[j].node = stop.node;
      entries[j].placement = StopDirection(stop.node, stop.nextNode);
      ++j;
    }
  }
  CheckInvariant(j == logos->logoCount, "j == logos->logoCount");
}

void ReleaseLogoList(RouteSlot* slot) {
  TableFree(slot->logos.entries);
  slot->logos.entries = nullptr;
  slot->logos.logoCount = 0;
}

int WriteRouteListing(const ListingSink& sink, const RouteResult* result, int k, const StopTable& table,
                      uint16_t stopCount) {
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

  SinkPrintf(sink, "%s %s %s %s.\n", MESSAGES[MSG_ROUTE_FROM], n > 0 ? stops[0].name : "", MESSAGES[MSG_TO_LOWER],
             n > 0 ? stops[n - 1].name : "");
  if (k == 0) {
    SinkPrintf(sink, "\n%s.\n\n", MESSAGES[MSG_MAIN_ROUTE]);
  } else {
    SinkPrintf(sink, "\n%s %d.\n\n", MESSAGES[MSG_OTHER_ROUTE], k);
  }
  SinkPrintf(sink, "%s", MESSAGES[MSG_LIST_CUMULATIVE]);
  SinkPrintf(sink, "%s", MESSAGES[MSG_LIST_HEADING]);
  SinkPrintf(sink, "%s", MESSAGES[MSG_LIST_RULE]);

  uint16_t sumTime = 0;
  uint16_t sumDistance = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const StopRecord& stop = stops[i];
    SinkPrintf(sink, "%-28.27s%-13.12s", stop.name, stop.road);
    if (i + 1 == n) {
      SinkPrintf(sink, "%16s", "");
    } else {
      WriteTimeDistance(sink, "%5hu:%02hu%6hu.%hu", stop.time, stop.distance);
    }
    if (i > 0) WriteTimeDistance(sink, "%6hu:%02hu%6hu.%hu", sumTime, sumDistance);
    SinkPrintf(sink, "\n");
    sumTime = static_cast<uint16_t>(sumTime + stop.time);
    sumDistance = static_cast<uint16_t>(sumDistance + stop.distance);
  }

  SinkPrintf(sink, "%-40s -------- -------\n", "");
  const RouteSlot& shown = result->slots[k];
  ShownTime t = ShowTime(shown.time);
  ShownDistance d = ShowDistance(shown.distance);
  SinkPrintf(sink, "%-40s%6hu:%02hu%6hu.%hu\n\n", MESSAGES[MSG_TOTAL], t.hours, t.minutes, d.whole, d.tenth);

  if (result->slots[1].links != nullptr) {
    WriteSummary(sink, "%-42s : %hu:%02hu, %hu.%hu %s\n", MESSAGES[MSG_MAIN_ROUTE], result->slots[0]);
    int width = 40 - static_cast<int>(std::strlen(MESSAGES[MSG_OTHER_ROUTE]));
    for (int j = 1; j <= 2; ++j) {
      const RouteSlot& slot = result->slots[j];
      if (slot.links == nullptr) continue;
      ShownTime st = ShowTime(slot.time);
      ShownDistance sd = ShowDistance(slot.distance);
      SinkPrintf(sink, "%s %d%*s : %hu:%02hu, %hu.%hu %s\n", MESSAGES[MSG_OTHER_ROUTE], j, width, "", st.hours,
                 st.minutes, sd.whole, sd.tenth, DistanceUnitWord());
    }
  }
  SinkPrintf(sink, "\f");
  return 0;
}

}  // namespace tarvik
