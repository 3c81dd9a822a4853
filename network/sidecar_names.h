// The lazy reading of a sidecar's names: "places" and "roads" hold some thousand names, and reading
// them all costs more than the rest of a route query, which mostly needs a few. A byte scan that
// knows JSON strings and nesting finds where the two members' values lie (before the rest of the
// sidecar is parsed without them) and notes on the way where each of their members' key and value
// lie (offsets into the text, sorted by key); a name asked for is then found by a binary search and
// parsed alone (DataSetSidecar::Place, Road, Places).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "network/dataset_sidecar.h"

namespace tarvik {

// One member of "places" or "roads": its key as UTF-8 in the form ISO 8859-1 text takes (the text's
// own bytes, or a key of the spans' ownKeys where the text escapes it or writes it otherwise), and
// its value's span.
// Offsets of 32 bits: a sidecar is far smaller (MAX_SIDECAR_BYTES).
struct NameMember {
  uint32_t keyBegin = 0, keyEnd = 0;  // in the text, or [keyBegin] of ownKeys when own
  uint32_t valueBegin = 0, valueEnd = 0;
  bool own = false;
};

// Where the values of the top-level members "places" and "roads" lie in a JSON object's text
// ([begin, end) each; npos when absent), and where each of their members lies, by key (a key given
// twice keeps its order, so its last value is the last of its run; a key outside ISO 8859-1 names
// nothing). One scan of the text finds both.
struct NameSpans {
  size_t placesBegin = std::string::npos, placesEnd = std::string::npos;
  size_t roadsBegin = std::string::npos, roadsEnd = std::string::npos;
  std::vector<NameMember> places, roads;
  std::vector<std::string> ownKeys;  // the keys the text does not hold as they are
};
NameSpans FindNameSpans(const std::string& text);  // text of at most MAX_SIDECAR_BYTES

struct DataSetSidecar::PendingNames {
  PendingNames(std::string sidecarText, NameSpans nameSpans)
      : text(std::move(sidecarText)), spans(std::move(nameSpans)) {}
  const std::string text;
  const NameSpans spans;
  std::mutex lock;  // held while names are read into the sidecar's places and roads
};

}  // namespace tarvik
