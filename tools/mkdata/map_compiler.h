// The map compiler: turns GeoJSON features (RFC 7946) and a settings file into a complete data
// directory: the network files, the place and road name tables, the node levels, the boundary
// lines and the map colours.
//
// Input. Point features are places: "name" (text), and optionally "minor" (true: written with a
// leading "+"), "brand" (the name becomes brand, a space, then the name, as in "Orvel Gerede"),
// "level" (map level 0..3) and "province" (tells apart places of one name). LineString and
// MultiLineString features are roads ("class" 0..15, optionally "name", "oneway", and "detour",
// the factor by which the road is longer than its drawn line) or, when they have a "boundary"
// property, boundary lines. Texts are UTF-8; names are stored in ISO 8859-1, with the Turkish
// letters outside it written as s, g, i, I, S, G.
//
// Shaping. Coordinates are projected onto the 0..32767 grid (equirectangular about a mean
// latitude, y northward). Road points that fall on one grid point are one point; a road point
// becomes a node where a road ends, where two roads (or one road twice) pass, and where a place
// lies. Links longer than 1023 tenths of a kilometre are cut into equal parts; a road that joins
// two nodes already joined, or one that returns to its own node, gets nodes in its middle so that
// every node pair has one road and a link's partner is always the right one. A place takes the
// nearest road node without a name within the attach distance, or becomes a node of its own joined
// to the nearest node by a class 0 connector. Places whose names a typed search cannot tell apart
// (the same letters but for case, accents, punctuation or the "+") get "~" and their province,
// except one of a higher map level than all the others.
//
// Refusals. Input that the files cannot hold is refused with the feature and the reason, and then
// nothing at all is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdata/map_profile.h"

namespace tarvik {

struct MapCompilerOptions {
  std::vector<std::string> inputs;  // GeoJSON files, read in this order
  std::string settings;             // settings file (JSON); empty: built-in settings
  std::string outputDir;            // data directory to write (made when missing)
  std::string paletteFile;          // also write the UI palette "pcol.dat" there when not empty
  uint32_t budgetNodes = 65535;     // OSM input: the most nodes the data set may have
  // The defaults that suit the extract (map_profile.h); the settings file's own values win.
  tarvik::MapProfile profile = tarvik::MapProfile::Country;
};

struct MapCompilerSummary {
  uint32_t nodes = 0;
  uint32_t links = 0;
  uint32_t places = 0;
  uint32_t roads = 0;       // road features
  uint32_t roadNames = 0;   // distinct road names
  uint32_t connectors = 0;  // places joined by a class 0 connector
  uint32_t splitLinks = 0;  // extra links made by cutting long or doubled roads
  uint32_t boundarySegments = 0;
  uint16_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  double widthKm = 0, heightKm = 0;
  std::string report;  // OSM input: what was read, kept and left out, a line each
};

// Runs the compiler: what it wrote, or nullopt with the reason in *reason (then nothing was written).
std::optional<MapCompilerSummary> RunMapCompiler(const MapCompilerOptions& options, std::string* reason);

// The one-paragraph summary the program prints.
std::string FormatSummary(const MapCompilerSummary& summary);

// UTF-8 text as ISO 8859-1, as names are stored; nullopt (with the reason when reason is not null)
// for text that has no such form (bad UTF-8, control characters, letters outside the character set).
std::optional<std::string> Utf8ToLatin1(const std::string& utf8, std::string* reason = nullptr);

}  // namespace tarvik
