// The route search: a label-setting search over integer link costs with a circular bucket queue,
// run backwards from the destination, with the route read off afterwards from the start along
// links whose cost matches the difference of the labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "network/road_network.h"

namespace tarvik {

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
  NodeIndex node;     // during a search, the search's own number of the node (see inner_)
  uint32_t firstArc;  // the node's first arc in the search's arc table, for the loop's look-ahead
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
  uint32_t current = 0;          // bucket being emptied
  QueueBlock* blocks = nullptr;  // newest first; kept until the search goes
  QueueEntry* freeList = nullptr;
  uint32_t blockCount = 0;
  uint32_t queued = 0;  // entries in the buckets
};

// The outcome of a search.
enum class SearchResult {
  Found,        // the start is settled: a route can be read off
  Unreachable,  // the queue ran empty first (or a node is out of range, or the network lacks parts)
  NoMemory,     // the entry pool could not grow; the tree was discarded
};

// The outcome of ComputeRoute. Reporting it is the caller's business (with the destination's name).
enum class RouteStatus {
  Found,        // `links` holds the route
  NoQuery,      // NONODE, start == dest, a node out of range, or no links or routing part:
                // nothing to search, nothing to report
  Unreachable,  // no route to the destination
  NoMemory,     // `bytesWanted` could not be had
};

// A route: links from the start to the destination, ended by NOROAD, from TableAlloc; the owner
// frees it with FreeRoute.
using RouteLinks = LinkIndex*;
void FreeRoute(RouteLinks route);

// The links of a NOROAD-ended route, without the end mark (null: none).
inline std::span<const LinkIndex> RouteSpan(const LinkIndex* route) {
  size_t count = 0;
  if (route)
    while (route[count] != NOROAD) ++count;
  return {route, count};
}

struct RouteOutcome {
  RouteStatus status = RouteStatus::NoQuery;
  RouteLinks links = nullptr;  // Found only; the caller owns it
  long bytesWanted = 0;        // NoMemory only: the size of the allocation that failed
};

// A search over one network: its labels, its bucket queue and the tree they hold. The tree stays
// between calls, so a second query to the same destination resumes it (or answers at once); it is
// dropped when the network's Version() changes (a part reloaded, the multipliers recomputed, a link
// length set). Any number of searches can work over one network; each owns its state. The network
// must outlive the search. A search made over a writable network has the cost model compute the
// network's multipliers (cost_model.h) before it searches, and changes nothing else in it; one made
// over a const network never writes to it, so any number of threads may each run a search of their
// own over one shared network (whose multipliers its loader has computed).
class RouteSearch {
 public:
  explicit RouteSearch(RoadNetwork& network);
  explicit RouteSearch(const RoadNetwork& network);
  RouteSearch(const RouteSearch&) = delete;
  RouteSearch& operator=(const RouteSearch&) = delete;
  ~RouteSearch();

  const RoadNetwork& Network() const { return network_; }

  // Prices links by a route type of this search's own instead of the network's: the multipliers
  // are those the network would compute for that type (ComputeMultipliersFor), kept by the search.
  // A change discards the kept tree. ClearRouteType returns to the network's own multipliers.
  void SetRouteType(RouteType type);
  void ClearRouteType();

  // Searches and reads off over this link table instead of the network's (the same links with
  // other lengths: the alternatives' penalised lengths), until it is set back to null. The table
  // has the network's LinkCount() records and must outlive its use. The caller discards the tree
  // grown over it (DiscardTree) before the search is used without it.
  void UseLinkTable(const LinkRecord* links) {
    linkTable_ = links;
    keptLinksValid_ = false;
    arcsValid_ = false;  // the table's lengths may have changed even where the pointer did not
  }

  // Grows (or resumes) the tree from dest until start is settled. Needs the links and routing
  // parts; Unreachable without them or for a node out of range.
  SearchResult Search(NodeIndex start, NodeIndex dest);

  // Searches and reads off the route from start to dest (see RouteOutcome).
  RouteOutcome ComputeRoute(NodeIndex start, NodeIndex dest);

  // The link of n that leads one step toward the origin in the labels (lowest number first), or
  // NOROAD; its target, or NONODE.
  LinkIndex PredecessorLink(NodeIndex n) const;
  NodeIndex PredecessorNode(NodeIndex n) const;
  // Nodes from n to the origin, both included; the walk takes at most N steps.
  uint32_t CountRouteNodes(NodeIndex n) const;

