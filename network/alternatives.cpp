#include "network/alternatives.h"

#include <cstddef>
#include <vector>

#include "network/route_search.h"
#include "platform/table_alloc.h"

namespace tarvik {

namespace {
constexpr uint16_t MAX_LINK_LENGTH = 1023;
}  // namespace

// The search runs over a copy of the network's link table in which each listed road, both its
// links, has its penalised length; the network itself is never changed, so other searches over it
// (other threads' among them) are not disturbed.
bool AlternativeRoutes::ApplyPenalty(uint16_t percent) {
  const RoadNetwork& net = search_.Network();
  if (!net.links) return false;
  penalised_.assign(net.links.get(), net.links.get() + net.LinkCount());
  auto setLength = [&](LinkIndex l, uint16_t length) {
    if (l >= penalised_.size()) return;
    LinkRecord& link = penalised_[l];
    link.attributes = static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) |
                                            ((length & LINK_MAX_LENGTH) << LINK_LENGTH_SHIFT));
  };
  for (uint16_t i = 0; i < usedCount_; ++i) {
    const uint16_t length = PenalisedLength(usedLinks_[i].length, percent);
    setLength(usedLinks_[i].link, length);
    if (usedLinks_[i].partner != NOROAD) setLength(usedLinks_[i].partner, length);
  }
  search_.UseLinkTable(penalised_.data());
  return true;
}

void AlternativeRoutes::RestoreLengths() { search_.UseLinkTable(nullptr); }

bool AlternativeRoutes::IsListed(LinkIndex link) const {
  for (uint16_t i = 0; i < usedCount_; ++i) {
    if (usedLinks_[i].link == link) return true;
  }
  return false;
}

// Reads the route from start off the current labels into a fresh module route array: the nodes
// counted to the origin give the number of links, and the walk never takes more steps than that,
// so a damaged tree cannot make it run on. Returns false when the array cannot be had.
bool AlternativeRoutes::ReadOffRoute(NodeIndex start) {
  TableFree(routeArray_);
  routeArray_ = nullptr;
  size_t nodes = search_.CountRouteNodes(start);
  if (nodes == 0) nodes = 1;
  auto* route = static_cast<LinkIndex*>(TableAlloc(sizeof(LinkIndex) * (nodes + 1)));
  if (route == nullptr) return false;
  size_t n = 0;
  NodeIndex cur = start;
  while (n + 1 < nodes) {
    LinkIndex link = search_.PredecessorLink(cur);
    if (link == NOROAD) break;
    route[n++] = link;
    cur = search_.Network().LinkTarget(link);
  }
  route[n] = NOROAD;
  // Labels that do not lead back to their origin (partner links that disagree in a damaged network
  // file cost one thing in the search and another in the read-off) give no route: a route that
  // stops short of the destination would break every reader of it.
  if (cur != search_.LabelOrigin()) {
    TableFree(route);
    return false;
  }
  routeArray_ = route;
  return true;
}

namespace {
// Whole minutes of a time sum, kept to 16 bits as the outputs are; the conversion goes through a
// wide integer so that no float value is ever converted out of its target's range.
uint16_t TruncateMinutes(float minutes) {
  if (!(minutes > 0.0f)) return 0;
  if (minutes >= 1e12f) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<int64_t>(minutes) & 0xFFFF);
}

}  // namespace

uint16_t PenalisedLength(uint16_t length, uint16_t percent) {
  double q = 100.0 + percent;
  double value = (length + 0.5) * q * 0.01;
  if (value >= MAX_LINK_LENGTH) return MAX_LINK_LENGTH;
  return static_cast<uint16_t>(value);
}

LinkIndex* AlternativeRoutes::Next(NodeIndex start, NodeIndex dest, uint16_t percent, uint16_t* minutes,
                                   uint16_t* distance, uint16_t* sharedMinutes, uint16_t* sharedDistance) {
  const RoadNetwork& net = search_.Network();
  uint16_t dummy[4];
  if (minutes == nullptr) minutes = &dummy[0];
  if (distance == nullptr) distance = &dummy[1];
  if (sharedMinutes == nullptr) sharedMinutes = &dummy[2];
  if (sharedDistance == nullptr) sharedDistance = &dummy[3];
  *minutes = *distance = *sharedMinutes = *sharedDistance = 0;
  float time = 0.0f;
  float sharedTime = 0.0f;

  // The previous route, read off the labels under the lengths its search used.
  bool readOff = ApplyPenalty(percent) && ReadOffRoute(start);
  RestoreLengths();
  if (!readOff) return nullptr;

  // List its links that are not listed yet, with their true lengths.
  size_t fresh = 0;
  for (LinkIndex link : RouteSpan(routeArray_)) {
    if (!IsListed(link)) ++fresh;
  }
  if (fresh > 0) {
    if (usedCount_ + fresh > 0xFFFF) return nullptr;
    auto* grown = static_cast<UsedLink*>(TableRealloc(usedLinks_, sizeof(UsedLink) * (usedCount_ + fresh)));
    if (grown == nullptr) return nullptr;
    usedLinks_ = grown;
    uint16_t before = usedCount_;
    for (LinkIndex link : RouteSpan(routeArray_)) {
      bool listed = false;
      for (uint16_t j = 0; j < before && !listed; ++j) listed = usedLinks_[j].link == link;
      // A route never uses a link twice, but guard the count all the same.
      for (uint16_t j = before; j < usedCount_ && !listed; ++j) listed = usedLinks_[j].link == link;
      if (!listed) {
        const LinkIndex partner = net.ReverseLink(link);
        usedLinks_[usedCount_++] =
            UsedLink{link, net.LinkLength(link), partner, partner == NOROAD ? uint16_t(0) : net.LinkLength(partner)};
      }
    }
  }

  // Search again with every listed link penalised once, from its true length. The penalised tree
  // must not be resumed by a later normal query.
  // The destination is reachable by construction; a search that still fails (its queue could not
  // grow) leaves no tree to read a route from.
  search_.DiscardTree();
  const bool penalised = ApplyPenalty(percent);
  const SearchResult found = penalised ? search_.Search(start, dest) : SearchResult::Unreachable;
  search_.DiscardTree();
  readOff = found == SearchResult::Found && ReadOffRoute(start);
  RestoreLengths();
  if (!readOff) return nullptr;

  // Measure the new route with the true lengths.
  uint16_t newLinks = 0;
  for (LinkIndex link : RouteSpan(routeArray_)) {
    uint16_t len = net.LinkLength(link);
    uint16_t speed = net.ClassSpeed(net.LinkClass(link));
    // A class without a speed adds distance but no time (a division by zero otherwise).
    double legTime = speed == 0 ? 0.0 : static_cast<double>(len) / speed * 6.0;
    *distance = static_cast<uint16_t>(*distance + len);
    time = static_cast<float>(time + legTime);
    if (IsListed(link)) {
      *sharedDistance = static_cast<uint16_t>(*sharedDistance + len);
      sharedTime = static_cast<float>(sharedTime + legTime);
    } else {
      ++newLinks;
    }
  }
  *minutes = TruncateMinutes(time);
  *sharedMinutes = TruncateMinutes(sharedTime);

  if (newLinks == 0) {
    Clear();
    return nullptr;
  }
  return routeArray_;
}

void AlternativeRoutes::Clear() {
  TableFree(usedLinks_);
  usedLinks_ = nullptr;
  usedCount_ = 0;
  TableFree(routeArray_);
  routeArray_ = nullptr;
  penalised_ = {};
}

}  // namespace tarvik
