// Boundary lines: the country's outline and any other outline lines of the data set, read from
// "bound.ra" in the data directory and drawn under the roads with a view's boundary pen.
//
// "bound.ra" is a headerless run of 8-byte little-endian records (x1, y1, x2, y2 as signed 16-bit
// world coordinates), one straight segment each, stored in ascending order of y2. The reader goes
// through it in blocks of 128 records and skips a block whose last y2 lies below the window.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

struct MapView;

inline constexpr const char* BOUNDARY_FILE = "bound.ra";
constexpr int BOUNDARY_BLOCK_RECORDS = 128;
constexpr int BOUNDARY_RECORD_BYTES = 8;

// Draws every boundary segment of the data directory's boundary file that crosses the view's window with the boundary
// pen's colour and line style (the pen's visible flag is not looked at, and the clip rectangle is not set: segments are
// clipped in world coordinates). Once the file is open the line style is left solid at the end. A missing file draws
// nothing, changes nothing and is not reported; a read error ends the reading as if the file ended there.
void DrawBoundaries(const MapView* view, const std::string& dataDirectory);

}  // namespace tarvik
