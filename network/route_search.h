// The route search: a label-setting search over integer link costs with a circular bucket queue,
// run backwards from the destination, with the route read off afterwards from the start along
// links whose cost matches the difference of the labels. The tree stays between calls, so a second
// query to the same destination resumes it (or answers at once).
#pragma once

#include <cstdint>

#include "network/road_network.h"

// One word a node: bits 2-15 the cost distance from the origin modulo 16384, bits 0-1 the state.
using SearchLabel = uint16_t;
constexpr uint16_t LABEL_SETTLED = 0;
constexpr uint16_t LABEL_UNVISITED = 1;
constexpr uint16_t LABEL_QUEUED = 2;
constexpr uint16_t LABEL_STATE_MASK = 3;
constexpr uint16_t LABEL_DISTANCE_SHIFT = 2;
constexpr uint16_t LABEL_DISTANCE_MODULUS = 16384;

inline uint16_t LabelDistance(SearchLabel label) { return label >> LABEL_DISTANCE_SHIFT; }
inline uint16_t LabelState(SearchLabel label) { return label & LABEL_STATE_MASK; }
inline SearchLabel MakeLabel(uint16_t distance, uint16_t state) {
  return static_cast<SearchLabel>((distance << LABEL_DISTANCE_SHIFT) | state);
}

// The queue: a node with distance D sits in bucket D mod QUEUE_BUCKETS. Link costs reach 2048, so
// the buckets must span more than 2049 distances for a bucket to hold one distance only.
constexpr uint32_t QUEUE_BUCKETS = 4096;
constexpr uint32_t QUEUE_BLOCK_ENTRIES = 100;

struct QueueEntry {
  QueueEntry* next;
  NodeIndex node;
};
struct QueueBlock {
  QueueBlock* next;
  QueueEntry entries[QUEUE_BLOCK_ENTRIES];
};
constexpr uint32_t QUEUE_OCCUPANCY_WORDS = QUEUE_BUCKETS / 64;
struct BucketQueue {
  QueueEntry** buckets = nullptr;  // [QUEUE_BUCKETS] stack heads, the fixed part
  // Bit b of word b / 64 is set while bucket b holds an entry: a take finds the next non-empty
  // bucket a word at a time instead of stepping over the empty ones.
  uint64_t occupied[QUEUE_OCCUPANCY_WORDS] = {};
  uint32_t current = 0;            // bucket being emptied
  QueueBlock* blocks = nullptr;    // newest first; kept until the routing part is released
  QueueEntry* freeList = nullptr;
  uint32_t blockCount = 0;
  uint32_t queued = 0;             // entries in the buckets
};

// Search state of the routing part.
extern SearchLabel* searchLabels;  // [N]
// How often the distance of each settled node wrapped past 16384: its true distance is
// laps x 16384 + the label's distance. The read-off compares true distances, since over a one-way
// road (no partner link to settle the question) a node whose distance is 16384 higher matches the
// 14-bit test as well. Lives in the labels' allocation, right after them; valid for settled nodes.
extern uint16_t* searchLaps;  // [N]
extern BucketQueue bucketQueue;
extern NodeIndex searchOrigin;     // origin of the kept tree, NONODE = no tree
extern NodeIndex searchFrontier;   // node settled last, NONODE once the queue ran empty
extern uint32_t frontierDistance;  // true (unwrapped) distance of the node settled last
// The node from which the labels in memory were grown. Unlike searchOrigin it stays when the tree
// is merely barred from being resumed, so a read-off from those labels still knows where to end.
extern NodeIndex labelOrigin;
// Whether releasing the routing part writes "params.ra" back (query tools clear it).
extern bool paramsWriteBack;

// Queue operations (exposed for the tests). QueueCreate makes the fixed part (0 / -1); QueueInsert
// returns -1 when no entry block can be allocated (the node is then not queued).
int QueueCreate();
void QueueReset();
int QueueInsert(NodeIndex node, uint16_t distance);
void QueueMove(NodeIndex node, uint16_t oldDistance, uint16_t newDistance);
NodeIndex QueueTake();
void QueueRelease();  // frees the fixed part and every entry block

// SearchRoute results.
constexpr int SEARCH_FOUND = 0;
constexpr int SEARCH_UNREACHABLE = -1;
constexpr int SEARCH_NO_MEMORY = -2;  // the entry pool could not grow; the tree was discarded

// Grows (or resumes) the tree from dest until start is settled.
int SearchRoute(NodeIndex start, NodeIndex dest);

// The link of n that leads one step toward the origin in the kept tree (lowest number first), or
// NOROAD; its target, or NONODE.
LinkIndex PredecessorLink(NodeIndex n);
NodeIndex PredecessorNode(NodeIndex n);
// Nodes from n to the origin, both included; the walk takes at most N steps.
uint32_t CountRouteNodes(NodeIndex n);

// A route: links from the start to the destination, ended by NOROAD, from TableAlloc; the caller
// frees it with FreeRoute.
using RouteLinks = LinkIndex*;

// The route driver: searches and reads off the route, or reports message 39 (level 6, unreachable)
// or 37 (level 4, no memory) and returns null. Null without a message for NONODE or start == dest.
RouteLinks ComputeRoute(NodeIndex start, NodeIndex dest);
void FreeRoute(RouteLinks route);

// Driving minutes and distance (0.1 km) of the kept route from start; either output may be null.
void RouteTotals(NodeIndex start, uint32_t* minutes, uint16_t* distance);

// Returns the search state to its initial values without freeing (the loader owns the memory).
void ResetSearchState();
