// The route panel: the left panel of the main screen while the result screen is open. One row per
// stop of the stop table (place, road, time, distance), a page of panelLines rows at a time, one
// marked stop that the arrow and page keys move (framed in the panel, ringed on the main map), and
// the route totals and alternative header lines under the list.
#pragma once

#include <cstdint>

#include "presentation/stop_table.h"

namespace tarvik {

// Top pixel row of panel row r: panelCells.y2 x cellHeight + r x lineHeight.
int16_t StopRowY(uint16_t r);

// Text lines one row occupies: ceil(lineHeight / cellHeight).
int16_t RowCellLines();

// Whether stop i shows no time and distance: the last stop while legs are shown, the first while
// totals from the start are shown.
bool StopHasNoValues(uint16_t i);

// The time text ending at panelX2 and the distance text ending at panelX3, in the current colour.
void DrawTotals(int16_t y, uint16_t time, uint16_t distance);
// The rule at y (the one below wiped), "Alternative n" and that route's totals.
void DrawAlternativeHeader(int n, int16_t y, uint16_t time, uint16_t distance);

// Row r showing stop, in the current colour.
void DrawStopRow(const StopRecord& stop, uint16_t r, bool noValues);
// Rows for stops first.. while within one page and before end, in colour (a palette role).
void DrawStopRows(uint16_t first, uint16_t end, int role);
// Fills row r with the panel colour.
void ClearStopRow(uint16_t r);

// The raised frame around row r (on) or its removal (off), then the ring on the main map at stop.
void MarkStop(uint16_t r, uint16_t stop, bool on);
// The marked stop (stopTop + stopCursor) marked or unmarked.
void MarkCurrentStop(bool on);
// The ring on the main map at the stop's node, or the picture under it put back.
void MarkStopOnMap(uint16_t stop, bool on);

// The four movement keys.
void StopDown();
void StopUp();
void StopPageDown();
void StopPageUp();

}  // namespace tarvik
