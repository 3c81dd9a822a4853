#include "tools/writers/bound_writer.h"

#include <algorithm>

#include "platform/dos_file.h"

namespace tarvik {

namespace {

void PutI16(std::vector<uint8_t>& out, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

}  // namespace

std::vector<BoundarySegment> PrepareBoundSegments(const BoundarySegment* segments, size_t count) {
  std::vector<BoundarySegment> prepared;
  if (segments == nullptr) return prepared;
  prepared.assign(segments, segments + count);
  for (BoundarySegment& s : prepared) {
    if (s.y1 > s.y2) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
    }
  }
  std::stable_sort(prepared.begin(), prepared.end(),
                   [](const BoundarySegment& a, const BoundarySegment& b) { return a.y2 < b.y2; });
  return prepared;
}

int WriteBoundFileRaw(const char* dosPath, const BoundarySegment* segments, size_t count) {
  if (dosPath == nullptr || (segments == nullptr && count != 0)) return -1;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * BOUND_RECORD_BYTES);
  for (size_t i = 0; i < count; ++i) {
    PutI16(bytes, segments[i].x1);
    PutI16(bytes, segments[i].y1);
    PutI16(bytes, segments[i].x2);
    PutI16(bytes, segments[i].y2);
  }
  return DosReplaceFile(dosPath, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

int WriteBoundFile(const char* dosPath, const BoundarySegment* segments, size_t count) {
  if (segments == nullptr && count != 0) return -1;
  std::vector<BoundarySegment> prepared = PrepareBoundSegments(segments, count);
  return WriteBoundFileRaw(dosPath, prepared.data(), prepared.size());
}

}  // namespace tarvik
