// The lazy reading of a sidecar's names: "places" and "roads" hold some thousand names, and reading
// them all costs more than the rest of a route query, which mostly needs none. A byte scan that
// knows JSON strings and nesting finds where the two members' values lie (before the rest of the
// sidecar is parsed without them), then where each name's value lies; a name asked for is parsed
// alone (DataSetSidecar::Place, Road, Places).
#pragma once

#include <cstddef>
#include <string>

namespace tarvik {

// Where the values of the top-level members "places" and "roads" lie in a JSON object's text
// ([begin, end) each; npos when absent).
struct NameSpans {
  size_t placesBegin = std::string::npos, placesEnd = std::string::npos;
  size_t roadsBegin = std::string::npos, roadsEnd = std::string::npos;
};
NameSpans FindNameSpans(const std::string& text);

}  // namespace tarvik
