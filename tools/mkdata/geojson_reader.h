// The map compiler's GeoJSON input (RFC 7946): a FeatureCollection or a single Feature, whose
// points are places and whose lines are roads or boundary lines (map_compiler.h says which
// properties each takes).
#pragma once

#include <string>

#include "tools/mkdata/map_input.h"

namespace tarvik {

// Adds the features of the file at path to *in; refuses (compiler_refusal.h) a file that cannot be
// read, is not GeoJSON or holds a feature the data files cannot hold, naming the feature.
void ReadGeoJson(const std::string& path, Input* in);

}  // namespace tarvik
