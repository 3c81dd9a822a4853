// The OpenStreetMap reader of the map compiler: streams .osm, .osm.bz2, .osm.gz and .osm.pbf files
// through libosmium and keeps only what a data set is made of: the ways that the class table
// keeps as roads (with their oneway sense, ref or name), the places and brand stations, the
// country borders and coastlines, and the province areas that tell places of one name apart.
//
// Memory. A file is read once, nodes, ways and relations together, keeping every node's location
// (NodeLocations: 8 bytes a node where the ids follow one another, else 16) and every way's nodes
// until the relations tell which ways are borders or provinces (a road's as its refs, another's
// 8 bytes a node, with a record of 32 bytes a way); then only the used nodes' locations are kept,
// beside an index of their ids (node_id_index.h). Past 256 MB of node locations, or 64 MB of ways,
// the store gives up and the file is read again: the used nodes' locations alone, or the ways'
// lines alone (nothing then for what no kept way uses, however large the file).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/mkdata/map_input.h"
#include "tools/mkdata/map_profile.h"

using namespace tarvik;

namespace tarvik {

// The "osm" object of the settings file, with the defaults of the profile (those below: a country).
struct OsmSettings {
  std::map<std::string, int> highwayClass;  // highway value -> road class; absent: dropped
  std::set<std::string> unpavedSurfaces;    // surface values that make classes 1..6 into 9..14
  int ferryClass = 15;                      // route=ferry ways; -1: dropped
  double mergeDistanceKm = 0.25;            // junction nodes joined by roads this short are one
  double simplifyKm = 0.05;                 // shape tolerance of the roads (Douglas-Peucker)
  std::set<std::string> placeKinds;         // place=* values that are places
  // Named nodes that become places when the files have no place of placeKinds (a town's extract
  // seldom has one): "key" (any value) or "key=value", tried in this order.
  std::vector<std::string> namedPoints;
  double placeDistanceKm = 5.0;     // a place further from every kept road is left out
  std::vector<std::string> brands;  // brand stations: amenity=fuel with this brand or name
  int provinceAdminLevel = 4;       // the admin level whose names tell places apart
  double boundarySimplifyKm = 0.3;  // shape tolerance of borders and coasts
  double boundaryMarginKm = 30;     // borders are cut this far outside the roads' extent
  double attachKm = 1.0;            // the settings' attachDistanceKm: places within it sit on a road node
  // The projection of the settings, when they give one (borders are also cut to its grid).
  bool hasProjection = false;
  double originLon = 0, originLat = 0, meanLat = 0, unitsPerKm = 10, originX = 0, originY = 0;
};

// Reads the settings file's "osm" object (and its projection); an empty path gives the defaults.
bool ReadOsmSettings(const std::string& settingsPath, MapProfile profile, OsmSettings* settings, std::string* error);

// A way kept as a road. Its nodes are refs[first .. first + count) (indices into
// OsmExtract::nodes), in driving order when it is one-way.
struct OsmRoadWay {
  int64_t id = 0;
  uint32_t file = 0;
  uint8_t roadClass = 0;
  bool oneway = false;
  uint32_t name = 0;  // index into OsmExtract::roadNames; 0 is no name
  uint32_t first = 0;
  uint32_t count = 0;
};

struct OsmPlace {
  int64_t id = 0;
  uint32_t file = 0;
  char type = 'n';  // 'n' node, 'w' closed way (its centre)
  LonLat pos{};
  std::string name;  // UTF-8; the first of name, name:tr, int_name, name:en that ISO 8859-1 can write
  std::string kind;  // city, town, village, hamlet; empty for a station
  long population = -1;
  int capital = 0;          // the admin level it is the centre of (capital=yes is 2), 0 for none
  std::string provinceTag;  // is_in:province, addr:province
  std::string brand;        // a station's brand (as the settings write it)
};

struct OsmProvince {
  std::string name;
  std::vector<std::vector<LonLat>> lines;  // its member ways; the area is where a ray crosses them oddly
  double minLon = 180, minLat = 90, maxLon = -180, maxLat = -90;
};

struct OsmExtract {
  std::vector<std::string> files;
  std::vector<LonLat> nodes;  // the road nodes
  std::vector<OsmRoadWay> roads;
  std::vector<uint32_t> refs;
  // By ref: the great-circle km from the road's previous node (GeodesicKm; 0 at a road's first).
  std::vector<double> refKm;
  std::vector<std::string> roadNames{""};      // ISO 8859-1
  std::vector<std::string> roadNamesUtf8{""};  // the same, as the file wrote them
  std::vector<OsmPlace> places;
  std::vector<OsmPlace> namedPoints;            // named nodes of the settings' namedPoints; kind: the tag matched
  std::vector<std::vector<LonLat>> boundaries;  // borders and coasts, as read
  std::vector<OsmProvince> provinces;
  uint64_t nodesRead = 0, waysRead = 0, relationsRead = 0;
};

// The most memory the locations of all nodes may take while the files are read (33 M nodes numbered
// one after the other, else 16 M); beyond, the files are read again for the used nodes' locations.
inline constexpr size_t OSM_ALL_NODE_LOCATIONS_BYTES = size_t{256} << 20;
// The most memory the ways may take until their relations are known (about 2 M ways with 6 M nodes
// that are no roads'); beyond, the files are read again for the ways' lines.
inline constexpr size_t OSM_WAYS_KEPT_BYTES = size_t{64} << 20;

// Reads the files into *extract. False with the reason (naming the file and what is wrong) when a
// file cannot be read, is damaged, has a way whose nodes it lacks, or a relation that is its own
// member. The extract is the same whatever allNodeLocationsBytes and waysKeptBytes are; they
// decide how often a file is read.
bool ReadOsmFiles(const std::vector<std::string>& paths, const OsmSettings& settings, OsmExtract* extract,
                  std::string* error, size_t allNodeLocationsBytes = OSM_ALL_NODE_LOCATIONS_BYTES,
                  size_t waysKeptBytes = OSM_WAYS_KEPT_BYTES);

// The road name of a way: its ref, split at ";" and written with the E road first ("E80;D100"),
// else its name; in ISO 8859-1, empty when there is none that it can write. *utf8 (when given)
// receives the same text in UTF-8.
std::string OsmRoadName(const std::string& ref, const std::string& name, std::string* utf8 = nullptr);

}  // namespace tarvik
