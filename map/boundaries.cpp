#include "map/boundaries.h"

#include <cstdio>

#include "map/map_transform.h"
#include "map/map_view.h"
#include "network/data_directory.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"

namespace tarvik {

namespace {

inline int32_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void DrawBlock(const MapTransform* t, const WorldRect& window, const uint8_t* block, size_t records) {
  for (size_t r = 0; r < records; ++r) {
    const uint8_t* p = block + r * BOUNDARY_RECORD_BYTES;
    WorldSegment s = {ReadS16(p), ReadS16(p + 2), ReadS16(p + 4), ReadS16(p + 6)};
    if (!ClipSegment(window, &s)) continue;
    ScreenSegment line = WorldSegmentToScreen(t, s);
    MoveTo(line.a.x, line.a.y);
    LineTo(line.b.x, line.b.y);
  }
}

}  // namespace

void DrawBoundaries(const MapView* view, const std::string& dataDirectory) {
  FILE* f = DosOpen(DataFilePath(dataDirectory, BOUNDARY_FILE).c_str(), "rb");
  if (f == nullptr) return;
  SetColor(view->boundaryPen.colour);
  SetLineStyle(view->boundaryPen.lineStyle);
  const MapTransform* t = view->transform;
  const WorldRect window = GetWindow(t);

  uint8_t block[BOUNDARY_BLOCK_RECORDS * BOUNDARY_RECORD_BYTES];
  for (;;) {
    // Whole records only: a trailing piece shorter than a record is never counted.
    size_t records = DosRead(block, BOUNDARY_RECORD_BYTES, BOUNDARY_BLOCK_RECORDS, f);
    if (records == 0) break;
    // The records ascend by y2: when the block's last one ends below the window, all of it does.
    const uint8_t* last = block + (records - 1) * BOUNDARY_RECORD_BYTES;
    if (ReadS16(last + 6) >= window.y1) DrawBlock(t, window, block, records);
    // A short block is the end of the file, or a read error, which ends the reading as well.
    if (records < BOUNDARY_BLOCK_RECORDS) break;
  }
  SetLineStyle(0xFFFF);
  DosClose(f);
}

}  // namespace tarvik
