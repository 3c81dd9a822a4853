#include "tools/mkdata/nearest_index.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "tools/mkdata/parallel_for.h"

namespace tarvik {
namespace {

uint64_t Key(int64_t x, int64_t y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// Slot of a key in a table of 2^(64 - shift) slots (Fibonacci hashing).
size_t Slot(uint64_t key, int shift) {
  return shift >= 64 ? 0 : static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// A lower bound of sin(x) for x >= 0, never below 0.
double SineFloor(double x) { return std::max(0.0, x - x * x * x / 6); }

// The most cells the occupancy bits cover (8 MB of bits); a larger extent is looked up cell by cell.
constexpr int64_t OCCUPANCY_MAX_CELLS = int64_t{1} << 26;

// The side of an occupancy block, in cells.
constexpr int64_t BLOCK_CELLS = 8;

// NearestOfEach asks this many positions a round (their answers are then told in order), in pieces
// of this many a thread.
constexpr size_t NEAREST_ROUND = size_t{1} << 18;
constexpr size_t NEAREST_PIECE = size_t{1} << 12;

// How far a point's distance bound may lie above the distance itself through rounding, with a wide
// margin: a point whose bound exceeds the best distance by more is farther (Nearest).
constexpr double BOUND_ROUNDING = 1e-9;

}  // namespace

NearestIndex::NearestIndex(const std::vector<LonLat>& points, double cellKm) : points_(points) {
  cellDeg_ = std::max(cellKm, 0.5) / KM_PER_DEG;
  const uint32_t n = static_cast<uint32_t>(points.size());
  cosLat_.resize(n);
  std::vector<uint64_t> keys(n);
  for (uint32_t i = 0; i < n; ++i) {
    cosLat_[i] = std::cos(points[i].lat * DEG);
    keys[i] = Key(CellX(points[i].lon), CellY(points[i].lat));
  }
  if (n > 0) {
    int64_t maxX = INT64_MIN, maxY = INT64_MIN;
    minX_ = minY_ = INT64_MAX;
    for (const LonLat& q : points) {
      minX_ = std::min(minX_, CellX(q.lon));
      maxX = std::max(maxX, CellX(q.lon));
      minY_ = std::min(minY_, CellY(q.lat));
      maxY = std::max(maxY, CellY(q.lat));
    }
    width_ = maxX - minX_ + 1;
    height_ = maxY - minY_ + 1;
    if (width_ <= OCCUPANCY_MAX_CELLS / height_) {
      occupied_.assign(static_cast<size_t>((width_ * height_ + 63) / 64), 0);
      for (const LonLat& q : points) {
        const int64_t bit = (CellY(q.lat) - minY_) * width_ + (CellX(q.lon) - minX_);
        occupied_[static_cast<size_t>(bit / 64)] |= uint64_t{1} << (bit % 64);
      }
      blocksWide_ = (width_ + BLOCK_CELLS - 1) / BLOCK_CELLS;
      const int64_t blocks = blocksWide_ * ((height_ + BLOCK_CELLS - 1) / BLOCK_CELLS);
      occupiedBlocks_.assign(static_cast<size_t>((blocks + 63) / 64), 0);
      for (const LonLat& q : points) {
        const int64_t block = (CellY(q.lat) - minY_) / BLOCK_CELLS * blocksWide_ + (CellX(q.lon) - minX_) / BLOCK_CELLS;
        occupiedBlocks_[static_cast<size_t>(block / 64)] |= uint64_t{1} << (block % 64);
      }
    }
  }
  order_.resize(n);
  for (uint32_t i = 0; i < n; ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  size_t cells = 0;
  for (uint32_t k = 0; k < n; ++k) cells += k == 0 || keys[order_[k]] != keys[order_[k - 1]];
  const size_t size = std::bit_ceil(std::max<size_t>(16, 2 * cells));
  shift_ = 64 - std::countr_zero(size);
  table_.assign(size, Cell{});
  for (uint32_t k = 0; k < n;) {
    uint32_t end = k + 1;
    while (end < n && keys[order_[end]] == keys[order_[k]]) ++end;
    const uint64_t key = keys[order_[k]];
    size_t s = Slot(key, shift_);
    while (table_[s].end != 0) s = (s + 1) & (size - 1);
    table_[s] = Cell{key, k, end};
    k = end;
  }
}

int64_t NearestIndex::CellX(double lon) const { return static_cast<int64_t>(std::floor(lon / cellDeg_)); }
int64_t NearestIndex::CellY(double lat) const { return static_cast<int64_t>(std::floor(lat / cellDeg_)); }

bool NearestIndex::AnyPointIn(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
  x0 = std::max(x0, minX_) - minX_;
  y0 = std::max(y0, minY_) - minY_;
  x1 = std::min(x1, minX_ + width_ - 1) - minX_;
  y1 = std::min(y1, minY_ + height_ - 1) - minY_;
  for (int64_t by = y0 / BLOCK_CELLS; by <= y1 / BLOCK_CELLS; ++by)
    for (int64_t bx = x0 / BLOCK_CELLS; bx <= x1 / BLOCK_CELLS; ++bx) {
      const int64_t block = by * blocksWide_ + bx;
      if (occupiedBlocks_[static_cast<size_t>(block / 64)] >> (block % 64) & 1) return true;
    }
  return false;
}

const NearestIndex::Cell* NearestIndex::Find(uint64_t key) const {
  const size_t mask = table_.size() - 1;
  for (size_t s = Slot(key, shift_);; s = (s + 1) & mask) {
    const Cell& c = table_[s];
    if (c.end == 0) return nullptr;
    if (c.key == key) return &c;
  }
}

long NearestIndex::Nearest(const LonLat& p, double reachKm, double* km) const {
  const int64_t cx = CellX(p.lon), cy = CellY(p.lat);
  const int64_t spanY = static_cast<int64_t>(std::ceil(reachKm / KM_PER_DEG / cellDeg_));
  const double la1 = p.lat * DEG, cos1 = std::cos(la1);
  const double c = std::max(0.05, cos1);
  const int64_t spanX = static_cast<int64_t>(std::ceil(reachKm / (KM_PER_DEG * c) / cellDeg_));
  // GeodesicKm's haversine from the same differences, with sin x >= x - x^3/6 and asin y >= y: a
  // bound below the distance that needs no sine, so that only the points that may be nearer than
  // the best so far are measured.
  const double diameter2 = 4 * EARTH_RADIUS_KM * EARTH_RADIUS_KM;
  long best = -1;
  double bestKm = reachKm;
  if (!occupied_.empty() && !AnyPointIn(cx - spanX, cy - spanY, cx + spanX, cy + spanY)) {
    if (km) *km = bestKm;
    return best;
  }
  for (int64_t x = cx - spanX; x <= cx + spanX; ++x) {
    for (int64_t y = cy - spanY; y <= cy + spanY; ++y) {
      if (!occupied_.empty()) {
        // Outside the extent no cell holds a point (the coordinates of positions on the earth are
        // far from where two cells' keys would be one).
        if (x < minX_ || x >= minX_ + width_ || y < minY_ || y >= minY_ + height_) continue;
        const int64_t bit = (y - minY_) * width_ + (x - minX_);
        if (!(occupied_[static_cast<size_t>(bit / 64)] >> (bit % 64) & 1)) continue;
      }
      const Cell* cell = Find(Key(x, y));
      if (!cell) continue;
      for (uint32_t k = cell->begin; k < cell->end; ++k) {
        const uint32_t i = order_[k];
        const LonLat& q = points_[i];
        const double sLat = SineFloor(std::abs(q.lat * DEG - la1) / 2);
        const double sLon = SineFloor(std::abs((q.lon - p.lon) * DEG) / 2);
        const double floor2 = diameter2 * (sLat * sLat + cos1 * cosLat_[i] * sLon * sLon);
        const double limit = bestKm * (1 + BOUND_ROUNDING);
        if (floor2 > limit * limit) continue;
        const double d = GeodesicKm(p, q);
        if (d < bestKm || (d == bestKm && best >= 0 && i < static_cast<uint32_t>(best))) {
          bestKm = d;
          best = i;
        }
      }
    }
  }
  if (km) *km = bestKm;
  return best;
}

void NearestIndex::NearestOfEach(size_t count, const std::function<LonLat(size_t)>& at, double reachKm,
                                 const std::function<void(size_t, long, double)>& found) const {
  struct Hit {
    size_t i;
    long nearest;
    double km;
  };
  std::vector<std::vector<Hit>> hits;
  for (size_t from = 0; from < count; from += NEAREST_ROUND) {
    const size_t to = std::min(count, from + NEAREST_ROUND);
    const size_t pieces = (to - from + NEAREST_PIECE - 1) / NEAREST_PIECE;
    hits.assign(pieces, {});
    ParallelFor(pieces, [&](size_t piece) {
      const size_t end = std::min(to, from + (piece + 1) * NEAREST_PIECE);
      for (size_t i = from + piece * NEAREST_PIECE; i < end; ++i) {
        double km = 0;
        const long n = Nearest(at(i), reachKm, &km);
        if (n >= 0) hits[piece].push_back({i, n, km});
      }
    });
    for (const std::vector<Hit>& piece : hits)
      for (const Hit& h : piece) found(h.i, h.nearest, h.km);
  }
}

}  // namespace tarvik
