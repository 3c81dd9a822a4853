// The road network in memory: node coordinates, directed links with a packed attribute word, a
// two-level index from a node to its links, the node levels and the routing parameters. A
// RoadNetwork is a value: the part loader (part_loader.h) fills and frees its parts, and any number
// of networks can exist side by side, each read from its own data directory. The route search
// (route_search.h) works over one network and never changes it.
//
// Every road between nodes A and B is stored twice: a link A->B in A's range and a partner link
// B->A in B's range, with the same class and length and mirrored direction bits (the forward bit of
// one equals the backward bit of the other). Nodes are numbered in ascending y.
#pragma once

#include <cstdint>
#include <string>

#include "network/data_directory.h"
#include "platform/table_alloc.h"

namespace tarvik {

using NodeIndex = uint16_t;  // 0..N-1; at most 65,535 nodes
using LinkIndex = uint32_t;  // 0..L-1

constexpr NodeIndex NONODE = 0xFFFF;
constexpr LinkIndex NOROAD = 0xFFFFFFFF;

// Nodes per block of the first-link index: a node's first link is blockBase[n >> 12] plus its
// 16-bit offset firstLinkLow[n].
constexpr uint32_t NODE_BLOCK_SHIFT = 12;
constexpr uint32_t NODE_BLOCK_SIZE = 1u << NODE_BLOCK_SHIFT;

// The attribute word of a link.
constexpr uint16_t LINK_CLASS_MASK = 0x000F;  // bits 0-3: road class 0..15
constexpr uint16_t LINK_LENGTH_SHIFT = 4;     // bits 4-13: length in 0.1 km, 0..1023
constexpr uint16_t LINK_LENGTH_MASK = 0x3FF0;
constexpr uint16_t LINK_MAX_LENGTH = 1023;
constexpr uint16_t LINK_FORWARD = 0x4000;   // bit 14: drivable from the owner to the target
constexpr uint16_t LINK_BACKWARD = 0x8000;  // bit 15: drivable from the target to the owner

constexpr int ROAD_CLASS_COUNT = 16;

// The road classes of the attribute word. The number is what the files hold and what indexes the
// class table, the class pens and the map colours (RoadClassNumber); the names say what each is.
enum class RoadClass : uint8_t {
  Connector = 0,  // joins a place to the network; never drawn
  MainStateRoad = 1,
  StateRoad = 2,
  ProvincialRoad = 3,
  MinorRoad = 4,
  LocalRoad = 5,
  Track = 6,
  UrbanThroughRoad = 7,
  Motorway = 8,
  // 9..14: classes 1..6 unpaved or under works (drawn dotted)
  UnpavedMainStateRoad = 9,
  UnpavedStateRoad = 10,
  UnpavedProvincialRoad = 11,
  UnpavedMinorRoad = 12,
  UnpavedLocalRoad = 13,
  UnpavedTrack = 14,
  Ferry = 15,  // not drawn
};

constexpr unsigned RoadClassNumber(RoadClass c) { return static_cast<unsigned>(c); }
// The class of a number 0..15 (its low 4 bits, as the attribute word keeps it).
constexpr RoadClass RoadClassOf(unsigned number) { return static_cast<RoadClass>(number & LINK_CLASS_MASK); }
// Whether a class is one of the unpaved forms 9..14.
constexpr bool IsUnpaved(RoadClass c) { return c >= RoadClass::UnpavedMainStateRoad && c <= RoadClass::UnpavedTrack; }
// The unpaved form of a paved class 1..6 (itself for every other class).
constexpr RoadClass UnpavedForm(RoadClass c) {
  return c >= RoadClass::MainStateRoad && c <= RoadClass::Track ? RoadClassOf(RoadClassNumber(c) + 8) : c;
}
// The paved class an unpaved form 9..14 belongs to (itself for every other class).
constexpr RoadClass PavedForm(RoadClass c) { return IsUnpaved(c) ? RoadClassOf(RoadClassNumber(c) - 8) : c; }
static_assert(UnpavedForm(RoadClass::Track) == RoadClass::UnpavedTrack &&
              PavedForm(RoadClass::UnpavedMainStateRoad) == RoadClass::MainStateRoad);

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

// How the search prices a link (the last word of "params.ra"; see cost_model.h).
enum class RouteType : uint16_t {
  ByTime = 0,
  ByDistance = 1,
  Weighted = 2,
};

// The parts of a network, a bit each (part_loader.h loads and releases them).
constexpr uint16_t NET_LINKS = 1;        // counts, links, first-link index, lengths converted
constexpr uint16_t NET_ROUTING = 2;      // "params.ra": class table, cost factors, route type
constexpr uint16_t NET_NODES = 4;        // node records, bounds
constexpr uint16_t NET_PLACE_INDEX = 8;  // place-name index (through the name hooks)
constexpr uint16_t NET_ROAD_INDEX = 16;  // road-name index (through the name hooks)
constexpr uint16_t NET_ALL_PARTS = 31;

// The half-open link range of a node: first <= l < end.
struct LinkSpan {
  LinkIndex first;
  LinkIndex end;
};

class NamePartHooks;

class RoadNetwork {
 public:
  // A network with nothing loaded that reads its files from `directory` (a program path; see
  // data_directory.h). The directory is the network's for its whole life.
  explicit RoadNetwork(std::string directory);
  RoadNetwork(const RoadNetwork&) = delete;
  RoadNetwork& operator=(const RoadNetwork&) = delete;
  // Releases every part without writing "params.ra" back (see UnloadNetwork in part_loader.h for
  // the release that writes it).
  ~RoadNetwork();

