// The road network in memory: node coordinates, directed links with a packed attribute word, and
// a two-level index from a node to its links. There is one network per run, held in the record
// `roadNetwork`; the part loader (part_loader.h) fills and frees it, every operation below reads
// (or, for SetLinkLength, changes) that one record.
//
// Every road between nodes A and B is stored twice: a link A->B in A's range and a partner link
// B->A in B's range, with the same class and length and mirrored direction bits (the forward bit of
// one equals the backward bit of the other). Nodes are numbered in ascending y.
#pragma once

#include <cstdint>

using NodeIndex = uint16_t;  // 0..N-1; at most 65,535 nodes
using LinkIndex = uint32_t;  // 0..L-1

constexpr NodeIndex NONODE = 0xFFFF;
constexpr LinkIndex NOROAD = 0xFFFFFFFF;

// Nodes per block of the first-link index: a node's first link is blockBase[n >> 12] plus its
// 16-bit offset firstLinkLow[n].
constexpr uint32_t NODE_BLOCK_SHIFT = 12;
constexpr uint32_t NODE_BLOCK_SIZE = 1u << NODE_BLOCK_SHIFT;

// The attribute word of a link.
constexpr uint16_t LINK_CLASS_MASK = 0x000F;     // bits 0-3: road class 0..15
constexpr uint16_t LINK_LENGTH_SHIFT = 4;        // bits 4-13: length in 0.1 km, 0..1023
constexpr uint16_t LINK_LENGTH_MASK = 0x3FF0;
constexpr uint16_t LINK_MAX_LENGTH = 1023;
constexpr uint16_t LINK_FORWARD = 0x4000;        // bit 14: drivable from the owner to the target
constexpr uint16_t LINK_BACKWARD = 0x8000;       // bit 15: drivable from the target to the owner

constexpr int ROAD_CLASS_COUNT = 16;

// Packs a link's attribute word (length keeps its low 10 bits).
constexpr uint16_t LinkAttributes(unsigned roadClass, unsigned length, bool forward, bool backward) {
  return static_cast<uint16_t>((roadClass & 0xF) | ((length & 0x3FF) << LINK_LENGTH_SHIFT) |
                               (forward ? LINK_FORWARD : 0) | (backward ? LINK_BACKWARD : 0));
}

// 4 bytes, as in the network file: y, then x.
struct NodeRecord {
  uint16_t y;
  uint16_t x;
};

// 4 bytes, as in the network file: target node, then the attribute word.
struct LinkRecord {
  uint16_t target;
  uint16_t attributes;
};

// The extent of all node coordinates, as in "minmax.ra".
struct NetworkBounds {
  uint16_t minX;
  uint16_t minY;
  uint16_t maxX;
  uint16_t maxY;
};

// One road class's routing parameters, 4 bytes as in "params.ra" (see cost_model.h).
struct ClassParams {
  uint8_t speed;        // km/h, never 0 once loaded
  uint8_t preference;   // percent, 100 neutral; never 0 once loaded
  uint16_t multiplier;  // search cost multiplier, computed by ComputeClassMultipliers
};

static_assert(sizeof(NodeRecord) == 4 && sizeof(LinkRecord) == 4 && sizeof(NetworkBounds) == 8 &&
              sizeof(ClassParams) == 4);

struct RoadNetwork {
  uint16_t nodeCount = 0;            // N (links or nodes part)
  uint32_t linkCount = 0;            // L (links part)
  NodeRecord* nodes = nullptr;       // [N], nodes part
  LinkRecord* links = nullptr;       // [L], links part, grouped by owner in node order
  uint16_t* firstLinkLow = nullptr;  // [N + 1], links part; entry N closes the last range
  uint32_t* blockBase = nullptr;     // [(N >> 12) + 1], links part
  NetworkBounds bounds = {0, 0, 0, 0};  // nodes part; kept after the nodes are released
  uint8_t* levels = nullptr;         // 2 bits a node, optional (LoadNodeLevels)
  uint32_t levelBytes = 0;           // size of the level table
  ClassParams* classes = nullptr;    // [16], routing part
};

// The one network of the run.
extern RoadNetwork roadNetwork;

// The half-open link range of a node: first <= l < end.
struct LinkSpan {
  LinkIndex first;
  LinkIndex end;
};

inline LinkIndex FirstLink(NodeIndex n) {
  return roadNetwork.blockBase[n >> NODE_BLOCK_SHIFT] + roadNetwork.firstLinkLow[n];
}
inline LinkSpan LinkRange(NodeIndex n) {
  uint32_t next = uint32_t(n) + 1;
  return {FirstLink(n), roadNetwork.blockBase[next >> NODE_BLOCK_SHIFT] + roadNetwork.firstLinkLow[next]};
}
inline NodeIndex LinkTarget(LinkIndex l) { return roadNetwork.links[l].target; }
inline uint16_t LinkClass(LinkIndex l) { return roadNetwork.links[l].attributes & LINK_CLASS_MASK; }
inline uint16_t LinkLength(LinkIndex l) {
  return (roadNetwork.links[l].attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT;
}
inline int LinkForward(LinkIndex l) { return (roadNetwork.links[l].attributes & LINK_FORWARD) ? 1 : 0; }
inline int LinkBackward(LinkIndex l) { return (roadNetwork.links[l].attributes & LINK_BACKWARD) ? 1 : 0; }

// The partner link of l (the same road in the other direction), or NOROAD. Between two nodes
// joined by parallel roads, the k-th link from a to b with l's class, length and directions pairs
// with the k-th link from b to a with the same class and length and the directions swapped, as
// the network writers lay them out; so ReverseLink(ReverseLink(l)) == l.
LinkIndex ReverseLink(LinkIndex l);

// Stores the low 10 bits of length in link l and in its partner; class and direction bits stay.
// Returns 0.
int SetLinkLength(LinkIndex l, uint16_t length);
// Stores the low 10 bits of length in link l alone (to put back lengths exactly as they were).
void SetSingleLinkLength(LinkIndex l, uint16_t length);

inline uint16_t NodeX(NodeIndex n) { return roadNetwork.nodes[n].x; }
inline uint16_t NodeY(NodeIndex n) { return roadNetwork.nodes[n].y; }

// Map level 0..3 of a node; 0 without a level table or beyond it.
uint16_t NodeLevel(NodeIndex n);
bool HasNodeLevels();

// The speed byte (km/h) of a class; 0xFFFF for a class of 16 or more or without a class table.
uint16_t ClassSpeed(uint16_t roadClass);

// The bounds from "minmax.ra".
NetworkBounds NetworkBoundsOf();
