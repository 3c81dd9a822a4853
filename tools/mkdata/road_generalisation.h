// Generalisation of an OpenStreetMap road graph to what a network file can hold (65,535 nodes,
// links of at most 102.3 km): the nodes of a junction become one node, chains of nodes that join
// only two roads become one link whose length is the sum of the real geodesic lengths, the shape
// keeps the points the map needs (Douglas-Peucker), pieces not connected to the main network are
// dropped, and the lowest road classes are left out first while the budget is exceeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/map_input.h"
#include "tools/mkdata/osm_reader.h"

using namespace tarvik;

namespace tarvik {

struct GeneralEdge {
  uint32_t a = 0, b = 0;  // node indices; a one-way edge runs from a to b
  uint8_t roadClass = 0;
  bool oneway = false;
  uint32_t name = 0;          // index into OsmExtract::roadNames
  double km = 0;              // geodesic length along the road
  std::vector<LonLat> shape;  // from a to b, ends included
  // The tolerance at which SimplifyLine keeps every point of shape, so that simplifying it again
  // changes nothing (-1: not known; whatever changes shape sets it back).
  double simplifiedKm = -1;
  int64_t way = 0;  // the first OSM way it came from (for messages)
  uint32_t file = 0;
};

struct GeneralNetwork {
  std::vector<LonLat> nodes;
  std::vector<uint8_t> fixed;  // by node: 1 where a place sits, never contracted away
  std::vector<GeneralEdge> edges;
};

// The classes from the least important to the most: the order in which the budget leaves them out.
extern const int CLASS_DROP_ORDER[16];

// The points of `line` that Douglas-Peucker keeps at `toleranceKm` (ends always kept). Every point
// left out lies within the tolerance of the kept line. A long span whose farthest point lies near
// one of its ends is split in its middle part instead, where that part is off the tolerance too, so
// that the work grows as n log n even on a regular zigzag.
std::vector<LonLat> SimplifyLine(const std::vector<LonLat>& line, double toleranceKm);

// The road ways as edges between their junctions (nodes that two ways share, or where one passes
// twice, and way ends), each edge's shape simplified. The road nodes in `placeNodes` (indices into
// extract.nodes) are junctions too, and stay nodes: the places on a road sit on them.
GeneralNetwork BuildChains(const OsmExtract& extract, double simplifyKm, const std::vector<uint32_t>& placeNodes);

// Joins the junction nodes within `mergeKm` of a centre node that roads of at most `mergeKm` link
// to it (a roundabout, the carriageways and slip roads of one junction) into one node at their mean
// position; edges inside a node vanish.
void MergeJunctions(GeneralNetwork* net, double mergeKm);

// Until nothing changes: drops loops, makes the two carriageways of a road one two-way edge, drops
// an edge that another of nearly its length already covers, contracts nodes that only continue one
// road, and makes a two-way edge shorter than `foldKm` from a crossing of four or more roads to a
// junction of at most three part of the crossing (the roads at that junction take its line and
// length); then keeps the largest strongly connected piece (by km of road: every kept node reaches
// every other, also over one-way roads). Returns the number of edges left out with the smaller
// pieces.
uint32_t TidyNetwork(GeneralNetwork* net, double simplifyKm, double foldKm = 0);

// Leaves out the edges of a class.
void DropClass(GeneralNetwork* net, int roadClass);

// The nodes the map compiler will make of the network: the edges' ends, the nodes that cut links
// over 102.3 km, and those that tell apart two edges between one pair of nodes.
uint32_t CompiledNodeCount(const GeneralNetwork& net);

}  // namespace tarvik
