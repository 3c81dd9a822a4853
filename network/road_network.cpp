#include "network/road_network.h"

RoadNetwork roadNetwork;

LinkIndex ReverseLink(LinkIndex l) {
  if (!roadNetwork.links || l >= roadNetwork.linkCount) return NOROAD;
  NodeIndex b = LinkTarget(l);
  if (b >= roadNetwork.nodeCount) return NOROAD;
  LinkSpan span = LinkRange(b);
  for (LinkIndex m = span.first; m < span.end; ++m) {
    LinkSpan back = LinkRange(LinkTarget(m));
    if (back.first <= l && l < back.end) return m;
  }
  return NOROAD;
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
