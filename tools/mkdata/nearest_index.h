// The nearest of a set of points to a position, by cells of about a given size: the OpenStreetMap
// import asks it which place lies near a road node, which road node near a place, which town near
// a place of a repeated name. Distances are great-circle ones (GeodesicKm).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/geodesy.h"

namespace tarvik {

class NearestIndex {
 public:
  // Indexes `points` (kept by reference: they must outlive the index) by cells of about `cellKm`
  // (0.5 km at least).
  NearestIndex(const std::vector<LonLat>& points, double cellKm);

  // The index of the nearest point within reachKm (then *km, when given, its distance), or -1 (then
  // *km is reachKm). Of points at one distance, the lowest index.
  long Nearest(const LonLat& p, double reachKm, double* km) const;

  // Nearest for each of `count` positions (at(i) the i-th), spread over the cores: calls
  // found(i, nearest, km) for every i with a point within reachKm, one call after the other in
  // increasing i, on the calling thread.
  void NearestOfEach(size_t count, const std::function<LonLat(size_t)>& at, double reachKm,
                     const std::function<void(size_t, long, double)>& found) const;

 private:
  // The points of one cell: order_[begin, end), by index.
  struct Cell {
    uint64_t key = 0;
    uint32_t begin = 0, end = 0;  // end 0: an empty slot
  };
  int64_t CellX(double lon) const;
  int64_t CellY(double lat) const;
  const Cell* Find(uint64_t key) const;

  const std::vector<LonLat>& points_;
  double cellDeg_;
  std::vector<double> cosLat_;   // by point: the cosine of its latitude
  std::vector<uint32_t> order_;  // the points, cell by cell
  std::vector<Cell> table_;      // open addressing over the cells' keys, a power of two long
  int shift_ = 64;               // 64 minus the table's bits
  // Which cells of the points' extent hold a point, row by row (empty when the extent has too many
  // cells): most cells about a road node hold no place, and this tells so without a lookup.
  int64_t minX_ = 0, minY_ = 0, width_ = 0, height_ = 0;
  std::vector<uint64_t> occupied_;
  // The same for blocks of 8 by 8 cells, which tells in a few looks that a whole search square is
  // empty, as it is about most road nodes.
  int64_t blocksWide_ = 0;
  std::vector<uint64_t> occupiedBlocks_;
  bool AnyPointIn(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
};

}  // namespace tarvik
