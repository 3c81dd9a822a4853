// Writers of the network files: "qivdata.ra" (graph), "minmax.ra" (bounds), "unicorn.ra" (length
// unit), "params.ra" (routing parameters) and "nlevels.ra" (node levels), and NetworkBuilder, which
// turns a small description of nodes and roads into a whole data directory. The map compiler and
// the tests both write their data through these. Every writer refuses what the files cannot
// represent and says why; a refused or failed write leaves no file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/cost_model.h"
#include "network/road_network.h"

namespace tarvik {

// The network file from node records (already in ascending y) and each node's links in order.
// Refuses more than 65,535 nodes, targets that are no node, and first-link offsets that do not fit
// 16 bits above their block's base. Returns 0 or -1 (with the reason in *error when given).
int WriteNetworkFile(const char* path, const std::vector<NodeRecord>& nodes,
                     const std::vector<std::vector<LinkRecord>>& linksByNode, std::string* error = nullptr);
int WriteBoundsFile(const char* path, const NetworkBounds& bounds, std::string* error = nullptr);
// The unit must be 1..100.
int WriteLengthUnitFile(const char* path, uint16_t lengthUnit, std::string* error = nullptr);
int WriteParamsFile(const char* path, const RoutingParams& params, std::string* error = nullptr);
// One level 0..3 per node, packed four to a byte, the first node in the lowest bits.
int WriteLevelsFile(const char* path, const std::vector<uint8_t>& levels, std::string* error = nullptr);

// Speeds by road class, preference 100, multipliers 0, route by time.
RoutingParams DefaultRoutingParams();

class NetworkBuilder {
 public:
  // Adds a node; returns its number in this description (0, 1, 2, ... in the order added).
  uint32_t AddNode(uint16_t x, uint16_t y);
  // Adds a road between nodes a and b (description numbers): a link a->b and its partner b->a.
  // A one-way road may be driven from a to b only. The length is in the file's unit (see
  // SetLengthUnit) and must be 0..1023; the class 0..15. Checked when writing. Returns the road's
  // number in the order added.
  uint32_t AddRoad(uint32_t a, uint32_t b, uint16_t roadClass, uint16_t length, bool oneway = false);

  void SetLengthUnit(uint16_t unit) { lengthUnit_ = unit; }
  RoutingParams& Params() { return params_; }
  // Gives node a map level 0..3; "nlevels.ra" is written when any node has one (others get 0).
  void SetNodeLevel(uint32_t node, uint8_t level);

  // Sorts the nodes by y (ties keep their order), numbers them so, and writes the five files (the
  // level file only with levels) into the directory. Returns 0 or -1 with the reason in *error.
  int Write(const char* directory, std::string* error = nullptr);

  // After Write: the file node number of each description node.
  const std::vector<NodeIndex>& Mapping() const { return mapping_; }
  NodeIndex FileNode(uint32_t node) const { return mapping_.at(node); }
  // After Write: the file link numbers of a road's two links (a->b, then b->a).
  LinkIndex ForwardLink(uint32_t road) const { return roadLinks_.at(road).first; }
  LinkIndex BackwardLink(uint32_t road) const { return roadLinks_.at(road).second; }

  size_t NodeCount() const { return nodes_.size(); }
  size_t RoadCount() const { return roads_.size(); }

 private:
  struct Road {
    uint32_t a, b;
    uint16_t roadClass, length;
    bool oneway;
  };
  std::vector<NodeRecord> nodes_;
  std::vector<Road> roads_;
  std::vector<uint8_t> levels_;
  bool hasLevels_ = false;
  uint16_t lengthUnit_ = 100;
  RoutingParams params_ = DefaultRoutingParams();
  std::vector<NodeIndex> mapping_;
  std::vector<std::pair<LinkIndex, LinkIndex>> roadLinks_;
};

}  // namespace tarvik
