#include "tools/mkdata/node_id_index.h"

#include <algorithm>
#include <bit>

namespace tarvik {
namespace {

// The dense form is taken while its bits and counts (3 bytes for 16 ids of the range) cost no more
// than 4 bytes an indexed id, or 16 MB at most whatever the count.
constexpr uint64_t DENSE_RANGE_PER_ID = 21;
constexpr uint64_t DENSE_RANGE_ALWAYS = uint64_t{1} << 26;

}  // namespace

NodeIdIndex::NodeIdIndex(std::vector<int64_t> ids) {
  if (ids.empty()) return;
  const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
  const uint64_t range = static_cast<uint64_t>(*hi) - static_cast<uint64_t>(*lo) + 1;
  if (range != 0 && (range <= DENSE_RANGE_ALWAYS || range / DENSE_RANGE_PER_ID <= ids.size())) {
    first_ = *lo;
    words_.assign(static_cast<size_t>((range + 63) / 64), 0);
    for (const int64_t id : ids) {
      const uint64_t bit = static_cast<uint64_t>(id) - static_cast<uint64_t>(first_);
      words_[static_cast<size_t>(bit / 64)] |= uint64_t{1} << (bit % 64);
    }
    before_.resize(words_.size());
    uint64_t count = 0;
    for (size_t w = 0; w < words_.size(); ++w) {
      before_[w] = static_cast<uint32_t>(count);
      count += static_cast<uint64_t>(std::popcount(words_[w]));
    }
    count_ = static_cast<size_t>(count);
    return;
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  ids.shrink_to_fit();
  sorted_ = std::move(ids);
  count_ = sorted_.size();
}

int64_t NodeIdIndex::Index(int64_t id) const {
  if (!words_.empty()) {
    const uint64_t bit = static_cast<uint64_t>(id) - static_cast<uint64_t>(first_);
    if (bit / 64 >= words_.size()) return -1;
    const uint64_t word = words_[static_cast<size_t>(bit / 64)];
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (!(word & mask)) return -1;
    return static_cast<int64_t>(before_[static_cast<size_t>(bit / 64)]) + std::popcount(word & (mask - 1));
  }
  const size_t n = sorted_.size();
  if (n == 0) return -1;
  size_t lo, hi;  // the id lies in sorted_[lo, hi) if anywhere
  if (cursor_ < n && sorted_[cursor_] <= id) {
    // Onward from the last one: gallop, then search the last step.
    size_t step = 1;
    lo = cursor_;
    while (lo + step < n && sorted_[lo + step] <= id) {
      lo += step;
      step *= 2;
    }
    hi = std::min(n, lo + step);
  } else {
    lo = 0;
    hi = std::min(n, cursor_ + 1);
  }
  const auto it = std::lower_bound(sorted_.begin() + static_cast<std::ptrdiff_t>(lo),
                                   sorted_.begin() + static_cast<std::ptrdiff_t>(hi), id);
  cursor_ = std::min(static_cast<size_t>(it - sorted_.begin()), n - 1);
  return it != sorted_.begin() + static_cast<std::ptrdiff_t>(hi) && *it == id ? it - sorted_.begin() : -1;
}

}  // namespace tarvik
