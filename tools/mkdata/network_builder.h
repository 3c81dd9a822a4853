// The map compiler's network builder: projects the input onto the grid and makes the nodes and
// links of the network (map_compiler.h says how), attaches the places to it and gives them the
// names a typed search can tell apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/compiler_settings.h"
#include "tools/mkdata/map_input.h"
#include "tools/writers/bound_writer.h"

namespace tarvik {

struct GridPoint {
  int32_t x;
  int32_t y;
};

struct CompiledNode {
  GridPoint g;
  LonLat pos;
  int place = -1;  // index into places
  int level = 3;
};

struct CompiledEdge {
  uint32_t a, b;
  uint16_t roadClass;
  uint16_t length;
  bool oneway;
  int road;                   // index into roads, -1 for a connector
  std::vector<LonLat> shape;  // the road's line from a to b
  double exactKm = 0;         // the length it stands for before the file's rounding to 0.1 km
};

// The network as built, before the files number it: nodes in the order made, the links between
// them, the places' final names and nodes, and the boundary lines on the grid.
struct CompiledNetwork {
  CompilerSettings settings;  // with the projection chosen
  Input input;
  std::vector<CompiledNode> nodes;
  std::vector<CompiledEdge> edges;
  std::vector<std::string> placeNames;  // final names, by place
  std::vector<uint32_t> placeNode;      // node of each place
  uint32_t connectors = 0;              // places joined by a class 0 connector
  uint32_t splitLinks = 0;              // extra links made by cutting long or doubled roads
  std::vector<BoundarySegment> segments;
};

// Builds the network of the input; `sources` names the input files, for the faults of the whole
// set. Refuses (compiler_refusal.h) input that the files cannot hold.
CompiledNetwork BuildNetwork(CompilerSettings settings, Input input, std::string sources);

}  // namespace tarvik
