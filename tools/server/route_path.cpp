#include "tools/server/route_path.h"

#include <algorithm>
#include <cmath>

namespace tarvik::server {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6372797.560856;  // metres, as OSRM measures
double Radians(double degrees) { return degrees * kPi / 180.0; }
}  // namespace

int BearingDegrees(LonLat a, LonLat b) {
  const double lat1 = Radians(a.lat), lat2 = Radians(b.lat), dlon = Radians(b.lon - a.lon);
  const double y = std::sin(dlon) * std::cos(lat2);
  const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon);
  double degrees = std::atan2(y, x) * 180.0 / kPi;
  if (degrees < 0) degrees += 360.0;
  const int rounded = static_cast<int>(std::lround(degrees));
  return rounded >= 360 ? rounded - 360 : rounded;
}

double HaversineMetres(LonLat a, LonLat b) {
  const double dlat = Radians(b.lat - a.lat), dlon = Radians(b.lon - a.lon);
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(Radians(a.lat)) * std::cos(Radians(b.lat)) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

std::vector<LonLat> SegmentLine(const PathSegment& segment) {
  if (segment.line.size() >= 2) return segment.line;
  return {segment.from, segment.to};
}

namespace {
// Two points of a line that are apart, so that a bearing between them means something.
bool Distinct(LonLat a, LonLat b) { return a.lon != b.lon || a.lat != b.lat; }
}  // namespace

int StartBearing(const PathSegment& segment) {
  const std::vector<LonLat> line = SegmentLine(segment);
  for (size_t i = 1; i < line.size(); ++i)
    if (Distinct(line[0], line[i])) return BearingDegrees(line[0], line[i]);
  return 0;
}

int EndBearing(const PathSegment& segment) {
  const std::vector<LonLat> line = SegmentLine(segment);
  for (size_t i = line.size() - 1; i-- > 0;)
    if (Distinct(line[i], line.back())) return BearingDegrees(line[i], line.back());
  return 0;
}

}  // namespace tarvik::server
