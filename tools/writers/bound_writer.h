// Writer of the boundary-line file "bound.ra": headerless 8-byte records (x1, y1, x2, y2, each a
// little-endian signed 16-bit world coordinate), one straight segment per record.
//
// The map reads the file in blocks of 128 records and skips a block whose last record's y2 lies
// below its window. That skip is only safe when y2 is the upper end of every segment and the
// records ascend by y2, so WriteBoundFile orients each segment (the end with the larger y goes
// second) and sorts the records by y2 before writing them. WriteBoundFileRaw writes records exactly
// as given, for files that must be out of order on purpose (tests of the reader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

struct BoundarySegment {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};

inline constexpr size_t BOUND_RECORD_BYTES = 8;

// Orients every segment so that y1 <= y2 (ends swapped where needed) and sorts them by ascending y2;
// segments of equal y2 keep their given order. Returns the prepared copy.
std::vector<BoundarySegment> PrepareBoundSegments(const BoundarySegment* segments, size_t count);

// Writes the prepared segments (see PrepareBoundSegments) to dosPath as one atomic replacement.
// Returns 0, or -1 when the file cannot be written (an old file is then left as it was).
int WriteBoundFile(const char* dosPath, const BoundarySegment* segments, size_t count);

// Writes the records in the given order and orientation. Returns 0 or -1.
int WriteBoundFileRaw(const char* dosPath, const BoundarySegment* segments, size_t count);

}  // namespace tarvik
