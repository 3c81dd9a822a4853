#include "tools/mkdata/node_locations.h"

namespace tarvik {
namespace {

constexpr size_t BLOCK_NODES = size_t{1} << 16;

}  // namespace

bool NodeLocations::Add(int64_t id, osmium::Location location, uint32_t file) {
  if (gaveUp_) return false;
  if (blocks_.empty() || blocks_.back().locations.size() == BLOCK_NODES || blocks_.back().file != file) {
    bytes_ += BLOCK_NODES * sizeof(osmium::Location);
    blocks_.emplace_back();
    blocks_.back().file = file;
    blocks_.back().firstId = id;
    blocks_.back().locations.reserve(BLOCK_NODES);
  }
  Block& b = blocks_.back();
  if (b.ids.empty() && id != IdAfter(b.firstId, b.locations.size())) {
    // Not the next id: the block keeps its nodes' ids from here on.
    bytes_ += BLOCK_NODES * sizeof(int64_t);
    b.ids.reserve(BLOCK_NODES);
    for (size_t i = 0; i < b.locations.size(); ++i) b.ids.push_back(IdAfter(b.firstId, i));
  }
  if (bytes_ > maxBytes_) {
    gaveUp_ = true;
    std::vector<Block>().swap(blocks_);
    count_ = bytes_ = 0;
    return false;
  }
  if (!b.ids.empty()) b.ids.push_back(id);
  b.locations.push_back(location);
  ++count_;
  return true;
}

}  // namespace tarvik
