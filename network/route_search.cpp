#include "network/route_search.h"

#include <algorithm>
#include <cstring>

#include "network/cost_model.h"
#include "platform/table_alloc.h"

namespace tarvik {

namespace {
constexpr LinkIndex KEPT_LINK_UNKNOWN = NOROAD - 1;
constexpr uint16_t KEPT_HOPS_UNKNOWN = 0xFFFF;  // a route has at most 65,534 links
constexpr uint32_t BUCKET_MASK = QUEUE_BUCKETS - 1;
constexpr uint16_t DISTANCE_MASK = LABEL_DISTANCE_MODULUS - 1;
// A network of fewer nodes is searched in its own numbers: its search state stays within the
// processor's second-level cache whatever the order, and the numbering would cost more than it saves.
constexpr uint32_t OWN_NUMBERS_FROM = 16384;
constexpr uint32_t REACHED_NONE = 0xFFFFFFFF;  // above every distance: 65,535 nodes x 2048 < 2^32
static_assert((QUEUE_BUCKETS & BUCKET_MASK) == 0 && LABEL_DISTANCE_MODULUS % QUEUE_BUCKETS == 0);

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

}  // namespace

RouteSearch::RouteSearch(RoadNetwork& network) : network_(network), writable_(&network) {}
RouteSearch::RouteSearch(const RoadNetwork& network) : network_(network) {}

void RouteSearch::SetRouteType(RouteType type) {
  if (!ownCost_ || routeType_ != type) {
    DiscardTree();
    ownCostValid_ = false;
  }
  ownCost_ = true;
  routeType_ = type;
}

void RouteSearch::ClearRouteType() {
  if (ownCost_) DiscardTree();
  ownCost_ = false;
  ownCostValid_ = false;
}

// The search's own multipliers for the network as it is now: recomputed only when the network
// changed since (the computation reads every link).
void RouteSearch::RefreshOwnCost() {
  if (ownCostValid_ && ownCostVersion_ == network_.Version()) return;
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) ownMultipliers_[k] = network_.classes[k].multiplier;
  ComputeMultipliersFor(network_, routeType_, ownMultipliers_);
  ownCostVersion_ = network_.Version();
  ownCostValid_ = true;
}

RouteSearch::~RouteSearch() { QueueRelease(); }

// Puts every entry of every block on the free list: block after block along the chain, the entries
// of a block in their order.
void RouteSearch::RebuildFreeList() {
  QueueEntry* head = nullptr;
  QueueEntry** tail = &head;
  for (QueueBlock* b = queue_.blocks; b; b = b->next)
    for (uint32_t i = 0; i < QUEUE_BLOCK_ENTRIES; ++i) {
      *tail = &b->entries[i];
      tail = &b->entries[i].next;
    }
  *tail = nullptr;
  queue_.freeList = head;
}

bool RouteSearch::LabelsValid() const {
  return labels_ && layout_ == network_.Layout() && labelCount_ == network_.NodeCount();
}

