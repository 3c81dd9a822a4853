// The parts of the stop table that measure against the screen: the stop texts cut to the panel's
// columns in the current font.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "itinerary/number_format.h"
#include "presentation/stop_table.h"
#include "screen/draw.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

// The width of text[from, to) in the current font, measured on the name's own bytes as the stop
// table holds them (the display conversion happens only when the text is drawn, as for every other
// measured text), so an accented letter counts with the width of the glyph at its byte.
int16_t MeasuredWidth(const char* text, size_t from, size_t to) {
  size_t n = to > from ? to - from : 0;
  if (n > STOP_TEXT_MAX) n = STOP_TEXT_MAX;
  return TextPixelWidthN(text + from, n);
}

// The number of leading bytes of text that stay when bytes are dropped from its end while the
// part from `from` on is wider than room; never fewer than `from`.
uint16_t KeptLength(const char* text, size_t from, int16_t room) {
  size_t length = std::strlen(text);
  while (length > from && MeasuredWidth(text, from, length) > room) --length;
  return static_cast<uint16_t>(length);
}

}  // namespace

void FitStopTexts(StopTable& table, uint16_t first, uint16_t count) {
  const int16_t columns = static_cast<int16_t>(Ui().layout.panelX1 - Ui().layout.panelX0);
  // Every stop's time as a leg and as a total from the start (F5 switches between them without
  // fitting the texts again).
  uint16_t legs[MAX_STOPS], totals[MAX_STOPS];
  const uint16_t n = table.stopCount < MAX_STOPS ? table.stopCount : uint16_t(MAX_STOPS);
  for (uint16_t i = 0; i < n; ++i) {
    if (table.cumulative) {
      totals[i] = table.stops[i].time;
      legs[i] = i + 1 < n ? static_cast<uint16_t>(table.stops[i + 1].time - table.stops[i].time) : table.stops[i].time;
    } else {
      legs[i] = table.stops[i].time;
      totals[i] = i == 0 ? 0 : static_cast<uint16_t>(totals[i - 1] + legs[i - 1]);
    }
  }
  for (uint32_t i = first; i < static_cast<uint32_t>(first) + count && i < MAX_STOPS; ++i) {
    StopRecord& stop = table.stops[i];
    if (std::strncmp(stop.name, BRAND_PREFIX, BRAND_PREFIX_LENGTH) == 0) {
      stop.logo = 1;
      stop.nameLength = KeptLength(stop.name, BrandTextOffset(stop.name), static_cast<int16_t>(columns - 16));
    } else {
      stop.logo = 0;
      stop.nameLength = KeptLength(stop.name, 0, static_cast<int16_t>(columns - 4));
    }
    // The road takes 45 of the 70 pixels between panelX1 and panelX2 (those widths on the 640-pixel
    // screens with the 12-pixel font; the share on others), less where the row's time, right-aligned
    // at panelX2, would reach into it: the road then ends a pixel before the time begins.
    int16_t timeWidth = 0;
    if (i < n) {
      char text[16];
      FormatTime(text, sizeof text, legs[i]);
      timeWidth = TextPixelWidth(text);
      FormatTime(text, sizeof text, totals[i]);
      timeWidth = std::max(timeWidth, TextPixelWidth(text));
    }
    const int room = Ui().layout.panelX2 - timeWidth - 2 - Ui().layout.panelX1;
    const int column = (Ui().layout.panelX2 - Ui().layout.panelX1) * 45 / 70;
    stop.roadLength = KeptLength(stop.road, 0, static_cast<int16_t>(std::clamp(room, 0, column)));
  }
}

}  // namespace tarvik
