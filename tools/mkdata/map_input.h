// The map compiler's input model: the places, roads and boundary lines that its readers (GeoJSON,
// OpenStreetMap) produce and that its network builder and writers consume. Names are ISO 8859-1
// as the data files store them, with the source's UTF-8 text beside them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/geodesy.h"

namespace tarvik {

// The main loop keeps a typed place name in a 133-byte buffer; names are kept within it.
inline constexpr size_t MAX_NAME_BYTES = 132;

struct PlaceIn {
  std::string where;
  std::string name;      // ISO 8859-1, with "+" and the brand
  std::string nameUtf8;  // the source's text, for messages
  std::string province;  // ISO 8859-1, may be empty
  // The stored name as the source wrote it (UTF-8, with "+" and the brand) and the province, for the
  // data set's sidecar; an input that leaves them empty gets its stored texts there.
  std::string sourceName;
  std::string sourceProvince;
  int level = -1;
  LonLat pos{};
};

struct RoadIn {
  std::string where;
  int roadClass = 0;
  std::string name;        // ISO 8859-1, may be empty
  std::string sourceName;  // UTF-8 as the source wrote it (for the sidecar); empty: as stored
  bool oneway = false;
  double detour = 1.0;  // the road's length over the length of its drawn line
  // True when the reader has already chosen the nodes: only the ends of each part become nodes,
  // and its inner points are shape (a generalised OSM road whose shape passes another's point).
  bool shapeOnly = false;
  std::vector<std::vector<LonLat>> parts;
};

struct BoundaryIn {
  std::string where;
  std::vector<std::vector<LonLat>> lines;
};

struct Input {
  std::vector<PlaceIn> places;
  std::vector<RoadIn> roads;
  std::vector<BoundaryIn> boundaries;
};

}  // namespace tarvik
