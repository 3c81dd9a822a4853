// The shapes of the links: the line each road follows between its two nodes, in WGS84, as the map
// compiler wrote it into "shapes.bin" beside the network files. The network file holds the graph
// only; outputs that draw a route or measure along a road take its line from here. A data set
// without the file still works: every link is then the straight line between its nodes.
//
// File layout (little-endian):
//   0   8 bytes  "TVKSHAP1"
//   8   u32      L, the link count of the network file it belongs to
//   12  u32      D, the bytes of shape data
//   16  u32[L+1] offsets into the data: link l's record is data[offset[l], offset[l+1]); ascending,
//                offset[0] = 0, offset[L] = D
//   ..  D bytes  the records
// A record is empty when the link has no shape of its own (its partner's, reversed, is its line),
// else: the point count n >= 2 as an unsigned LEB128 number, then n points from the link's owner to
// its target, each longitude and latitude in units of 1e-7 degree as zigzag LEB128 numbers, the
// first point as it is and every other as the difference from the one before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/dataset_sidecar.h"
#include "network/road_network.h"

namespace tarvik {

inline constexpr const char* LINK_SHAPE_FILE = "shapes.bin";

// The file's bytes for a network of byLink.size() links; byLink[l] is link l's line from its owner
// to its target (empty: none of its own; a single point counts as none).
std::string EncodeLinkShapes(const std::vector<std::vector<GeoPosition>>& byLink);

class LinkShapes {
 public:
  // Takes a file's bytes for a network of linkCount links and checks every record. False with the
  // reason when they are not such a file (the object is then empty).
  bool Parse(std::string bytes, uint32_t linkCount, std::string* reason);

  // Whether shapes were read (false: every line is straight).
  bool Loaded() const { return linkCount_ != 0; }
  uint32_t LinkCount() const { return linkCount_; }

  // Link l's own stored points from its owner to its target; false when it has none.
  bool Stored(LinkIndex l, std::vector<GeoPosition>* points) const;

 private:
  std::string bytes_;
  uint32_t linkCount_ = 0;
};

enum class LinkShapeStatus {
  Absent,  // no shape file: straight lines
  Loaded,
  Damaged,  // present but not a shape file of this network (the reason says why)
};

// Reads the network's shape file from its data directory, or from `files` when the manifest check
// read it already. The network's links part must be loaded (the file must hold as many links).
LinkShapeStatus ReadLinkShapes(const RoadNetwork& network, LinkShapes* shapes, std::string* reason,
                               const DataFileSet* files = nullptr);

// The line of link l from its owner to its target: its stored shape, else its partner's reversed,
// else the straight line between the two nodes' grid positions. The ends are the stored shape's
// (the roads' own positions), which lie within the grid's rounding of the nodes. Needs the links and
// nodes parts.
std::vector<GeoPosition> LinkLine(const RoadNetwork& network, const LinkShapes& shapes,
                                  const GridProjection& projection, LinkIndex l);

// Great-circle distance in metres on the sphere of the projection's radius.
double DistanceMetres(const GeoPosition& a, const GeoPosition& b, double earthRadiusKm = 6371.0);

// The length of a line in km.
double LineKm(const std::vector<GeoPosition>& line, double earthRadiusKm = 6371.0);

}  // namespace tarvik
