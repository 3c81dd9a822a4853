// Writer of the name tables and their index files: "ndname.ra" + "ndind.ra" (places) and
// "rdname.ra" + "rdind.ra" (roads). Names are ISO 8859-1 bytes; each is stored as its collation key
// (names/name_fold.h), the keys sorted by unsigned bytes, front-coded in blocks and coded with a
// 256-fragment dictionary chosen for this set of names.
//
// Every function checks all of its input before it writes anything; on failure it writes nothing
// and puts the reason (naming the offending name) into *error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/road_network.h"

namespace tarvik {

struct NameTableWriterOptions {
  // S, at least 16. Small blocks keep a lookup short (one block read and a few entries decoded);
  // 96-byte blocks make a national place list about a tenth larger than 512-byte ones.
  uint16_t blockSize = 96;
  uint16_t maxKeyLength = 0;  // L; 0 picks the smallest that holds every key, but at least 64
  bool bigEndian = false;     // head and deviation words big-endian ("0F FA" magic)
};

// The bytes of a name table for names (each used once; no bytes below 0x20). On success,
// (*ordinals)[i] is the ordinal of names[i] in the table.
bool BuildNameTable(const std::vector<std::string>& names, const NameTableWriterOptions& options,
                    std::vector<uint8_t>* table, std::vector<uint32_t>* ordinals, std::string* error);

// A place: its name and the nodes it names. Every node gets the name; the first node is the one
// that a search for the name gives.
struct PlaceNameInput {
  std::string name;
  std::vector<NodeIndex> nodes;
};

// A road: its name and the links (both partners, as a rule) that belong to it.
struct RoadNameInput {
  std::string name;
  std::vector<LinkIndex> links;
};

// Writes "ndname.ra" and "ndind.ra" into the data directory dir (a DOS path) for a network of
// nodeCount nodes. A node may carry one name only.
bool WritePlaceNameFiles(const char* dir, const std::vector<PlaceNameInput>& places, uint16_t nodeCount,
                         const NameTableWriterOptions& options, std::string* error);

// Writes "rdname.ra" and "rdind.ra" into dir for a network of linkCount links. A link may belong to
// one road only.
bool WriteRoadNameFiles(const char* dir, const std::vector<RoadNameInput>& roads, uint32_t linkCount,
                        const NameTableWriterOptions& options, std::string* error);

}  // namespace tarvik
