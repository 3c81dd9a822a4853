// Positions on the earth and the distances between them: the one earth radius, degree and
// great-circle distance that the map compiler, its OpenStreetMap import, the OSM export and the
// route data's projection share, so that a length computed in one agrees with the others.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvik {

// The mean earth radius (km) of the spherical model every distance here uses.
inline constexpr double EARTH_RADIUS_KM = 6371.0;
// Radians per degree.
inline constexpr double DEG = std::numbers::pi / 180.0;
// Kilometres per degree of latitude (and of longitude at the equator).
inline constexpr double KM_PER_DEG = EARTH_RADIUS_KM * DEG;

// A WGS84 position in degrees.
struct LonLat {
  double lon;
  double lat;
};

// The cosine of a position's latitude, as GeodesicKm takes it.
inline double CosLat(const LonLat& p) { return std::cos(p.lat * DEG); }

// GeodesicKm with the cosines of the two latitudes given (CosLat): the same value, for a line whose
// points each take part in two distances.
inline double GeodesicKm(const LonLat& a, double cosLatA, const LonLat& b, double cosLatB,
                         double earthRadiusKm = EARTH_RADIUS_KM) {
  const double la1 = a.lat * DEG, la2 = b.lat * DEG;
  const double dla = la2 - la1, dlo = (b.lon - a.lon) * DEG;
  const double h = std::sin(dla / 2) * std::sin(dla / 2) + cosLatA * cosLatB * std::sin(dlo / 2) * std::sin(dlo / 2);
  return 2 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

// The great-circle distance of two positions in km (haversine, on a sphere of the given radius).
inline double GeodesicKm(const LonLat& a, const LonLat& b, double earthRadiusKm = EARTH_RADIUS_KM) {
  return GeodesicKm(a, CosLat(a), b, CosLat(b), earthRadiusKm);
}

}  // namespace tarvik