// The labels and the queue's fixed part are made for the network's parts as they are now: after a
// part was loaded or released, every node is unvisited again and there is no tree.
bool RouteSearch::Ready() {
  if (!network_.HasParts(NET_LINKS | NET_ROUTING) || !network_.classes) return false;
  if (!QueueCreate()) return false;
  if (LabelsValid()) return true;
  const uint32_t n = network_.NodeCount();
  if (!labels_ || labelCount_ != n) {
    labels_.reset();
    laps_ = nullptr;
    keptLinks_ = nullptr;
    searchNodes_ = nullptr;
    settledOrder_ = nullptr;
    inner_ = outer_ = nullptr;
    labelCount_ = 0;
    // The labels, the laps, the kept links and the search nodes, in one table.
    const size_t words = n ? n : 1;
    static_assert(sizeof(SearchLabel) + sizeof(uint16_t) == alignof(KeptLink) &&
                  alignof(KeptLink) == alignof(uint32_t) && alignof(SearchNode) == alignof(uint32_t));
    labels_ = AdoptTable<SearchLabel>(TableAlloc(words * (sizeof(SearchLabel) + sizeof(uint16_t) + sizeof(KeptLink)) +
                                                 (words + 1) * sizeof(SearchNode) + 3 * words * sizeof(NodeIndex)));
    if (!labels_) return false;
    laps_ = reinterpret_cast<uint16_t*>(labels_.get() + words);
    keptLinks_ = reinterpret_cast<KeptLink*>(laps_ + words);
    searchNodes_ = reinterpret_cast<SearchNode*>(keptLinks_ + words);
    settledOrder_ = reinterpret_cast<NodeIndex*>(searchNodes_ + words + 1);
    inner_ = settledOrder_ + words;
    outer_ = inner_ + words;
    labelCount_ = n;
  }
  for (uint32_t i = 0; i < n; ++i) {
    labels_[i] = MakeLabel(0, LABEL_UNVISITED);
    laps_[i] = 0;
    searchNodes_[i].reached = REACHED_NONE;
  }
  reachedValid_ = true;
  NumberNodes();
  arcsValid_ = false;  // the nodes' first arcs are made anew
  layout_ = network_.Layout();
  origin_ = frontier_ = labelOrigin_ = NONODE;
  return true;
}

bool RouteSearch::Prepare() { return Ready() && PrepareCost(); }

namespace {
// The cell of a node in a grid of 128 x 128 cells over the network's extent, numbered along a
// Z curve (the bits of the two cell numbers interleaved): cells near each other in the plane mostly
// lie near each other in this order.
constexpr uint32_t CELL_BITS = 7;
constexpr uint32_t CELL_COUNT = 1u << (2 * CELL_BITS);
uint16_t CellOrder(uint32_t cx, uint32_t cy) {
  auto spread = [](uint32_t v) {
    v = (v | (v << 4)) & 0x0F0Fu;
    v = (v | (v << 2)) & 0x3333u;
    return (v | (v << 1)) & 0x5555u;
  };
  return static_cast<uint16_t>(spread(cx) | (spread(cy) << 1));
}
}  // namespace

// The search's own node numbers: for a network of OWN_NUMBERS_FROM nodes or more with its node
// records at hand, in the order of the cells of their positions (CellOrder), so that the records of
// neighbours lie close in memory; otherwise the network's. Only the memory layout depends on it, not
// the settling order.
void RouteSearch::NumberNodes() {
  const uint32_t n = labelCount_;
  if (n < OWN_NUMBERS_FROM || !network_.HasParts(NET_NODES) || !network_.nodes) {
    for (uint32_t i = 0; i < n; ++i) outer_[i] = inner_[i] = static_cast<NodeIndex>(i);
    return;
  }
  // The nodes by their cells, a cell's nodes in the network's order (a counting sort): each node's
  // cell kept in the settled order's room, the cells' counts in the kept links' room, which hold
  // nothing while the labels are new (and the kept links' room holds the counts: 8 bytes a node).
  static_assert(OWN_NUMBERS_FROM * sizeof(KeptLink) >= CELL_COUNT * sizeof(uint32_t));
  keptLinksValid_ = false;
  uint16_t* const cell = settledOrder_;
  uint32_t* const start = reinterpret_cast<uint32_t*>(keptLinks_);
  uint32_t minX = 0xFFFF, minY = 0xFFFF, maxX = 0, maxY = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const NodeRecord r = network_.nodes[i];
    minX = std::min<uint32_t>(minX, r.x);
    maxX = std::max<uint32_t>(maxX, r.x);
    minY = std::min<uint32_t>(minY, r.y);
    maxY = std::max<uint32_t>(maxY, r.y);
  }
  // A position's cell is its offset times 128 / span, the division taken once: floor(2^23 / span)
  // times at most span - 1 stays below 2^23, so the cell below 128.
  const uint32_t scaleX = (1u << (CELL_BITS + 16)) / (maxX - minX + 1);
  const uint32_t scaleY = (1u << (CELL_BITS + 16)) / (maxY - minY + 1);
  std::fill(start, start + CELL_COUNT, 0u);
  for (uint32_t i = 0; i < n; ++i) {
    const NodeRecord r = network_.nodes[i];
    cell[i] = CellOrder(((r.x - minX) * scaleX) >> 16, ((r.y - minY) * scaleY) >> 16);
    ++start[cell[i]];
  }
  uint32_t sum = 0;
  for (uint32_t c = 0; c < CELL_COUNT; ++c) {
    const uint32_t count = start[c];
    start[c] = sum;
    sum += count;
  }
  for (uint32_t i = 0; i < n; ++i) outer_[start[cell[i]]++] = static_cast<NodeIndex>(i);
  for (uint32_t i = 0; i < n; ++i) inner_[outer_[i]] = static_cast<NodeIndex>(i);
}

