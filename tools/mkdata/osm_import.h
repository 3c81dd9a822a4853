// The OpenStreetMap input of the map compiler: reads the files (osm_reader.h), generalises their
// roads to the node budget (road_generalisation.h) and adds the roads, places, brand stations and
// boundary lines to the compiler's input, where the GeoJSON reader's features also go.
//
// Places: place=* nodes and closed ways of the settings' kinds, with a name ISO 8859-1 can write;
// left out when no kept road node lies within the settings' place distance. Map level by
// importance (provincial or national capital, or over 100,000 people: 0; district centre or over
// 20,000: 1; over 5,000: 2; else 3); villages and hamlets under 2,500 that are no centre are minor
// ("+"). The province that tells places of one name apart is the admin area of the settings'
// level that holds the place, else its is_in:province or addr:province tag, else the nearest
// city or town. Brand stations: the brand, a space, and the station's name without the brand (or
// the nearest place's name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/map_input.h"
#include "tools/mkdata/map_profile.h"

using namespace tarvik;

namespace tarvik {

// True for the names the OSM input takes (.osm, .osm.bz2, .osm.gz, .osm.pbf, .pbf).
inline bool IsOsmFileName(const std::string& path) {
  for (const std::string end : {".osm", ".osm.bz2", ".osm.gz", ".osm.pbf", ".pbf"})
    if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0) return true;
  return false;
}

// Appends to *input. `budgetNodes` is the most nodes the data set may have, the input's GeoJSON
// features included. *report receives what was kept and dropped per class and why. False with the
// reason (naming the file) when the files cannot be read or hold no road.
bool ImportOsm(const std::vector<std::string>& paths, const std::string& settingsPath, MapProfile profile,
               uint32_t budgetNodes, Input* input, std::string* report, std::string* error);

}  // namespace tarvik
