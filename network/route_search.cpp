#include "network/route_search.h"

#include <algorithm>
#include <cstring>

#include "network/cost_model.h"
#include "network/part_loader.h"
#include "platform/table_alloc.h"
#include "screen/messages.h"
#include "screen/report.h"

SearchLabel* searchLabels = nullptr;
uint16_t* searchLaps = nullptr;
BucketQueue bucketQueue;
NodeIndex searchOrigin = NONODE;
NodeIndex searchFrontier = NONODE;
uint32_t frontierDistance = 0;
NodeIndex labelOrigin = NONODE;
bool paramsWriteBack = true;

namespace {
constexpr uint32_t BUCKET_MASK = QUEUE_BUCKETS - 1;
constexpr uint16_t DISTANCE_MASK = LABEL_DISTANCE_MODULUS - 1;
static_assert((QUEUE_BUCKETS & BUCKET_MASK) == 0 && LABEL_DISTANCE_MODULUS % QUEUE_BUCKETS == 0);

// Puts every entry of every block on the free list: block after block along the chain, the entries
// of a block in their order.
void RebuildFreeList() {
  QueueEntry* head = nullptr;
  QueueEntry** tail = &head;
  for (QueueBlock* b = bucketQueue.blocks; b; b = b->next)
    for (uint32_t i = 0; i < QUEUE_BLOCK_ENTRIES; ++i) {
      *tail = &b->entries[i];
      tail = &b->entries[i].next;
    }
  *tail = nullptr;
  bucketQueue.freeList = head;
}

inline void MarkOccupied(uint64_t* occupied, uint32_t bucket) { occupied[bucket >> 6] |= uint64_t(1) << (bucket & 63); }
inline void MarkEmpty(uint64_t* occupied, uint32_t bucket) { occupied[bucket >> 6] &= ~(uint64_t(1) << (bucket & 63)); }

// Pushes e on the bucket of the distance.
inline void PushEntry(QueueEntry** buckets, uint64_t* occupied, QueueEntry* e, uint16_t distance) {
  const uint32_t b = distance & BUCKET_MASK;
  e->next = buckets[b];
  buckets[b] = e;
  MarkOccupied(occupied, b);
}

// Moves the node's entry, the one nearest the top, from the bucket of one distance to the top of
// another's, and returns it. Nothing happens (null) when the old bucket does not hold the node.
inline QueueEntry* MoveEntry(QueueEntry** buckets, uint64_t* occupied, NodeIndex node, uint16_t oldDistance,
                             uint16_t newDistance) {
  const uint32_t from = oldDistance & BUCKET_MASK;
  QueueEntry** link = &buckets[from];
  while (*link && (*link)->node != node) link = &(*link)->next;
  QueueEntry* e = *link;
  if (!e) return nullptr;
  *link = e->next;
  if (!buckets[from]) MarkEmpty(occupied, from);
  PushEntry(buckets, occupied, e, newDistance);
  return e;
}

// The first non-empty bucket from `current` on, round the circle; some bucket must hold an entry.
inline uint32_t NextOccupied(const uint64_t* occupied, uint32_t current) {
  uint32_t word = current >> 6;
  uint64_t bits = occupied[word] & (~uint64_t(0) << (current & 63));
  while (!bits) {
    word = (word + 1) & (QUEUE_OCCUPANCY_WORDS - 1);
    bits = occupied[word];  // back at the first word, its lower buckets count too
  }
  return (word << 6) | static_cast<uint32_t>(__builtin_ctzll(bits));
}

// Pops the top entry of the bucket, which holds one.
inline QueueEntry* PopEntry(QueueEntry** buckets, uint64_t* occupied, uint32_t bucket) {
  QueueEntry* e = buckets[bucket];
  buckets[bucket] = e->next;
  if (!e->next) MarkEmpty(occupied, bucket);
  return e;
}

// The unwrapped distance of a settled node.
inline uint32_t TrueDistance(NodeIndex n) {
  return uint32_t(searchLaps[n]) * LABEL_DISTANCE_MODULUS + LabelDistance(searchLabels[n]);
}

bool SearchReady() {
  return (loadedParts & NET_LINKS) && (loadedParts & NET_ROUTING) && searchLabels && roadNetwork.classes &&
         bucketQueue.buckets;
}
}  // namespace

