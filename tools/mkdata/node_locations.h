// The locations of every node of the OpenStreetMap files, in the order read: what lets the reader
// take the nodes and the ways in one pass (in a file the nodes come first, so which of them the
// roads use is known only after them). Kept in blocks of 65,536 nodes of one file; a block whose
// ids follow one another (as an export numbers them) holds the locations alone, 8 bytes a node,
// another the ids beside them, 16. Past a limit of memory the store gives up and empties itself:
// the reader then reads the used nodes' locations in a pass of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <osmium/osm/location.hpp>
#include <vector>

namespace tarvik {

class NodeLocations {
 public:
  explicit NodeLocations(size_t maxBytes) : maxBytes_(maxBytes) {}

  // Adds a node of the file numbered `file`; false once the store would need more than its limit
  // (then it holds nothing and takes nothing more).
  bool Add(int64_t id, osmium::Location location, uint32_t file);
  bool GaveUp() const { return gaveUp_; }
  size_t size() const { return count_; }

  // Calls f(id, location, file) for every node in the order added.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Block& b : blocks_)
      for (size_t i = 0; i < b.locations.size(); ++i)
        f(b.ids.empty() ? IdAfter(b.firstId, i) : b.ids[i], b.locations[i], b.file);
  }

 private:
  // The id `steps` after id (in two's complement: any id a file holds is taken as it comes).
  static int64_t IdAfter(int64_t id, size_t steps) {
    return static_cast<int64_t>(static_cast<uint64_t>(id) + static_cast<uint64_t>(steps));
  }
  struct Block {
    uint32_t file = 0;
    int64_t firstId = 0;       // while ids is empty, node i has the id firstId + i
    std::vector<int64_t> ids;  // else by node
    std::vector<osmium::Location> locations;
  };
  size_t maxBytes_;
  size_t bytes_ = 0, count_ = 0;
  bool gaveUp_ = false;
  std::vector<Block> blocks_;
};

}  // namespace tarvik