bool RouteSearch::PrepareCost() {
  if (writable_) ComputeClassMultipliers(*writable_);
  if (ownCost_) RefreshOwnCost();
  return MakeArcs();
}

// The arc table for the pricing as it is now; kept while nothing it was made from changed.
bool RouteSearch::MakeArcs() {
  uint16_t multiplier[ROAD_CLASS_COUNT];
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) multiplier[k] = Multiplier(static_cast<uint16_t>(k));
  const LinkRecord* const links = SearchedLinks();
  if (arcsValid_ && arcsVersion_ == network_.Version() && arcsLayout_ == network_.Layout() && arcsLinks_ == links &&
      arcsExcluded_ == excluded_ && std::memcmp(arcsMultipliers_, multiplier, sizeof(multiplier)) == 0)
    return true;
  arcsValid_ = false;
  const uint32_t n = network_.NodeCount();
  const size_t bytes = size_t(std::max<uint32_t>(network_.LinkCount(), 1)) * sizeof(SearchArc);
  if (!arcTable_ || arcTableBytes_ < bytes) {
    arcTable_.reset();
    arcTableBytes_ = 0;
    arcTable_ = AdoptTable<SearchArc>(TableAlloc(bytes));
    if (!arcTable_) {
      noMemoryBytes_ = static_cast<long>(bytes);
      return false;
    }
    arcTableBytes_ = bytes;
  }
  // In locals: the arcs written could otherwise be this search's own members for the compiler.
  SearchArc* const arcs = arcTable_.get();
  SearchNode* const nodes = searchNodes_;
  const NodeIndex* const inner = inner_;
  const NodeIndex* const outer = outer_;
  const uint16_t excluded = excluded_;
  uint32_t count = 0;
  for (uint32_t d = 0; d < n; ++d) {
    nodes[d].firstArc = count;
    const LinkSpan span = network_.LinkRange(outer[d]);
    for (LinkIndex l = span.first; l < span.end; ++l) {
      const LinkRecord link = links[l];
      const uint16_t attributes = link.attributes;
      if (!(attributes & LINK_BACKWARD)) continue;  // the road cannot be driven from its target into d
      if ((excluded >> (attributes & LINK_CLASS_MASK)) & 1) continue;
      arcs[count++] = SearchArc{inner[link.target], LinkCostOf(multiplier[attributes & LINK_CLASS_MASK],
                                                               (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT)};
    }
  }
  nodes[n].firstArc = count;
  arcCount_ = count;
  arcsVersion_ = network_.Version();
  arcsLayout_ = network_.Layout();
  arcsLinks_ = links;
  arcsExcluded_ = excluded_;
  std::memcpy(arcsMultipliers_, multiplier, sizeof(multiplier));
  arcsValid_ = true;
  return true;
}