int QueueCreate() {
  if (bucketQueue.buckets) return 0;
  bucketQueue.buckets = static_cast<QueueEntry**>(TableAllocZeroed(QUEUE_BUCKETS, sizeof(QueueEntry*)));
  if (!bucketQueue.buckets) return -1;
  std::memset(bucketQueue.occupied, 0, sizeof(bucketQueue.occupied));
  bucketQueue.current = 0;
  bucketQueue.queued = 0;
  return 0;
}

void QueueReset() {
  if (bucketQueue.buckets) std::memset(bucketQueue.buckets, 0, QUEUE_BUCKETS * sizeof(QueueEntry*));
  std::memset(bucketQueue.occupied, 0, sizeof(bucketQueue.occupied));
  bucketQueue.current = 0;
  bucketQueue.queued = 0;
  RebuildFreeList();
}

namespace {
// Adds a block of entries to the empty free list; false when no block can be allocated.
[[gnu::noinline]] bool GrowEntryPool() {
  QueueBlock* block = static_cast<QueueBlock*>(TableAlloc(sizeof(QueueBlock)));
  if (!block) return false;
  for (uint32_t i = 0; i + 1 < QUEUE_BLOCK_ENTRIES; ++i) block->entries[i].next = &block->entries[i + 1];
  block->entries[QUEUE_BLOCK_ENTRIES - 1].next = nullptr;
  block->next = bucketQueue.blocks;
  bucketQueue.blocks = block;
  ++bucketQueue.blockCount;
  bucketQueue.freeList = &block->entries[0];
  return true;
}
}  // namespace

int QueueInsert(NodeIndex node, uint16_t distance) {
  if (!bucketQueue.freeList && !GrowEntryPool()) return -1;
  QueueEntry* e = bucketQueue.freeList;
  bucketQueue.freeList = e->next;
  e->node = node;
  PushEntry(bucketQueue.buckets, bucketQueue.occupied, e, distance);
  ++bucketQueue.queued;
  return 0;
}

void QueueMove(NodeIndex node, uint16_t oldDistance, uint16_t newDistance) {
  MoveEntry(bucketQueue.buckets, bucketQueue.occupied, node, oldDistance, newDistance);
}

NodeIndex QueueTake() {
  if (bucketQueue.queued == 0) return NONODE;
  bucketQueue.current = NextOccupied(bucketQueue.occupied, bucketQueue.current);
  QueueEntry* e = PopEntry(bucketQueue.buckets, bucketQueue.occupied, bucketQueue.current);
  e->next = bucketQueue.freeList;
  bucketQueue.freeList = e;
  --bucketQueue.queued;
  return e->node;
}

void QueueRelease() {
  for (QueueBlock* b = bucketQueue.blocks; b;) {
    QueueBlock* next = b->next;
    TableFree(b);
    b = next;
  }
  TableFree(bucketQueue.buckets);
  bucketQueue = BucketQueue{};
}

