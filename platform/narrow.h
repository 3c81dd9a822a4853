// Narrowing conversions, each named for its rule, so that a reader sees which ones may wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace tarvik {

// The value as To when To can hold it exactly; nullopt when it cannot (for values read from files
// or computed from them, where a value out of range means damaged data).
template <class To, class From>
constexpr std::optional<To> NarrowChecked(From value) {
  if (!std::in_range<To>(value)) return std::nullopt;
  return static_cast<To>(value);
}

// The low 16 bits of an int as a signed 16-bit value: the screen arithmetic of the program is
// 16-bit, and its coordinates and colours fit; where a value does not, it wraps as it always did.
constexpr int16_t I16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

}  // namespace tarvik
