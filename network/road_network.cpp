#include "network/road_network.h"

#include "network/data_directory.h"
#include "network/part_loader.h"

namespace tarvik {

RoadNetwork::RoadNetwork(std::string directory) : directory_(std::move(directory)) {}

RoadNetwork::~RoadNetwork() {
  paramsWriteBack = false;
  LoadNetwork(*this, 0);
}

std::string RoadNetwork::Directory() const { return directory_; }

std::string RoadNetwork::FilePath(const char* name) const { return DataFilePath(Directory(), name); }

namespace {

// A link's class, length and direction bits as its partner carries them (the directions swapped).
uint16_t MirroredAttributes(uint16_t attributes) {
  uint16_t directions = static_cast<uint16_t>(((attributes & LINK_FORWARD) ? LINK_BACKWARD : 0) |
                                              ((attributes & LINK_BACKWARD) ? LINK_FORWARD : 0));
  return static_cast<uint16_t>((attributes & ~(LINK_FORWARD | LINK_BACKWARD)) | directions);
}

// The k-th link of span whose target is `to` (and, with `match`, whose attribute word is
// `attributes`), or NOROAD.
LinkIndex NthLinkTo(const RoadNetwork& net, LinkSpan span, NodeIndex to, uint32_t k, bool match, uint16_t attributes) {
  for (LinkIndex m = span.first; m < span.end; ++m) {
    if (net.LinkTarget(m) != to || (match && net.links[m].attributes != attributes)) continue;
    if (k-- == 0) return m;
  }
  return NOROAD;
}

}  // namespace

LinkIndex RoadNetwork::ReverseLink(LinkIndex l) const {
  if (!links || l >= linkCount) return NOROAD;
  NodeIndex b = LinkTarget(l);
  if (b >= nodeCount) return NOROAD;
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
  const uint16_t attributes = links[l].attributes;
  uint32_t same = 0, any = 0;
  for (LinkIndex m = own.first; m < l; ++m) {
    if (LinkTarget(m) != b) continue;
    ++any;
    if (links[m].attributes == attributes) ++same;
  }
  LinkIndex partner = NthLinkTo(*this, span, a, same, true, MirroredAttributes(attributes));
  if (partner == NOROAD) partner = NthLinkTo(*this, span, a, any, false, 0);
  if (partner == NOROAD) partner = NthLinkTo(*this, span, a, 0, false, 0);
  return partner;
}

void RoadNetwork::SetLinkLength(LinkIndex l, uint16_t length) {
  if (!links || l >= linkCount) return;
  Touch();
  uint16_t bits = static_cast<uint16_t>((length & LINK_MAX_LENGTH) << LINK_LENGTH_SHIFT);
  LinkIndex partner = ReverseLink(l);
  LinkRecord& link = links[l];
  link.attributes = static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) | bits);
  if (partner != NOROAD) {
    LinkRecord& back = links[partner];
    back.attributes = static_cast<uint16_t>((back.attributes & ~LINK_LENGTH_MASK) | bits);
  }
}

void RoadNetwork::SetSingleLinkLength(LinkIndex l, uint16_t length) {
  if (!links || l >= linkCount) return;
  Touch();
  LinkRecord& link = links[l];
  link.attributes =
      static_cast<uint16_t>((link.attributes & ~LINK_LENGTH_MASK) | ((length & LINK_MAX_LENGTH) << LINK_LENGTH_SHIFT));
}

uint16_t RoadNetwork::NodeLevel(NodeIndex n) const {
  uint32_t byte = n / 4u;
  if (!levels || byte >= levelBytes) return 0;
  return (levels[byte] >> (2 * (n % 4u))) & 3u;
}

uint16_t RoadNetwork::ClassSpeed(uint16_t roadClass) const {
  if (roadClass >= ROAD_CLASS_COUNT || !classes) return 0xFFFF;
  return classes[roadClass].speed;
}

}  // namespace tarvik
