// The map compiler's line simplifier on the lines an OpenStreetMap round-trip export writes at
// --spacing 0.2: shape points 0.2 km apart laid in a regular zigzag about the road, each corner off
// the tolerance, from 1,000 to 256,000 points. Beside it the floor: one pass that measures every
// point's distance from one chord. The time per point must stay flat as the lines grow (n log n at
// worst), where a split next to a span's end made it grow with the length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/mkdata/road_generalisation.h"

namespace {

constexpr double KM_PER_DEGREE = 6371.0 * 3.14159265358979323846 / 180.0;

// Points 0.2 km apart eastward, alternately 0.1 km north and south of the axis.
std::vector<tarvik::LonLat> Zigzag(size_t points) {
  std::vector<tarvik::LonLat> line;
  const double kx = KM_PER_DEGREE * std::cos(40.0 * 3.14159265358979323846 / 180.0);
  for (size_t i = 0; i < points; ++i)
    line.push_back({30.0 + double(i) * 0.2 / kx, 40.0 + (i % 2 ? 0.05 : -0.05) / KM_PER_DEGREE});
  return line;
}

void BM_SimplifyZigzag(benchmark::State& state) {
  const std::vector<tarvik::LonLat> line = Zigzag(static_cast<size_t>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) {
    std::vector<tarvik::LonLat> out = tarvik::SimplifyLine(line, 0.05);
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * line.size()));  // points per second
}

// One pass over the points: the distance of each from the chord of the line's ends.
void BM_OnePassFloor(benchmark::State& state) {
  const std::vector<tarvik::LonLat> line = Zigzag(static_cast<size_t>(state.range(0)));
  const double kx = KM_PER_DEGREE * std::cos(line[0].lat * 3.14159265358979323846 / 180.0), ky = KM_PER_DEGREE;
  for (auto _ : state) {
    const double ax = line.front().lon * kx, ay = line.front().lat * ky;
    const double bx = line.back().lon * kx - ax, by = line.back().lat * ky - ay;
    const double len2 = bx * bx + by * by;
    double worst = -1;
    for (const tarvik::LonLat& p : line) {
      const double px = p.lon * kx - ax, py = p.lat * ky - ay;
      const double t = std::clamp((px * bx + py * by) / len2, 0.0, 1.0);
      worst = std::max(worst, std::hypot(px - t * bx, py - t * by));
    }
    benchmark::DoNotOptimize(worst);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * line.size()));  // points per second
}

BENCHMARK(BM_SimplifyZigzag)->RangeMultiplier(4)->Range(1000, 256000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassFloor)->RangeMultiplier(4)->Range(1000, 256000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
