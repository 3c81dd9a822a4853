#include "network/alternatives.h"

#include <cstddef>

#include "network/route_search.h"
#include "platform/table_alloc.h"

namespace {

// The links of every route shown so far, each once, with their true lengths.
UsedLink* usedLinks = nullptr;
uint16_t usedCount = 0;

// The route read off last; replaced on every read-off.
LinkIndex* routeArray = nullptr;

constexpr uint16_t MAX_LINK_LENGTH = 1023;

// Each listed road, both its links, gets its penalised length; the restore puts back exactly what
// each of those links held, so nothing else is touched and nothing stays changed.
void ApplyPenalty(uint16_t percent) {
  for (uint16_t i = 0; i < usedCount; ++i) {
    const uint16_t length = PenalisedLength(usedLinks[i].length, percent);
    SetSingleLinkLength(usedLinks[i].link, length);
    if (usedLinks[i].partner != NOROAD) SetSingleLinkLength(usedLinks[i].partner, length);
  }
}

void RestoreLengths() {
  for (uint16_t i = usedCount; i-- > 0;) {
    if (usedLinks[i].partner != NOROAD) SetSingleLinkLength(usedLinks[i].partner, usedLinks[i].partnerLength);
    SetSingleLinkLength(usedLinks[i].link, usedLinks[i].length);
  }
}

bool IsListed(LinkIndex link) {
  for (uint16_t i = 0; i < usedCount; ++i) {
    if (usedLinks[i].link == link) return true;
  }
  return false;
}

// Reads the route from start off the current labels into a fresh module route array: the nodes
// counted to the origin give the number of links, and the walk never takes more steps than that,
// so a damaged tree cannot make it run on. Returns false when the array cannot be had.
bool ReadOffRoute(NodeIndex start) {
  TableFree(routeArray);
  routeArray = nullptr;
  size_t nodes = CountRouteNodes(start);
  if (nodes == 0) nodes = 1;
  auto* route = static_cast<LinkIndex*>(TableAlloc(sizeof(LinkIndex) * (nodes + 1)));
  if (route == nullptr) return false;
  size_t n = 0;
  NodeIndex cur = start;
  while (n + 1 < nodes) {
    LinkIndex link = PredecessorLink(cur);
    if (link == NOROAD) break;
    route[n++] = link;
    cur = LinkTarget(link);
  }
  route[n] = NOROAD;
  // Labels that do not lead back to their origin (partner links that disagree in a damaged network
  // file cost one thing in the search and another in the read-off) give no route: a route that
  // stops short of the destination would break every reader of it.
  if (cur != labelOrigin) {
    TableFree(route);
    return false;
  }
  routeArray = route;
  return true;
}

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

LinkIndex* ComputeAlternative(NodeIndex start, NodeIndex dest, uint16_t percent, uint16_t* minutes,
                              uint16_t* distance, uint16_t* sharedMinutes,
                              uint16_t* sharedDistance) {
  uint16_t dummy[4];
  if (minutes == nullptr) minutes = &dummy[0];
  if (distance == nullptr) distance = &dummy[1];
  if (sharedMinutes == nullptr) sharedMinutes = &dummy[2];
  if (sharedDistance == nullptr) sharedDistance = &dummy[3];
  *minutes = *distance = *sharedMinutes = *sharedDistance = 0;
  float time = 0.0f;
  float sharedTime = 0.0f;

  // The previous route, read off the labels under the lengths its search used.
  ApplyPenalty(percent);
  bool readOff = ReadOffRoute(start);
  RestoreLengths();
  if (!readOff) return nullptr;

  // List its links that are not listed yet, with their true lengths.
  size_t fresh = 0;
  for (size_t i = 0; routeArray[i] != NOROAD; ++i) {
    if (!IsListed(routeArray[i])) ++fresh;
  }
  if (fresh > 0) {
    if (usedCount + fresh > 0xFFFF) return nullptr;
    auto* grown = static_cast<UsedLink*>(
        TableRealloc(usedLinks, sizeof(UsedLink) * (usedCount + fresh)));
    if (grown == nullptr) return nullptr;
    usedLinks = grown;
    uint16_t before = usedCount;
    for (size_t i = 0; routeArray[i] != NOROAD; ++i) {
      LinkIndex link = routeArray[i];
      bool listed = false;
      for (uint16_t j = 0; j < before && !listed; ++j) listed = usedLinks[j].link == link;
      // A route never uses a link twice, but guard the count all the same.
      for (uint16_t j = before; j < usedCount && !listed; ++j) listed = usedLinks[j].link == link;
      if (!listed) {
        const LinkIndex partner = ReverseLink(link);
        usedLinks[usedCount++] =
            UsedLink{link, LinkLength(link), partner, partner == NOROAD ? uint16_t(0) : LinkLength(partner)};
      }
    }
  }

  // Search again with every listed link penalised once, from its true length. The penalised tree
  // must not be resumed by a later normal query.
  ApplyPenalty(percent);
  // The destination is reachable by construction; a search that still fails (its queue could not
  // grow) leaves no tree to read a route from.
  searchOrigin = NONODE;
  int found = SearchRoute(start, dest);
  searchOrigin = NONODE;
  readOff = found == SEARCH_FOUND && ReadOffRoute(start);
  RestoreLengths();
  if (!readOff) return nullptr;

  // Measure the new route with the true lengths.
  uint16_t newLinks = 0;
  for (size_t i = 0; routeArray[i] != NOROAD; ++i) {
    LinkIndex link = routeArray[i];
    uint16_t len = LinkLength(link);
    uint16_t speed = ClassSpeed(LinkClass(link));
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
    ClearAlternatives();
    return nullptr;
  }
  return routeArray;
}

void ClearAlternatives() {
  TableFree(usedLinks);
  usedLinks = nullptr;
  usedCount = 0;
  TableFree(routeArray);
  routeArray = nullptr;
}

uint16_t UsedLinkCount() { return usedCount; }

const UsedLink* UsedLinks() { return usedLinks; }
