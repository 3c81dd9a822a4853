// The map compiler's profiles: the defaults that suit a kind of extract. A settings file's own
// values always win over its profile's.
//
//   country  a country or a large region (the bundled network): junctions within 0.25 km are one
//            node, shapes kept within 50 m, 10 grid units a km (0.1 km, as the file's lengths), places
//            within 5 km of a road, attached to a road node within 1 km; coordinates snap onto a
//            road within 5 km
//   city     a town or a district: service roads and living streets are local roads (class 5),
//            no junctions merged (every junction of the extract is a node of its own), shapes kept within 1 m, the grid
//            as fine as the extent allows (up to 1000 units a km), places within 1 km of a road, attached to a
//            junction within 0.05 km, else joined to the nearest junction by a connector of their own (a place
//            cuts no street: the two links it would make are each stored as at least 0.1 km, a block's length);
//            a two-way link under 0.05 km from a crossing of four or more roads to a junction of at most three
//            becomes part of the crossing (its line and length go to the other junction's roads);
//            coordinates snap onto a road within 0.5 km
#pragma once

#include <optional>
#include <string>

namespace tarvik {

enum class MapProfile { Country, City };

struct ProfileDefaults {
  const char* name;
  double mergeDistanceKm;
  double simplifyKm;
  double unitsPerKm;  // 0: the finest grid the extent fits, at most MAX_FIT_UNITS_PER_KM
  double placeDistanceKm;
  double attachKm;
  double snapLimitKm;
  bool placesCutRoads;  // the road node nearest a place stays a node (a junction of its own)
  double foldKm;        // shorter two-way links from a crossing to a lesser junction join the crossing
};

inline constexpr double MAX_FIT_UNITS_PER_KM = 1000;

inline ProfileDefaults DefaultsOf(MapProfile profile) {
  if (profile == MapProfile::City) return {"city", 0.0, 0.001, 0, 1.0, 0.05, 0.5, false, 0.05};
  return {"country", 0.25, 0.05, 10, 5.0, 1.0, 5.0, true, 0.0};
}

inline std::optional<MapProfile> ParseProfile(const std::string& text) {
  if (text == "country") return MapProfile::Country;
  if (text == "city") return MapProfile::City;
  return std::nullopt;
}

}  // namespace tarvik
