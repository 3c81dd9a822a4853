#include "tools/server/polyline.h"

#include <cmath>
#include <cstdint>

namespace tarvik::server {

namespace {

void AppendValue(int64_t value, std::string* out) {
  uint64_t v = value < 0 ? ~(static_cast<uint64_t>(value) << 1) : static_cast<uint64_t>(value) << 1;
  while (v >= 0x20) {
    out->push_back(static_cast<char>((0x20 | (v & 0x1F)) + 63));
    v >>= 5;
  }
  out->push_back(static_cast<char>(v + 63));
}

}  // namespace

std::string EncodePolyline(const std::vector<LonLat>& points, int precision) {
  const double factor = precision == 6 ? 1e6 : 1e5;
  std::string out;
  int64_t lastLat = 0, lastLon = 0;
  for (const LonLat& p : points) {
    const int64_t lat = std::llround(p.lat * factor), lon = std::llround(p.lon * factor);
    AppendValue(lat - lastLat, &out);
    AppendValue(lon - lastLon, &out);
    lastLat = lat;
    lastLon = lon;
  }
  return out;
}

}  // namespace tarvik::server
