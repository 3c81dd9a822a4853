// A network load's outcome in the form the tests compare: the mask of parts held on entry, or -1
// when the load failed.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvik {

inline int PartsOrFailure(std::optional<uint16_t> result) { return result ? int(*result) : -1; }

}  // namespace tarvik
