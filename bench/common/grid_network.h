// The benchmarks' road network: a perturbed 256 x 256 grid of 65,534 nodes plus one node without
// roads (a search toward it never ends early, so it grows the whole tree over the others), with the
// right and upper neighbours joined and a quarter of those roads left out: about 1.5 roads, three
// links, a node. Classes follow a rough hierarchy (every 16th row and column a main road or a
// motorway); 2 % of the roads are one-way. The same seed gives the same network in every benchmark.
#pragma once

#include <cstdint>
#include <random>

#include "tools/writers/network_writer.h"

using namespace tarvik;

constexpr uint32_t BENCH_GRID = 256;
constexpr uint32_t BENCH_GRID_NODES = BENCH_GRID * BENCH_GRID - 2;

// Adds the grid to b; returns the builder's number of the node without roads.
inline uint32_t AddBenchGrid(NetworkBuilder& b) {
  std::mt19937 rng(1993);
  for (uint32_t i = 0; i < BENCH_GRID_NODES; ++i) {
    uint32_t gx = i % BENCH_GRID, gy = i / BENCH_GRID;
    b.AddNode(static_cast<uint16_t>(gx * 120 + rng() % 80), static_cast<uint16_t>(gy * 120 + rng() % 80));
  }
  uint32_t lonely = b.AddNode(5, 5);
  auto road = [&](uint32_t p, uint32_t q, bool major) {
    static const uint16_t minor[] = {3, 4, 5, 5, 6, 2, 11, 12, 0};
    uint16_t roadClass = major ? (rng() % 3 == 0 ? 8 : 1) : minor[rng() % 9];
    uint16_t length = static_cast<uint16_t>(60 + rng() % 140);
    b.AddRoad(p, q, roadClass, length, rng() % 50 == 0);
  };
  for (uint32_t i = 0; i < BENCH_GRID_NODES; ++i) {
    uint32_t gx = i % BENCH_GRID, gy = i / BENCH_GRID;
    if (gx + 1 < BENCH_GRID && i + 1 < BENCH_GRID_NODES && (gy % 16 == 0 || rng() % 4 != 0))
      road(i, i + 1, gy % 16 == 0);
    if (i + BENCH_GRID < BENCH_GRID_NODES && (gx % 16 == 0 || rng() % 4 != 0)) road(i, i + BENCH_GRID, gx % 16 == 0);
  }
  return lonely;
}
