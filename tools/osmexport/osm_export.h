// The OpenStreetMap writer of a map compiler source set: turns the GeoJSON sources of a data set
// (places, roads, boundary lines, as tarvik-mkdata reads them) into an OSM file (.osm, .osm.bz2,
// .osm.pbf) that the compiler's OSM input, or any other OSM tool, reads back.
//
// Plain: one way per link of the compiled network (a road is cut where it meets another road),
// one node per network node and per shape point, tags highway (by class), ref, oneway; ferries
// as route=ferry; places as place nodes with name, population and "is_in:province"; brand
// stations as amenity=fuel nodes; borders as admin_level=2 ways in one boundary relation per
// country, coasts as natural=coastline.
//
// Round trip: the same, but every road drawn with a shape point about every 200 m, laid in a
// zigzag so that its geodesic length is the link's length (the drawn line times its detour);
// motorways and main state roads as two one-way carriageways; a roundabout at every network node
// that such a road meets; motorways leave and join the roundabout by slip roads. It is what a
// real extract looks like to the importer's generalisation, and what it has to undo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

struct OsmExportOptions {
  std::vector<std::string> inputs;  // GeoJSON source files (places, roads, boundaries), any order
  std::string output;               // .osm, .osm.bz2 or .osm.pbf (format by the name's ending)
  bool roundTrip = false;
  double spacingKm = 0.2;  // round trip: distance between shape points
};

struct OsmExportSummary {
  uint64_t nodes = 0;
  uint64_t ways = 0;
  uint64_t relations = 0;
  uint64_t links = 0;   // road pieces between network nodes
  uint64_t places = 0;  // place and fuel nodes
};

// Writes the OSM file. Returns true, or false with the reason in *error (then no file is left).
bool ExportOsm(const OsmExportOptions& options, OsmExportSummary* summary, std::string* error);

}  // namespace tarvik
