// Writer of the link shape file "shapes.bin" (its layout: network/link_shapes.h): the line of each
// road from its first node to its second, stored with the road's forward link; the partner link
// reads it reversed.
#pragma once

#include <string>
#include <vector>

#include "network/dataset_sidecar.h"

namespace tarvik {

// Writes the shapes of a network of linkCount links; shapes[i] is the line of forwardLinks[i] from
// its owner to its target (taken over, not copied, when given as an rvalue). Returns 0, or -1 with
// the reason in *error (no file is then left).
int WriteLinkShapeFile(const char* dosPath, uint32_t linkCount, const std::vector<uint32_t>& forwardLinks,
                       std::vector<std::vector<GeoPosition>> shapes, std::string* error = nullptr);

}  // namespace tarvik