// The reached distances from the labels and the laps of a tree being resumed (after a caller wrote
// labels of its own): settled nodes at their unwrapped distance, queued ones at theirs, which lies
// within 2048 above the node settled last.
void RouteSearch::RebuildReached() {
  const uint16_t frontierLabel = LabelDistance(labels_[frontier_]);
  for (uint32_t i = 0; i < labelCount_; ++i) {
    const SearchLabel label = labels_[i];
    switch (LabelState(label)) {
      case LABEL_SETTLED:
        searchNodes_[inner_[i]].reached = SettledDistance(static_cast<NodeIndex>(i));
        break;
      case LABEL_QUEUED:
        searchNodes_[inner_[i]].reached = frontierDistance_ + ((LabelDistance(label) - frontierLabel) & DISTANCE_MASK);
        break;
      default:
        searchNodes_[inner_[i]].reached = REACHED_NONE;
        break;
    }
  }
  reachedValid_ = true;
}

bool RouteSearch::QueueCreate() {
  if (queue_.buckets) return true;
  queue_.buckets = static_cast<QueueEntry**>(TableAllocZeroed(QUEUE_BUCKETS, sizeof(QueueEntry*)));
  if (!queue_.buckets) return false;
  std::memset(queue_.occupied, 0, sizeof(queue_.occupied));
  queue_.current = 0;
  queue_.queued = 0;
  return true;
}

void RouteSearch::QueueReset() {
  if (queue_.buckets) std::memset(queue_.buckets, 0, QUEUE_BUCKETS * sizeof(QueueEntry*));
  std::memset(queue_.occupied, 0, sizeof(queue_.occupied));
  queue_.current = 0;
  queue_.queued = 0;
  RebuildFreeList();
}

// Adds a block of entries to the empty free list; false when no block can be allocated.
[[gnu::noinline]] bool RouteSearch::GrowEntryPool() {
  QueueBlock* block = static_cast<QueueBlock*>(TableAlloc(sizeof(QueueBlock)));
  if (!block) return false;
  for (uint32_t i = 0; i + 1 < QUEUE_BLOCK_ENTRIES; ++i) block->entries[i].next = &block->entries[i + 1];
  block->entries[QUEUE_BLOCK_ENTRIES - 1].next = nullptr;
  block->next = queue_.blocks;
  queue_.blocks = block;
  ++queue_.blockCount;
  queue_.freeList = &block->entries[0];
  return true;
}

bool RouteSearch::QueueInsert(NodeIndex node, uint16_t distance) {
  if (!queue_.freeList && !GrowEntryPool()) return false;
  QueueEntry* e = queue_.freeList;
  queue_.freeList = e->next;
  e->node = node;
  e->firstArc = 0;  // the loop sets it; an entry queued from outside it has no arcs to fetch ahead
  PushEntry(queue_.buckets, queue_.occupied, e, distance);
  ++queue_.queued;
  return true;
}

void RouteSearch::QueueMove(NodeIndex node, uint16_t oldDistance, uint16_t newDistance) {
  MoveEntry(queue_.buckets, queue_.occupied, node, oldDistance, newDistance);
}

NodeIndex RouteSearch::QueueTake() {
  if (queue_.queued == 0) return NONODE;
  queue_.current = NextOccupied(queue_.occupied, queue_.current);
  QueueEntry* e = PopEntry(queue_.buckets, queue_.occupied, queue_.current);
  e->next = queue_.freeList;
  queue_.freeList = e;
  --queue_.queued;
  return e->node;
}

void RouteSearch::QueueRelease() {
  for (QueueBlock* b = queue_.blocks; b;) {
    QueueBlock* next = b->next;
    TableFree(b);
    b = next;
  }
  TableFree(queue_.buckets);
  queue_ = BucketQueue{};
}

SearchResult RouteSearch::Search(NodeIndex start, NodeIndex dest) {
  // The query a kept tree answers at once: its labels and tree belong to the network as it is now
  // (no part loaded or released, no cost changed since) and the start is settled, or the tree is
  // complete. The general path below gives the same answer with more checks.
  if (dest == origin_ && origin_ != NONODE && version_ == network_.Version() && LabelsValid() && start < labelCount_ &&
      (!network_.costDirty || ownCost_)) {
    if (LabelState(labels_[start]) == LABEL_SETTLED) return SearchResult::Found;
    if (frontier_ == NONODE) return SearchResult::Unreachable;
  }
  return Grow(start, dest);
}