  // The directory its files are read from, and a file's path inside it.
  std::string Directory() const;
  std::string FilePath(const char* name) const;

  // The parts in memory (NET_* bits).
  uint16_t LoadedParts() const { return loadedParts; }
  bool HasParts(uint16_t parts) const { return (loadedParts & parts) == parts; }

  // Counts N and L of the parts in memory (N stays while the links or the nodes part is loaded).
  uint16_t NodeCount() const { return nodeCount; }
  uint32_t LinkCount() const { return linkCount; }

  LinkIndex FirstLink(NodeIndex n) const { return blockBase[n >> NODE_BLOCK_SHIFT] + firstLinkLow[n]; }
  LinkSpan LinkRange(NodeIndex n) const {
    uint32_t next = uint32_t(n) + 1;
    return {FirstLink(n), blockBase[next >> NODE_BLOCK_SHIFT] + firstLinkLow[next]};
  }
  NodeIndex LinkTarget(LinkIndex l) const { return links[l].target; }
  uint16_t LinkClass(LinkIndex l) const { return links[l].attributes & LINK_CLASS_MASK; }
  RoadClass LinkRoadClass(LinkIndex l) const { return RoadClassOf(links[l].attributes); }
  uint16_t LinkLength(LinkIndex l) const { return (links[l].attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT; }
  bool LinkForward(LinkIndex l) const { return (links[l].attributes & LINK_FORWARD) != 0; }
  bool LinkBackward(LinkIndex l) const { return (links[l].attributes & LINK_BACKWARD) != 0; }

  // The partner link of l (the same road in the other direction), or NOROAD. Between two nodes
  // joined by parallel roads, the k-th link from a to b with l's class, length and directions pairs
  // with the k-th link from b to a with the same class and length and the directions swapped, as
  // the network writers lay them out; so ReverseLink(ReverseLink(l)) == l.
  LinkIndex ReverseLink(LinkIndex l) const;

  // Stores the low 10 bits of length in link l and in its partner; class and direction bits stay.
  // Does nothing without the links part or for a link out of range. Changes Version().
  void SetLinkLength(LinkIndex l, uint16_t length);
  // Stores the low 10 bits of length in link l alone (to put back lengths exactly as they were).
  // Changes Version().
  void SetSingleLinkLength(LinkIndex l, uint16_t length);

  uint16_t NodeX(NodeIndex n) const { return nodes[n].x; }
  uint16_t NodeY(NodeIndex n) const { return nodes[n].y; }

  // Map level 0..3 of a node; 0 without a level table or beyond it.
  uint16_t NodeLevel(NodeIndex n) const;
  bool HasNodeLevels() const { return levels != nullptr; }

  // The speed byte (km/h) of a class; 0xFFFF for a class of 16 or more or without a class table.
  uint16_t ClassSpeed(uint16_t roadClass) const;

  // The bounds from "minmax.ra" (kept after the nodes part is released).
  NetworkBounds Bounds() const { return bounds; }

  // Changes whenever something a search result depends on changes: a part loaded or released, the
  // multipliers computed, a link length set. A route search keeps its tree only while it stays.
  uint32_t Version() const { return version; }
  void Touch() { ++version; }
  // Changes whenever the links or the routing part is loaded or released (and then Version() too):
  // a search's labels must be made anew.
  uint32_t Layout() const { return layout; }
  void TouchLayout() {
    ++layout;
    ++version;
  }

  // The name module's loaders for the place and road index parts (part_loader.h); null: none.
  NamePartHooks* nameHooks = nullptr;

  // The tables, filled by the loader (part_loader.cpp) and the cost model (cost_model.cpp);
  // everything else reads them through the operations above.
  uint16_t loadedParts = 0;
  uint16_t nodeCount = 0;                   // N (links or nodes part)
  uint32_t linkCount = 0;                   // L (links part)
  Table<NodeRecord> nodes;                  // [N], nodes part
  Table<LinkRecord> links;                  // [L], links part, grouped by owner in node order
  Table<uint16_t> firstLinkLow;             // [N + 1], links part; entry N closes the last range
  Table<uint32_t> blockBase;                // [(N >> 12) + 1], links part
  NetworkBounds bounds = {0, 0, 0, 0};      // nodes part; kept after the nodes are released
  Table<uint8_t> levels;                    // 2 bits a node, optional (LoadNodeLevels)
  uint32_t levelBytes = 0;                  // size of the level table
  Table<ClassParams> classes;               // [16], routing part
  uint16_t costPerMinute = 0;               // routing part
  uint16_t costPerKm = 0;                   // routing part
  RouteType routeType = RouteType::ByTime;  // routing part; an unknown value is priced by time
  bool costDirty = false;                   // set when the routing part is loaded; cleared once computed
  // Whether releasing the routing part writes "params.ra" back (query tools and tests clear it).
  bool paramsWriteBack = true;
  // Why the last LoadNetwork failed: the file at fault and what is wrong with it (empty when it
  // did not fail, or failed for want of memory before any file was read).
  DataFault loadFault;
  // Why the last write-back of "params.ra" failed (a protected file is kept, a full disk), for the
  // program to tell; empty when it was written or not asked for.
  DataFault saveFault;

 private:
  std::string directory_;
  uint32_t version = 0;
  uint32_t layout = 0;
};

}  // namespace tarvik
