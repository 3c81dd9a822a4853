// Alternative routes between the start and destination of the route just computed. Every link of
// the routes found so far is made a fixed percentage longer, the search runs again with those
// lengths, and the new route is read off, measured with the true lengths and compared with the
// earlier routes by how much of it they share. No link is ever excluded.
//
// Calling order: the first Next comes right after ComputeRoute of the main route on the same search
// for the same start and destination (RouteTotals in between is fine: it does not search); every
// further call comes right after the previous Next with the same penalty. The previous route is
// read off again from the labels its search left behind, so no other query may run on that search
// in between (a second RouteSearch over the same network may). Clear ends the series.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "network/road_network.h"
#include "network/route_search.h"

namespace tarvik {

// One link of a route already shown, with its true length when it was listed, and its partner
// (the same road driven the other way, which the backward search reads) with the partner's.
struct UsedLink {
  LinkIndex link;
  uint16_t length;  // 0.1 km
  LinkIndex partner = NOROAD;
  uint16_t partnerLength = 0;
};

// The penalised length of a link of true length `length` under a penalty of `percent` percent:
// the whole part of (length + 0.5) x (100 + percent) x 0.01, computed in double precision. The
// length field holds 10 bits, so the result is at most 1023: a longer value would wrap and make
// the penalised link shorter than it really is.
uint16_t PenalisedLength(uint16_t length, uint16_t percent);

// The series of alternatives over one route search (and its network). It owns the used-link list
// and the route array of the last read-off. It never changes the network: the penalised lengths are
// in a link table of its own that its search runs over while it runs. Each thread has its own
// series and search; any number of them may work over one shared network.
class AlternativeRoutes {
 public:
  explicit AlternativeRoutes(RouteSearch& search) : search_(search) {}
  AlternativeRoutes(const AlternativeRoutes&) = delete;
  AlternativeRoutes& operator=(const AlternativeRoutes&) = delete;
  ~AlternativeRoutes() { Clear(); }

  // Finds the next route from start to dest with every listed link penalised by `percent`. The
  // four outputs (any may be null) get the new route's minutes and distance (0.1 km), and the
  // minutes and distance of its links that lie on earlier routes (0 when memory failed). Returns
  // the route as a NOROAD-ended link array that belongs to this object (valid until the next call
  // or Clear; copy it), or null when memory failed or the new route brings no new link (the list
  // is then emptied). The search runs over the true lengths again when this returns.
  LinkIndex* Next(NodeIndex start, NodeIndex dest, uint16_t percent, uint16_t* minutes, uint16_t* distance,
                  uint16_t* sharedMinutes, uint16_t* sharedDistance);

  // Empties the used-link list and frees the route array: the series ends.
  void Clear();

  // The used-link list as it stands (for the result screen's tests and for diagnostics).
  std::span<const UsedLink> UsedLinks() const { return {usedLinks_, usedCount_}; }

  RouteSearch& Search() const { return search_; }

 private:
  bool ApplyPenalty(uint16_t percent);
  void RestoreLengths();
  bool IsListed(LinkIndex link) const;
  bool ReadOffRoute(NodeIndex start);

  RouteSearch& search_;
  UsedLink* usedLinks_ = nullptr;  // the links of every route shown so far, each once
  uint16_t usedCount_ = 0;
  LinkIndex* routeArray_ = nullptr;    // the route read off last; replaced on every read-off
  std::vector<LinkRecord> penalised_;  // the links with the listed roads penalised, while it searches
};

}  // namespace tarvik