int SearchRoute(NodeIndex start, NodeIndex dest) {
  if (!SearchReady()) return SEARCH_UNREACHABLE;
  const uint16_t n = roadNetwork.nodeCount;
  if (start >= n || dest >= n) return SEARCH_UNREACHABLE;
  ComputeClassMultipliers();
  SearchLabel* labels = searchLabels;

  if (dest == searchOrigin) {
    if (searchFrontier == NONODE || LabelState(labels[start]) == LABEL_SETTLED)
      return LabelState(labels[start]) == LABEL_SETTLED ? SEARCH_FOUND : SEARCH_UNREACHABLE;
  } else {
    QueueReset();
    searchOrigin = dest;
    labelOrigin = dest;
    // Every node unvisited; the distance bits stay as they are.
    for (uint32_t i = 0; i < n; ++i) labels[i] = static_cast<SearchLabel>((labels[i] & ~LABEL_STATE_MASK) | LABEL_UNVISITED);
    labels[dest] = MakeLabel(0, LABEL_SETTLED);
    searchLaps[dest] = 0;
    searchFrontier = dest;
    frontierDistance = 0;
  }
  uint16_t* const laps = searchLaps;
  uint32_t settledDistance = frontierDistance;

  uint16_t multiplier[ROAD_CLASS_COUNT];
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) multiplier[k] = roadNetwork.classes[k].multiplier;
  const LinkRecord* const links = roadNetwork.links;
  const uint16_t* const firstLinkLow = roadNetwork.firstLinkLow;
  const uint32_t* const blockBase = roadNetwork.blockBase;
  // The queue lives in locals for the loop and goes back to its record on every way out.
  QueueEntry** const buckets = bucketQueue.buckets;
  uint64_t* const occupied = bucketQueue.occupied;
  QueueEntry* freeList = bucketQueue.freeList;
  uint32_t current = bucketQueue.current;
  uint32_t queued = bucketQueue.queued;
  // The look-ahead reads three links from a node's first one on, moved back to stay within the
  // links; a network of fewer links has no look-ahead.
  const bool lookAhead = roadNetwork.linkCount >= 3;
  const LinkIndex lastLink = lookAhead ? roadNetwork.linkCount - 1 : 2;

  // The node settled next is known before d's links are scanned: the top of the first non-empty
  // bucket from the current one on. A node that d's links push on a bucket no further on (a push
  // on that same bucket goes on top) takes its place. Tracking it so keeps the search of the
  // bucket array out of the chain from one settled node to the next. Pushes never reach the
  // current bucket (every cost is 1..2048, the buckets span 4096 distances), so an offset from it
  // of 0 is always the current bucket's own next entry.
  NodeIndex d = searchFrontier;
  while (d != start) {
    QueueEntry* taken = nullptr;
    uint32_t takenOffset = QUEUE_BUCKETS;  // of the bucket of `taken` from the current one
    if (queued != 0) {
      const uint32_t bucket = NextOccupied(occupied, current);
      taken = buckets[bucket];
      takenOffset = (bucket - current) & BUCKET_MASK;
      // It is most likely settled next: fetch its label and its neighbours' while d's links are
      // scanned (three links, the common count; beyond its range they belong to other nodes).
      const NodeIndex c = taken->node;
      __builtin_prefetch(&labels[c]);
      const LinkIndex first = blockBase[c >> NODE_BLOCK_SHIFT] + firstLinkLow[c];
      if (lookAhead) {
        const LinkRecord* const ahead = links + std::min(first, lastLink - 2);
        __builtin_prefetch(&labels[ahead[0].target]);
        __builtin_prefetch(&labels[ahead[1].target]);
        __builtin_prefetch(&labels[ahead[2].target]);
      }
    }
    const uint16_t v = LabelDistance(labels[d]);
    const uint32_t next = uint32_t(d) + 1;
    const LinkRecord* l = links + blockBase[d >> NODE_BLOCK_SHIFT] + firstLinkLow[d];
    const LinkRecord* const end = links + blockBase[next >> NODE_BLOCK_SHIFT] + firstLinkLow[next];
    for (; l < end; ++l) {
      const uint16_t attributes = l->attributes;
      if (!(attributes & LINK_BACKWARD)) continue;  // the road cannot be driven from F into d
      const NodeIndex f = l->target;
      const SearchLabel label = labels[f];
      const uint16_t state = LabelState(label);
      const uint16_t cost = LinkCostOf(multiplier[attributes & LINK_CLASS_MASK],
                                       (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT);
      // How far F's distance lies above v, as far as a push is concerned: a settled F never
      // improves (0), an unvisited one always does (above any cost), a queued one by
      // (M - v) mod 16384. Every queued distance lies within 2048 above v, so that difference is
      // the true excess even where the 14-bit distances wrapped. This is the window test written as
      // one difference; unlike its shifted form it stays exact when F's distance is exactly
      // v + 2048 and v is at the top of the window (14336 or 16383). One test then decides for all
      // three states instead of a branch on each state.
      const uint16_t window = static_cast<uint16_t>((LabelDistance(label) - v) & DISTANCE_MASK);
      const uint16_t queuedMask = static_cast<uint16_t>(0u - uint16_t(state == LABEL_QUEUED));
      const uint16_t unvisitedMask = static_cast<uint16_t>(0u - uint16_t(state & LABEL_UNVISITED));
      const uint16_t excess = static_cast<uint16_t>((window & queuedMask) | unvisitedMask);
      if (cost >= excess) continue;
      const uint16_t reached = static_cast<uint16_t>((v + cost) & DISTANCE_MASK);
      const uint32_t offset = (reached - current) & BUCKET_MASK;
      if (__builtin_expect(state == LABEL_QUEUED, 0)) {
        labels[f] = MakeLabel(reached, LABEL_QUEUED);
        // F moves to a nearer bucket; if it was the next to be taken, it still is.
        QueueEntry* e = MoveEntry(buckets, occupied, f, LabelDistance(label), reached);
        if (e && offset <= takenOffset) {
          taken = e;
          takenOffset = offset;
        }
        continue;
      }
      if (!freeList) {
        bucketQueue.freeList = nullptr;
        if (!GrowEntryPool()) {
          // The entry pool cannot grow: end the search with nothing queued and no tree to resume.
          QueueReset();
          for (uint32_t i = 0; i < n; ++i)
            if (LabelState(labels[i]) == LABEL_QUEUED)
              labels[i] = static_cast<SearchLabel>((labels[i] & ~LABEL_STATE_MASK) | LABEL_UNVISITED);
          searchOrigin = NONODE;
          searchFrontier = NONODE;
          return SEARCH_NO_MEMORY;
        }
        freeList = bucketQueue.freeList;
      }
      QueueEntry* e = freeList;
      freeList = e->next;
      e->node = f;
      PushEntry(buckets, occupied, e, reached);
      ++queued;
      labels[f] = MakeLabel(reached, LABEL_QUEUED);
      if (offset <= takenOffset) {
        taken = e;
        takenOffset = offset;
      }
      // F's links are read when it is settled, a little later: start fetching them now.
      __builtin_prefetch(links + blockBase[f >> NODE_BLOCK_SHIFT] + firstLinkLow[f]);
    }
    if (!taken) {
      d = NONODE;
      break;
    }
    // Take: `taken` is the top entry of its bucket.
    current = (current + takenOffset) & BUCKET_MASK;
    QueueEntry* const below = taken->next;
    buckets[current] = below;
    occupied[current >> 6] &= ~(uint64_t(below == nullptr) << (current & 63));
    taken->next = freeList;
    freeList = taken;
    --queued;
    d = taken->node;
    // Settled nodes come in ascending distance, each within 2048 of the one before, so the step
    // in the 14-bit distances is the step in the true ones.
    const SearchLabel settled = labels[d];
    settledDistance += (LabelDistance(settled) - v) & DISTANCE_MASK;
    laps[d] = static_cast<uint16_t>(settledDistance / LABEL_DISTANCE_MODULUS);
    labels[d] = static_cast<SearchLabel>(settled & ~LABEL_STATE_MASK);
  }
  frontierDistance = settledDistance;
  bucketQueue.freeList = freeList;
  bucketQueue.current = current;
  bucketQueue.queued = queued;
  searchFrontier = d;
  return LabelState(labels[start]) == LABEL_SETTLED ? SEARCH_FOUND : SEARCH_UNREACHABLE;
}

