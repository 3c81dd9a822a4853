#include "network/road_network.h"

RoadNetwork roadNetwork;

namespace {

// A link's class, length and direction bits as its partner carries them (the directions swapped).
uint16_t MirroredAttributes(uint16_t attributes) {
  uint16_t directions = static_cast<uint16_t>(((attributes & LINK_FORWARD) ? LINK_BACKWARD : 0) |
                                              ((attributes & LINK_BACKWARD) ? LINK_FORWARD : 0));
  return static_cast<uint16_t>((attributes & ~(LINK_FORWARD | LINK_BACKWARD)) | directions);
}

// The k-th link of span whose target is `to` (and, with `match`, whose attribute word is
// `attributes`), or NOROAD.
LinkIndex NthLinkTo(LinkSpan span, NodeIndex to, uint32_t k, bool match, uint16_t attributes) {
  for (LinkIndex m = span.first; m < span.end; ++m) {
    if (LinkTarget(m) != to || (match && roadNetwork.links[m].attributes != attributes)) continue;
    if (k-- == 0) return m;
  }
  return NOROAD;
}

}  // namespace

LinkIndex ReverseLink(LinkIndex l) {
  if (!roadNetwork.links || l >= roadNetwork.linkCount) return NOROAD;
  NodeIndex b = LinkTarget(l);
  if (b >= roadNetwork.nodeCount) return NOROAD;
  LinkSpan span = LinkRange(b);
  // The owner of l: the target of a link back whose range holds l.
  NodeIndex a = NONODE;
  for (LinkIndex m = span.first; m < span.end && a == NONODE; ++m) {
    LinkSpan back = LinkRange(LinkTarget(m));
    if (back.first <= l && l < back.end) a = LinkTarget(m);
  }
  if (a == NONODE) return NOROAD;
  // Parallel roads between a and b: the k-th of a's links to b with l's attributes pairs with the
  // k-th of b's links to a with the mirrored ones. Where the two disagree (a damaged file), the
  // k-th link back of any attributes, then the first one.
  LinkSpan own = LinkRange(a);
  const uint16_t attributes = roadNetwork.links[l].attributes;
  uint32_t same = 0, any = 0;
  for (LinkIndex m = own.first; m < l; ++m) {
    if (LinkTarget(m) != b) continue;
    ++any;
    if (roadNetwork.links[m].attributes == attributes) ++same;
  }
  LinkIndex partner = NthLinkTo(span, a, same, true, MirroredAttributes(attributes));
  if (partner == NOROAD) partner = NthLinkTo(span, a, any, false, 0);
  if (partner == NOROAD) partner = NthLinkTo(span, a, 0, false, 0);
  return partner;
}

int SetLinkLength(LinkIndex l, uint16_t length) {
  if (!roadNetwork.links || l >= roadNetwork.linkCount) return 0;
  uint16_t bits = static_cast<uint16_t>((length & LINK_MAX_LENGTH) << LINK_LENGTH_SHIFT);
  LinkIndex partner = ReverseLink(l);
  LinkRecord& link = roadNetwork.links[l];
  link.attributes = static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) | bits);
  if (partner != NOROAD) {
    LinkRecord& back = roadNetwork.links[partner];
    back.attributes = static_cast<uint16_t>((back.attributes & ~LINK_LENGTH_MASK) | bits);
  }
  return 0;
}

void SetSingleLinkLength(LinkIndex l, uint16_t length) {
  if (!roadNetwork.links || l >= roadNetwork.linkCount) return;
  LinkRecord& link = roadNetwork.links[l];
  link.attributes = static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) |
                                          ((length & LINK_MAX_LENGTH) << LINK_LENGTH_SHIFT));
}

bool HasNodeLevels() { return roadNetwork.levels != nullptr; }

uint16_t NodeLevel(NodeIndex n) {
  uint32_t byte = n / 4u;
  if (!roadNetwork.levels || byte >= roadNetwork.levelBytes) return 0;
  return (roadNetwork.levels[byte] >> (2 * (n % 4u))) & 3u;
}

uint16_t ClassSpeed(uint16_t roadClass) {
  if (roadClass >= ROAD_CLASS_COUNT || !roadNetwork.classes) return 0xFFFF;
  return roadNetwork.classes[roadClass].speed;
}

NetworkBounds NetworkBoundsOf() { return roadNetwork.bounds; }
