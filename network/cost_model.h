// The cost model: the road-class parameters of "params.ra" turned into one 16-bit multiplier per
// class, computed once with a small number format of our own (ScaledValue) instead of floating
// point, and the integer link cost 1..2048 that the route search adds up.
#pragma once

#include <cstdint>

#include "network/road_network.h"

namespace tarvik {

// The contents of "params.ra" (70 bytes).
struct RoutingParams {
  ClassParams classes[ROAD_CLASS_COUNT];
  uint16_t costPerMinute;
  uint16_t costPerKm;
  RouteType routeType;
};
static_assert(sizeof(RoutingParams) == 70);

// m x 2^e. Every operation returns a normalised value (mantissa within -32767..32767).
struct ScaledValue {
  int32_t mantissa;
  int32_t exponent;
};
inline bool operator==(ScaledValue a, ScaledValue b) { return a.mantissa == b.mantissa && a.exponent == b.exponent; }

ScaledValue ScaledNormalise(ScaledValue v);
ScaledValue ScaledFromInt(int32_t i);
ScaledValue ScaledMul(ScaledValue a, ScaledValue b);
ScaledValue ScaledDiv(ScaledValue a, ScaledValue b);
ScaledValue ScaledAdd(ScaledValue a, ScaledValue b);
int16_t ScaledCmp(ScaledValue a, ScaledValue b);  // > 0 when a > b (low 16 bits of the difference)
int32_t ScaledToInt(ScaledValue a);

// Fills the multiplier words of the network's classes that have links, when its costDirty is set,
// and clears costDirty (the network's Version() changes, so no search resumes a tree grown under
// the old multipliers). Does nothing without the links and routing parts.
void ComputeClassMultipliers(RoadNetwork& network);

// The multipliers that ComputeClassMultipliers would store for a route type, written into
// `multipliers` (which holds the values to keep for classes without links) without changing the
// network: a search that prices by a route type of its own over a shared network uses them.
void ComputeMultipliersFor(const RoadNetwork& network, RouteType routeType, uint16_t multipliers[ROAD_CLASS_COUNT]);

// The cost of a link of the given length under a multiplier: (multiplier x length) >> 5, plus 1.
// The product saturates at 65535, so the cost is 1..2048 and never wraps to a small value.
inline uint16_t LinkCostOf(uint16_t multiplier, uint16_t length) {
  uint32_t product = uint32_t(multiplier) * length;
  if (product > 0xFFFF) product = 0xFFFF;
  return static_cast<uint16_t>((product >> 5) + 1);
}

// The search cost of link l under the network's current multipliers.
inline uint16_t LinkCost(const RoadNetwork& network, LinkIndex l) {
  uint16_t attributes = network.links[l].attributes;
  return LinkCostOf(network.classes[attributes & LINK_CLASS_MASK].multiplier,
                    (attributes & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT);
}

}  // namespace tarvik