LinkIndex PredecessorLink(NodeIndex n) {
  if (!SearchReady() || n >= roadNetwork.nodeCount || n == labelOrigin) return NOROAD;
  const SearchLabel label = searchLabels[n];
  if (LabelState(label) != LABEL_SETTLED) return NOROAD;
  const uint32_t distance = TrueDistance(n);
  const LinkSpan span = LinkRange(n);
  for (LinkIndex l = span.first; l < span.end; ++l) {
    if (!LinkForward(l)) continue;  // the road cannot be driven from n to the target
    const NodeIndex w = LinkTarget(l);
    if (LabelState(searchLabels[w]) == LABEL_SETTLED && TrueDistance(w) + LinkCost(l) == distance) return l;
  }
  return NOROAD;
}

NodeIndex PredecessorNode(NodeIndex n) {
  LinkIndex l = PredecessorLink(n);
  return l == NOROAD ? NONODE : LinkTarget(l);
}

uint32_t CountRouteNodes(NodeIndex n) {
  uint32_t count = 1;
  // A route visits each node at most once, so a walk longer than the node count is no route.
  for (uint32_t steps = 0; steps < roadNetwork.nodeCount; ++steps) {
    n = PredecessorNode(n);
    if (n == NONODE) break;
    ++count;
  }
  return count;
}

