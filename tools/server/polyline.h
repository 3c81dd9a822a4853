// Google's encoded polyline (the OSRM API's "polyline" and "polyline6" geometries): latitude then
// longitude of each point, as differences in 10^-precision degrees.
#pragma once

#include <string>
#include <vector>

#include "tools/server/osrm_query.h"

namespace tarvik::server {

std::string EncodePolyline(const std::vector<LonLat>& points, int precision);

}  // namespace tarvik::server