SearchResult RouteSearch::Grow(NodeIndex start, NodeIndex dest) {
  if (!Ready()) return SearchResult::Unreachable;
  const uint16_t n = network_.NodeCount();
  if (start >= n || dest >= n) return SearchResult::Unreachable;
  if (!PrepareCost()) return SearchResult::NoMemory;
  SearchLabel* const labels = labels_.get();
  SearchNode* const nodes = searchNodes_;

  if (dest == Origin()) {
    if (frontier_ == NONODE || LabelState(labels[start]) == LABEL_SETTLED)
      return LabelState(labels[start]) == LABEL_SETTLED ? SearchResult::Found : SearchResult::Unreachable;
    if (!reachedValid_) RebuildReached();
  } else {
    QueueReset();
    keptLinksValid_ = false;
    origin_ = dest;
    labelOrigin_ = dest;
    version_ = network_.Version();
    // Every node unvisited; the distance bits stay as they are.
    for (uint32_t i = 0; i < n; ++i) {
      labels[i] = static_cast<SearchLabel>((labels[i] & ~LABEL_STATE_MASK) | LABEL_UNVISITED);
      nodes[i].reached = REACHED_NONE;
    }
    labels[dest] = MakeLabel(0, LABEL_SETTLED);
    laps_[dest] = 0;
    nodes[inner_[dest]].reached = 0;
    reachedValid_ = true;
    frontier_ = dest;
    frontierDistance_ = 0;
  }
  // The labels and the laps are written once the loop ends, from the distances: the nodes settled,
  // in the order they were, and the nodes still queued.
  NodeIndex* const order = settledOrder_;
  uint32_t settledCount = 0;
  uint32_t settledDistance = frontierDistance_;
  ++grown_;

  const SearchArc* const arcs = arcTable_.get();
  // The queue lives in locals for the loop and goes back to its record on every way out.
  QueueEntry** const buckets = queue_.buckets;
  uint64_t* const occupied = queue_.occupied;
  QueueEntry* freeList = queue_.freeList;
  uint32_t current = queue_.current;
  uint32_t queued = queue_.queued;
  // The look-ahead reads three arcs from a node's first one on, moved back to stay within the
  // arcs; a table of fewer arcs has no look-ahead.
  const bool lookAhead = arcCount_ >= 3;
  const uint32_t lastAhead = lookAhead ? arcCount_ - 3 : 0;

  // The node settled next is known before d's arcs are scanned: the top of the first non-empty
  // bucket from the current one on. A node that d's arcs push on a bucket no further on (a push
  // on that same bucket goes on top) takes its place. Tracking it so keeps the search of the
  // bucket array out of the chain from one settled node to the next. Pushes never reach the
  // current bucket (every cost is 1..2048, the buckets span 4096 distances), so an offset from it
  // of 0 is always the current bucket's own next entry.
  // The loop counts in the search's own node numbers.
  const NodeIndex last = inner_[start];
  NodeIndex d = inner_[frontier_];
  uint32_t dFirst = nodes[d].firstArc;  // d's first arc, from its queue entry
  while (d != last) {
    QueueEntry* taken = nullptr;
    uint32_t takenOffset = QUEUE_BUCKETS;  // of the bucket of `taken` from the current one
    if (queued != 0) {
      const uint32_t bucket = NextOccupied(occupied, current);
      taken = buckets[bucket];
      takenOffset = (bucket - current) & BUCKET_MASK;
      // It is most likely settled next: fetch its distance and its neighbours' while d's arcs are
      // scanned (three arcs, the common count; beyond its range they belong to other nodes).
      __builtin_prefetch(&nodes[taken->node]);
      if (lookAhead) {
        const SearchArc* const ahead = arcs + std::min(taken->firstArc, lastAhead);
        __builtin_prefetch(&nodes[ahead[0].from]);
        __builtin_prefetch(&nodes[ahead[1].from]);
        __builtin_prefetch(&nodes[ahead[2].from]);
      }
    }
    const uint32_t v = settledDistance;
    const SearchArc* const end = arcs + nodes[d + 1].firstArc;
    for (const SearchArc* a = arcs + dFirst; a < end; ++a) {
      const NodeIndex f = a->from;
      const uint32_t known = nodes[f].reached;
      // One test for every state of F: a settled F lies no further than v, an unvisited one at
      // REACHED_NONE, a queued one at its tentative distance.
      const uint32_t distance = v + a->cost;
      if (distance >= known) continue;
      nodes[f].reached = distance;
      const uint16_t label = static_cast<uint16_t>(distance & DISTANCE_MASK);
      const uint32_t offset = (label - current) & BUCKET_MASK;
      if (__builtin_expect(known != REACHED_NONE, 0)) {
        // F moves to a nearer bucket; if it was the next to be taken, it still is.
        QueueEntry* e = MoveEntry(buckets, occupied, f, static_cast<uint16_t>(known & DISTANCE_MASK), label);
        if (e && offset <= takenOffset) {
          taken = e;
          takenOffset = offset;
        }
        continue;
      }
      if (!freeList) {
        queue_.freeList = nullptr;
        if (!GrowEntryPool()) {
          // The entry pool cannot grow: end the search with nothing queued and no tree to resume.
          WriteLabels(order, settledCount);
          QueueReset();
          for (uint32_t i = 0; i < n; ++i)
            if (LabelState(labels[i]) == LABEL_QUEUED)
              labels[i] = static_cast<SearchLabel>((labels[i] & ~LABEL_STATE_MASK) | LABEL_UNVISITED);
          origin_ = NONODE;
          frontier_ = NONODE;
          noMemoryBytes_ = static_cast<long>(sizeof(QueueBlock));
          return SearchResult::NoMemory;
        }
        freeList = queue_.freeList;
      }
      QueueEntry* e = freeList;
      freeList = e->next;
      e->node = f;
      e->firstArc = nodes[f].firstArc;
      PushEntry(buckets, occupied, e, label);
      ++queued;
      if (offset <= takenOffset) {
        taken = e;
        takenOffset = offset;
      }
      // F's arcs are read when it is settled, a little later: start fetching them now.
      __builtin_prefetch(arcs + e->firstArc);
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
    dFirst = taken->firstArc;
    settledDistance = nodes[d].reached;
    order[settledCount++] = d;
  }
  frontierDistance_ = settledDistance;
  queue_.freeList = freeList;
  queue_.current = current;
  queue_.queued = queued;
  frontier_ = d == NONODE ? NONODE : outer_[d];
  WriteLabels(order, settledCount);
  return LabelState(labels[start]) == LABEL_SETTLED ? SearchResult::Found : SearchResult::Unreachable;
}

// Writes the labels and the laps of the nodes the loop settled and of every node queued, from their
// distances.
void RouteSearch::WriteLabels(const NodeIndex* settled, uint32_t count) {
  SearchLabel* const labels = labels_.get();
  const SearchNode* const nodes = searchNodes_;
  for (uint32_t i = 0; i < count; ++i) {
    const NodeIndex node = outer_[settled[i]];
    const uint32_t distance = nodes[settled[i]].reached;
    laps_[node] = static_cast<uint16_t>(distance / LABEL_DISTANCE_MODULUS);
    labels[node] = MakeLabel(static_cast<uint16_t>(distance & DISTANCE_MASK), LABEL_SETTLED);
  }
  for (uint32_t word = 0; word < QUEUE_OCCUPANCY_WORDS; ++word)
    for (uint64_t bits = queue_.occupied[word]; bits; bits &= bits - 1) {
      const uint32_t bucket = (word << 6) | static_cast<uint32_t>(__builtin_ctzll(bits));
      for (const QueueEntry* e = queue_.buckets[bucket]; e; e = e->next)
        labels[outer_[e->node]] =
            MakeLabel(static_cast<uint16_t>(nodes[e->node].reached & DISTANCE_MASK), LABEL_QUEUED);
    }
}

bool RouteSearch::CanReadOff() const { return LabelsValid() && network_.HasParts(NET_LINKS | NET_ROUTING); }

LinkIndex RouteSearch::PredecessorLink(NodeIndex n) const {
  if (!CanReadOff() || n >= network_.NodeCount()) return NOROAD;
  return PredecessorOf(n);
}

LinkIndex RouteSearch::PredecessorOf(NodeIndex n) const {
  if (n == labelOrigin_) return NOROAD;
  const SearchLabel* const labels = labels_.get();
  if (LabelState(labels[n]) != LABEL_SETTLED) return NOROAD;
  const uint32_t distance = SettledDistance(n);
  const LinkSpan span = network_.LinkRange(n);
  const LinkRecord* const links = SearchedLinks();
  for (LinkIndex l = span.first; l < span.end; ++l) {
    const uint16_t attributes = links[l].attributes;
    if (!(attributes & LINK_FORWARD)) continue;  // the road cannot be driven from n to the target
    if (excluded_ != 0 && Excluded(attributes)) continue;
    const NodeIndex w = links[l].target;
    const uint16_t cost =
        LinkCostOf(Multiplier(attributes & LINK_CLASS_MASK), (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT);
    if (LabelState(labels[w]) == LABEL_SETTLED && SettledDistance(w) + cost == distance) return l;
  }
  return NOROAD;
}

NodeIndex RouteSearch::PredecessorNode(NodeIndex n) const {
  LinkIndex l = PredecessorLink(n);
  return l == NOROAD ? NONODE : network_.LinkTarget(l);
}

uint32_t RouteSearch::CountRouteNodes(NodeIndex n) const {
  uint32_t count = 1;
  if (!CanReadOff() || n >= network_.NodeCount()) return count;
  // A route visits each node at most once, so a walk longer than the node count is no route.
  for (uint32_t steps = 0; steps < network_.NodeCount(); ++steps) {
    const LinkIndex l = PredecessorOf(n);
    if (l == NOROAD) break;
    n = network_.LinkTarget(l);
    ++count;
  }
  return count;
}

RouteOutcome RouteSearch::ComputeRoute(NodeIndex start, NodeIndex dest) {
  if (start == NONODE || dest == NONODE || start == dest) return {};
  const uint16_t n = network_.NodeCount();
  if (!network_.HasParts(NET_LINKS | NET_ROUTING) || start >= n || dest >= n) return {};
  if (!Ready()) {
    // Only the labels (or the queue's fixed part) can be missing here.
    const long labelBytes = static_cast<long>(sizeof(SearchLabel) * (n ? n : 1));
    return {RouteStatus::NoMemory, nullptr, queue_.buckets ? labelBytes : long(QUEUE_BUCKETS * sizeof(QueueEntry*))};
  }
  const uint32_t grownBefore = grown_;
  const SearchResult found = Search(start, dest);
  if (found == SearchResult::NoMemory) return {RouteStatus::NoMemory, nullptr, noMemoryBytes_};
  if (found != SearchResult::Found) return {RouteStatus::Unreachable, nullptr, 0};
  // A tree that answered without growing serves query after query: its read-off links are kept.
  const bool kept = grown_ == grownBefore;
  if (kept) KeepLinks();
  auto step = [&](NodeIndex node) {
    if (kept) {
      const KeptLink* k = KeptEntry(node);
      return k ? *k : KeptLink{NOROAD, NONODE, 0};
    }
    const LinkIndex l = PredecessorOf(node);
    return KeptLink{l, l == NOROAD ? NONODE : network_.LinkTarget(l), 0};
  };
  // The nodes to the origin (as CountRouteNodes counts them) give the size of the route.
  uint32_t count = 1;
  if (kept) {
    count = KeptRouteNodes(start);
  } else {
    for (NodeIndex node = start; count <= n; ++count) {
      const KeptLink s = step(node);
      if (s.link == NOROAD) break;
      node = s.target;
    }
  }
  RouteLinks route = static_cast<RouteLinks>(TableAlloc((size_t(count) + 1) * sizeof(LinkIndex)));
  if (!route) return {RouteStatus::NoMemory, nullptr, static_cast<long>(4 * (count + 1))};
  NodeIndex node = start;
  uint32_t used = 0;
  while (used + 1 < count) {
    const KeptLink s = step(node);
    if (s.link == NOROAD) break;
    route[used++] = s.link;
    node = s.target;
  }
  route[used] = NOROAD;
  if (node != dest) {
    // The labels led nowhere near the destination: no route rather than a wrong one.
    TableFree(route);
    return {RouteStatus::Unreachable, nullptr, 0};
  }
  return {RouteStatus::Found, route, 0};
}

// Makes the kept read-off links valid for the labels and the link table as they are now. A change
// of the classes, the route type or the network discards the tree, and the next search grows a new
// one, which marks the links invalid.
void RouteSearch::KeepLinks() {
  if (keptLinksValid_) return;
  std::fill(keptLinks_, keptLinks_ + labelCount_, KeptLink{KEPT_LINK_UNKNOWN, NONODE, KEPT_HOPS_UNKNOWN});
  keptLinksValid_ = true;
}

// A settled node's read-off link never changes while its labels stay (every node settled after it
// lies no nearer the origin), so it is found once.
RouteSearch::KeptLink* RouteSearch::KeptEntry(NodeIndex n) {
  KeptLink& kept = keptLinks_[n];
  if (kept.link == KEPT_LINK_UNKNOWN) {
    if (n != labelOrigin_ && LabelState(labels_[n]) != LABEL_SETTLED) return nullptr;
    const LinkIndex l = PredecessorOf(n);
    kept = {l, l == NOROAD ? NONODE : network_.LinkTarget(l), KEPT_HOPS_UNKNOWN};
  }
  return &kept;
}

// Walks to the first node whose count is known (or that has no read-off link), then writes the
// counts of the nodes it passed, so that the next route through them is counted at once.
uint32_t RouteSearch::KeptRouteNodes(NodeIndex start) {
  const uint32_t n = labelCount_;
  NodeIndex node = start;
  uint32_t steps = 0, hops = 0;
  for (;; ++steps) {
    KeptLink* k = KeptEntry(node);
    if (!k) break;
    if (k->hops != KEPT_HOPS_UNKNOWN) {
      hops = k->hops;
      break;
    }
    if (k->link == NOROAD) {
      k->hops = 0;
      break;
    }
    if (steps == n) return n + 1;  // no route is that long (CountRouteNodes stops there too)
    node = k->target;
  }
  const uint32_t total = steps + hops;
  if (total > n) return n + 1;
  node = start;
  for (uint32_t i = 0; i < steps; ++i) {
    KeptLink& k = keptLinks_[node];
    k.hops = static_cast<uint16_t>(total - i);
    node = k.target;
  }
  return total + 1;
}

void FreeRoute(RouteLinks route) { TableFree(route); }

void RouteSearch::RouteTotals(NodeIndex start, uint32_t* minutes, uint16_t* distance) const {
  uint32_t accumulator = 0;
  uint16_t sum = 0;
  NodeIndex node = start;
  for (uint32_t steps = 0; steps < network_.NodeCount(); ++steps) {
    LinkIndex l = PredecessorLink(node);
    if (l == NOROAD) break;
    uint16_t length = network_.LinkLength(l);
    accumulator += uint32_t(length) * 65535u / network_.classes[network_.LinkClass(l)].speed;
    sum = static_cast<uint16_t>(sum + length);
    node = network_.LinkTarget(l);
  }
  if (minutes) *minutes = accumulator * 6u / 65535u;
  if (distance) *distance = sum;
}

}  // namespace tarvik