RouteLinks ComputeRoute(NodeIndex start, NodeIndex dest) {
  if (start == NONODE || dest == NONODE || start == dest) return nullptr;
  if (!SearchReady() || start >= roadNetwork.nodeCount || dest >= roadNetwork.nodeCount) return nullptr;
  int found = SearchRoute(start, dest);
  if (found == SEARCH_NO_MEMORY) {
    ReportError(4, MESSAGES[MSG_NO_MEMORY], static_cast<long>(sizeof(QueueBlock)));
    return nullptr;
  }
  if (found != SEARCH_FOUND) {
    ReportError(6, MESSAGES[MSG_UNREACHABLE], HookedPlaceName(dest));
    return nullptr;
  }
  uint32_t count = CountRouteNodes(start);
  RouteLinks route = static_cast<RouteLinks>(TableAlloc((size_t(count) + 1) * sizeof(LinkIndex)));
  if (!route) {
    ReportError(4, MESSAGES[MSG_NO_MEMORY], static_cast<long>(4 * (count + 1)));
    return nullptr;
  }
  NodeIndex node = start;
  uint32_t used = 0;
  while (used + 1 < count) {
    LinkIndex l = PredecessorLink(node);
    if (l == NOROAD) break;
    route[used++] = l;
    node = LinkTarget(l);
  }
  route[used] = NOROAD;
  if (node != dest) {
    // The labels led nowhere near the destination: no route rather than a wrong one.
    TableFree(route);
    ReportError(6, MESSAGES[MSG_UNREACHABLE], HookedPlaceName(dest));
    return nullptr;
  }
  return route;
}

void FreeRoute(RouteLinks route) { TableFree(route); }

void RouteTotals(NodeIndex start, uint32_t* minutes, uint16_t* distance) {
  uint32_t accumulator = 0;
  uint16_t sum = 0;
  NodeIndex node = start;
  for (uint32_t steps = 0; steps < roadNetwork.nodeCount; ++steps) {
    LinkIndex l = PredecessorLink(node);
    if (l == NOROAD) break;
    uint16_t length = LinkLength(l);
    accumulator += uint32_t(length) * 65535u / roadNetwork.classes[LinkClass(l)].speed;
    sum = static_cast<uint16_t>(sum + length);
    node = LinkTarget(l);
  }
  if (minutes) *minutes = accumulator * 6u / 65535u;
  if (distance) *distance = sum;
}

void ResetSearchState() {
  searchOrigin = NONODE;
  searchFrontier = NONODE;
  labelOrigin = NONODE;
  paramsWriteBack = true;
}