  // Driving minutes and distance (0.1 km) of the kept route from start; either output may be null.
  void RouteTotals(NodeIndex start, uint32_t* minutes, uint16_t* distance) const;

  // The cost distance of a settled node from the origin, unwrapped (the labels hold it modulo
  // 16384). Only meaningful for a node whose label is settled.
  uint32_t SettledDistance(NodeIndex n) const {
    return uint32_t(laps_[n]) * LABEL_DISTANCE_MODULUS + LabelDistance(labels_[n]);
  }

  // Bars the kept tree from being resumed; the labels stay readable for a read-off.
  void DiscardTree() { origin_ = NONODE; }

  // Road classes this search leaves out, as if their links did not exist (bit c set: class c; 0,
  // the default, leaves none out): the search and the read-off both skip them, so no route uses
  // one, and a destination reachable only over them is unreachable. A change discards the kept
  // tree. The search's own arc table (see arcTable_) leaves their links out, so the option costs the
  // loop nothing.
  void SetExcludedClasses(uint16_t mask) {
    if (mask != excluded_) DiscardTree();
    excluded_ = mask;
  }
  uint16_t ExcludedClasses() const { return excluded_; }

  // The origin of the kept tree (NONODE: none to resume), the node settled last (NONODE once the
  // queue ran empty), and the node from which the labels were grown. Unlike Origin() the label
  // origin stays when the tree is merely barred from being resumed, so a read-off from those labels
  // still knows where to end.
  NodeIndex Origin() const { return version_ == network_.Version() ? origin_ : NONODE; }
  NodeIndex Frontier() const { return frontier_; }
  NodeIndex LabelOrigin() const { return labelOrigin_; }
  // Makes the labels, the queue's fixed part and the arc table for the network and the pricing as
  // they are now (every search does this first); false without the links and routing parts or
  // without memory.
  bool Prepare();

  // The labels ([LabelCount()]; empty before the first search) and the queue, for tests; the
  // mutable forms let a test lay out labels of its own for the read-off.
  const SearchLabel* Labels() const { return labels_.get(); }
  SearchLabel* MutableLabels() {
    keptLinksValid_ = false;
    reachedValid_ = false;
    return labels_.get();
  }
  void SetLabelOrigin(NodeIndex origin) {
    labelOrigin_ = origin;
    keptLinksValid_ = false;
  }
  uint32_t LabelCount() const { return labelCount_; }
  const BucketQueue& Queue() const { return queue_; }

  // Queue operations (exposed for the tests). QueueCreate makes the fixed part (false when it
  // cannot be had); QueueInsert is false when no entry block can be allocated (the node is then
  // not queued).
  bool QueueCreate();
  void QueueReset();
  bool QueueInsert(NodeIndex node, uint16_t distance);
  void QueueMove(NodeIndex node, uint16_t oldDistance, uint16_t newDistance);
  NodeIndex QueueTake();
  void QueueRelease();  // frees the fixed part and every entry block

 private:
  bool Ready();
  bool LabelsValid() const;
  // Computes the multipliers the search prices by (the network's, when it may, or its own) and
  // makes the arc table for them; false without memory for the table.
  bool PrepareCost();
  bool MakeArcs();
  void RebuildReached();
  void NumberNodes();
  void WriteLabels(const NodeIndex* settled, uint32_t count);
  SearchResult Grow(NodeIndex start, NodeIndex dest);
  bool Excluded(uint16_t attributes) const { return (excluded_ >> (attributes & LINK_CLASS_MASK)) & 1; }
  // Whether the labels can be read off (made for the network as loaded now); PredecessorOf then
  // gives PredecessorLink of a node in range without checking again.
  bool CanReadOff() const;
  LinkIndex PredecessorOf(NodeIndex n) const;
  // A settled node's kept read-off link (KEPT_LINK_UNKNOWN until found), the link's target and the
  // links from the node to the origin (KEPT_HOPS_UNKNOWN until a walk has counted them).
  struct KeptLink {
    LinkIndex link;
    NodeIndex target;
    uint16_t hops;
  };
  // With the kept links made valid (KeepLinks): the entry of n with its link found, or null for a
  // node that is neither settled nor the origin; and CountRouteNodes(n), counting over them.
  KeptLink* KeptEntry(NodeIndex n);
  uint32_t KeptRouteNodes(NodeIndex n);
  void KeepLinks();
  bool GrowEntryPool();
  void RebuildFreeList();
  SearchResult Discard(SearchResult result);

