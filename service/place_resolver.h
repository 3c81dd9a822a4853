// How the route tool turns a place argument into a network node: a name as the entry field takes
// it (UTF-8 converted as the keyboard converts typed text, folded as the index folds), a node
// number, or a WGS84 position that snaps onto the nearest road. A name never resolves to
// a place silently: an empty name, one with nothing to search for, an ambiguous prefix and an
// unknown name each get their own answer.
//
// Name rules, in order:
//   - leading and trailing spaces are trimmed; the rest must be valid UTF-8 (no overlong forms,
//     no surrogates) of characters the keyboard can type;
//   - a province may qualify the name after a "~", a "," or (when the whole text finds no place)
//     the last space: "Yenice~Ankara", "Yenice, Ankara", "Yenice Ankara";
//   - a place whose whole name (without its "~" tag) equals the text is taken before longer names
//     that begin with it; several such places (one name in several provinces) are ambiguous;
//   - otherwise the text must begin exactly one name; several are ambiguous (up to 10 listed with
//     their provinces, and their nodes and positions where nothing else tells them apart), none is
//     unknown (the nearest names by edit distance are suggested);
//   - a name that begins with a character the search passes over (punctuation: "-Ankara") finds
//     only names that begin with it too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dataset/route_data.h"
#include "network/dataset_sidecar.h"
#include "network/road_network.h"
#include "network/road_snap.h"

namespace tarvik {

enum class PlaceStatus {
  Found,
  Usage,     // not a place argument at all (empty, nothing to search for, bad UTF-8, bad number)
  NotFound,  // unknown, ambiguous, outside the network, or not to be had from this data set
};

struct PlaceAnswer {
  PlaceStatus status = PlaceStatus::NotFound;
  NodeIndex node = NONODE;            // a position: the nearer node of the road it snapped onto
  std::optional<RoadSnap> snap;       // a position: the point on the road it snapped onto
  std::vector<std::string> messages;  // lines for standard error, without the program's prefix
  std::string note;                   // with --verbose: how a position snapped
  // Ambiguous among places that only their nodes and positions tell apart (listed with them).
  bool indistinct = false;
  // A position farther from every road than the snap limit (the first message says how far).
  bool beyondSnapLimit = false;
};

// The typed bytes (ISO 8859-1) of UTF-8 text; nullopt with the reason when it is not valid UTF-8
// or holds a character the keyboard cannot type.
std::optional<std::string> TypedFromUtf8(const std::string& utf8, std::string* reason);

// The text with every byte below 0x20, 0x7F and every byte that is not part of valid UTF-8 written
// as \xHH, so that echoing a user's argument never sends control or escape bytes to a terminal.
std::string EscapedForTerminal(const std::string& text);

// Levenshtein distance of two byte strings.
size_t EditDistance(const std::string& a, const std::string& b);

// "39.92,32.85": decimal degrees, latitude first. nullopt when the text is not of that form.
std::optional<GeoPosition> ParseLatLon(const std::string& text);

// A node number 0..65534 in decimal digits.
std::optional<NodeIndex> ParseNodeNumber(const std::string& text);

// Everything the resolver needs from the loaded data set: the place index and the nodes.
class PlaceBook {
 public:
  // The places of loaded route data; sidecar may be null (no sidecar in the data directory). roads:
  // the data set's snapping index, made once by its owner and shared (a long-lived service's); null:
  // the book makes its own when a position is first asked for (one request of a tool).
  PlaceBook(const RouteData& data, const DataSetSidecar* sidecar, const RoadSnapIndex* roads = nullptr)
      : data_(&data), sidecar_(sidecar), sharedRoads_(roads) {}
  ~PlaceBook();
  PlaceBook(const PlaceBook&) = delete;
  PlaceBook& operator=(const PlaceBook&) = delete;

  // How far from the nearest road a position may lie (km); 0: the data set's own limit (its
  // sidecar's, else DEFAULT_SNAP_LIMIT_KM). Road classes a position never snaps onto (bit c: c).
  void SetSnapLimit(double km) { snapLimitKm_ = km; }
  void SetSnapSkippedClasses(uint16_t mask) { snapSkip_ = mask; }
  double SnapLimitKm() const;

  PlaceAnswer ByName(const std::string& utf8) const;
  PlaceAnswer ByNode(const std::string& text) const;
  PlaceAnswer ByPosition(GeoPosition position) const;
  // A place argument as given: a position when it has that form, a node with nodes set, else a name.
  PlaceAnswer Resolve(const std::string& argument, bool nodes) const;

  // The places whose names begin with the UTF-8 text as a typed name would find them (any case,
  // accents optional), as they are typed: the source's name, with ", Province" where names are
  // shared; each once, in the index's order, at most `limit`. Empty for text no name can begin.
  std::vector<std::string> Completions(const std::string& utf8, size_t limit) const;

  // The place name of a node as stored (ISO 8859-1, with its "+" or "~" tag), "" for none.
  std::string StoredName(NodeIndex node) const;
  // A stored name for people: the source's UTF-8 name when the sidecar has it, else the stored
  // bytes as UTF-8; the "~" tag and a minor place's "+" cut off.
  std::string ShownName(const std::string& stored) const;
  // The province of a stored place name: the sidecar's, else the text after its "~", else "".
  std::string Province(const std::string& stored) const;

 private:
  struct Candidate {
    std::string stored;   // ISO 8859-1 display name
    std::string nameKey;  // search key of the name without its "~" tag
  };
  // Places whose key begins with the search key, in index order (at most `limit`).
  std::vector<Candidate> Beginning(const std::string& key, size_t limit) const;
  PlaceAnswer Choose(const std::string& shownArgument, const std::string& key, const std::vector<Candidate>& candidates,
                     bool qualified) const;
  std::vector<std::string> Suggestions(const std::string& key) const;
  NodeIndex NodeOfStored(const std::string& stored) const;

  const RouteData* data_;
  const DataSetSidecar* sidecar_;
  double snapLimitKm_ = 0;
  uint16_t snapSkip_ = 0;
  // The snapping index: the shared one, else the book's own, made when a position is first asked for.
  const RoadSnapIndex& Roads() const;
  const RoadSnapIndex* sharedRoads_;
  mutable std::once_flag ownRoadsMade_;
  mutable std::unique_ptr<RoadSnapIndex> ownRoads_;
};

}  // namespace tarvik
