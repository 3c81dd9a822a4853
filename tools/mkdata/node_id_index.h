// The OpenStreetMap nodes that the kept ways use, by id: each id's position among them in id order,
// so that a table beside it (the nodes' locations) holds one entry a used node. An extract whose
// ids lie close together (as an export numbers them) is indexed by one bit an id of their range
// with a count of the bits before each word; a sparse range (a country cut from the planet) by the
// sorted ids, searched onward from the last id found (the files hold their nodes in id order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

class NodeIdIndex {
 public:
  NodeIdIndex() = default;
  // Indexes the distinct ids among `ids` (any order, repeats allowed).
  explicit NodeIdIndex(std::vector<int64_t> ids);

  // The number of distinct ids.
  size_t size() const { return count_; }
  // The position of id among the distinct ids in increasing order, or -1 when it is not one of them.
  int64_t Index(int64_t id) const;

 private:
  size_t count_ = 0;
  // Dense form: bit (id - first_) of words_ is set for an indexed id; before_[w] counts the set bits
  // of the words before w.
  int64_t first_ = 0;
  std::vector<uint64_t> words_;
  std::vector<uint32_t> before_;
  // Sparse form: the ids, sorted; cursor_ is where the last search ended.
  std::vector<int64_t> sorted_;
  mutable size_t cursor_ = 0;
};

}  // namespace tarvik