  // The multiplier of a class as this search prices it; the link records it searches over.
  uint16_t Multiplier(uint16_t roadClass) const {
    return ownCost_ ? ownMultipliers_[roadClass] : network_.classes[roadClass].multiplier;
  }
  const LinkRecord* SearchedLinks() const { return linkTable_ ? linkTable_ : network_.links.get(); }
  void RefreshOwnCost();

  const RoadNetwork& network_;
  RoadNetwork* writable_ = nullptr;  // the same network when the search may compute its multipliers
  const LinkRecord* linkTable_ = nullptr;
  bool ownCost_ = false;  // priced by routeType_ with ownMultipliers_
  RouteType routeType_ = RouteType::ByTime;
  uint16_t ownMultipliers_[ROAD_CLASS_COUNT] = {};
  uint32_t ownCostVersion_ = 0;  // the network's Version() when ownMultipliers_ were computed
  bool ownCostValid_ = false;
  // [N] labels, then [N] laps, [N] kept links, [N + 1] search nodes and [N] settled nodes, in one allocation
  Table<SearchLabel> labels_;
  // How often the distance of each settled node wrapped past 16384: its true distance is
  // laps x 16384 + the label's distance. The read-off compares true distances, since over a one-way
  // road (no partner link to settle the question) a node whose distance is 16384 higher matches the
  // 14-bit test as well. Valid for settled nodes.
  uint16_t* laps_ = nullptr;
  // The read-off link of each settled node of a kept tree, found the first time a route passes it
  // (KEPT_LINK_UNKNOWN before): a tree that answers query after query reads each route off in one
  // step a link. Made only once a kept tree is read off a second time, so a fresh query's working set
  // stays the labels; valid while keptLinksValid_ (cleared by a new tree and by every change of the
  // labels or the link table from outside). In the labels' allocation, after the laps: only a kept tree's read-off
  // touches it.
  KeptLink* keptLinks_ = nullptr;
  bool keptLinksValid_ = false;
  // The unwrapped distance of each node as the loop compares it: a settled node's distance, a
  // queued node's tentative one, REACHED_NONE for an unvisited node; so that one comparison decides
  // whether a link improves its node in every state. Kept beside the labels (which stay what
  // callers read) while reachedValid_; rebuilt from the labels and the laps otherwise.
  // With it each node's first arc (see arcTable_), so one line holds what the loop reads of a node.
  struct SearchNode {
    uint32_t reached;
    uint32_t firstArc;
  };
  SearchNode* searchNodes_ = nullptr;  // [N + 1]; the last one's firstArc ends the arcs
  NodeIndex* settledOrder_ = nullptr;  // [N]: the nodes one call of the loop settled, in order
  // [N] each: the search's own number of a node, and the node of an own number (NumberNodes). The
  // search nodes, the arcs, the queue entries and the settled order count in own numbers.
  NodeIndex* inner_ = nullptr;
  NodeIndex* outer_ = nullptr;
  bool reachedValid_ = false;
  // The search's own copy of the links it follows, made for one pricing: for each node d, the
  // links along which d is reached (drivable from their target F into d, their class not left out),
  // in the network's link order, each as F and its cost, from the node's firstArc on. The loop then
  // reads one array and prices nothing. Made anew when the network's version or layout, the link
  // table, the multipliers or the classes left out change.
  struct SearchArc {
    NodeIndex from;
    uint16_t cost;
  };
  Table<SearchArc> arcTable_;
  uint32_t arcCount_ = 0;
  size_t arcTableBytes_ = 0;
  bool arcsValid_ = false;
  uint32_t arcsVersion_ = 0;
  uint32_t arcsLayout_ = 0;
  const LinkRecord* arcsLinks_ = nullptr;
  uint16_t arcsExcluded_ = 0;
  uint16_t arcsMultipliers_[ROAD_CLASS_COUNT] = {};
  long noMemoryBytes_ = 0;  // the size of the allocation that failed last
  uint32_t grown_ = 0;      // counts the calls of Grow that searched (grew a tree or resumed one)
  uint32_t labelCount_ = 0;
  uint32_t frontierDistance_ = 0;  // true (unwrapped) distance of the node settled last
  BucketQueue queue_;
  NodeIndex origin_ = NONODE;
  NodeIndex frontier_ = NONODE;
  NodeIndex labelOrigin_ = NONODE;
  uint16_t excluded_ = 0;  // road classes left out (SetExcludedClasses)
  uint32_t version_ = 0;   // the network's Version() when the tree was grown
  uint32_t layout_ = 0;    // the network's Layout() when the labels were made
};

}  // namespace tarvik
