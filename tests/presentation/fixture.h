// Small road networks with place and road names for the presentation tests: described as nodes
// and roads, written with the data writers into a fresh directory, and loaded as the program loads
// its data (all five parts) into the fixture's own route workspace, which the tests pass on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/road_network.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

struct FixtureNode {
  uint16_t x;
  uint16_t y;
  std::string place;  // empty: no place name
};

struct FixtureRoad {
  uint32_t a;
  uint32_t b;
  uint16_t roadClass;
  uint16_t length;   // 0.1 km
  std::string name;  // empty: no road name
  bool oneway = false;
};

class Fixture {
 public:
  std::vector<FixtureNode> nodes;
  std::vector<FixtureRoad> roads;

  uint32_t Node(uint16_t x, uint16_t y, const std::string& place = "");
  uint32_t Road(uint32_t a, uint32_t b, uint16_t roadClass, uint16_t length, const std::string& name = "",
                bool oneway = false);

  // Writes the data directory (a new temporary folder, also written to `directory`) and loads it
  // into a fresh workspace. Returns false with a test failure when anything fails.
  bool Load();
  // Releases the network and the names and removes the folder.
  void Unload();
  ~Fixture();

  // After Load: the route data and session over the directory (nothing is written back into it).
  RouteWorkspace& Data() const { return *workspace_; }

  // After Load: the file node of a described node, the link of a road from a to b (forward) or
  // from b to a, and a route along roads (each driven from its a to its b) ended by NOROAD.
  NodeIndex FileNode(uint32_t node) const;
  LinkIndex ForwardLink(uint32_t road) const;
  LinkIndex BackwardLink(uint32_t road) const;
  std::vector<LinkIndex> Route(const std::vector<uint32_t>& roadsInOrder) const;

  std::string directory;

 private:
  std::vector<NodeIndex> mapping_;
  std::vector<std::pair<LinkIndex, LinkIndex>> links_;
  TestWorkspace workspace_;
};

// A temporary directory of its own, removed with the object.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
