#include "network/cost_model.h"

namespace tarvik {

namespace {

// Works in 64 bits so that no operand, however far from normalised, overflows; the results of
// normalised operands are those of the 32-bit rules.
struct Wide {
  int64_t m;
  int64_t e;
};

ScaledValue Normalise(Wide v) {
  while (v.m > 32767) {
    ++v.e;
    v.m /= 2;
  }
  while (v.m < -32767) {
    ++v.e;
    v.m /= 2;
  }
  return {static_cast<int32_t>(v.m), static_cast<int32_t>(v.e)};
}

Wide Strip(ScaledValue v) {
  Wide w{v.mantissa, v.exponent};
  while (w.m != 0 && w.m % 2 == 0) {
    ++w.e;
    w.m /= 2;
  }
  return w;
}

// Halves the mantissa of the operand with the smaller exponent once per unit of difference.
void Align(Wide& a, Wide& b) {
  Wide& low = a.e < b.e ? a : b;
  const Wide& high = a.e < b.e ? b : a;
  for (int64_t d = high.e - low.e; d > 0 && low.m != 0; --d) low.m /= 2;
  low.e = high.e;
}

}  // namespace

ScaledValue ScaledNormalise(ScaledValue v) { return Normalise({v.mantissa, v.exponent}); }

ScaledValue ScaledFromInt(int32_t i) { return Normalise({i, 0}); }

ScaledValue ScaledMul(ScaledValue a, ScaledValue b) {
  Wide x = Strip(a), y = Strip(b);
  return Normalise({x.m * y.m, x.e + y.e});
}

ScaledValue ScaledDiv(ScaledValue a, ScaledValue b) {
  Wide x{a.mantissa, a.exponent};
  while (x.m != 0 && x.m > -0x3FFFFFFF && x.m < 0x3FFFFFFF) {
    --x.e;
    x.m *= 2;
  }
  Wide y = Strip(b);
  if (y.m == 0) return {0, 0};  // no quotient; only reachable with a zero divisor
  return Normalise({x.m / y.m, x.e - y.e});
}

ScaledValue ScaledAdd(ScaledValue a, ScaledValue b) {
  Wide x{a.mantissa, a.exponent}, y{b.mantissa, b.exponent};
  Align(x, y);
  return Normalise({x.m + y.m, x.e});
}

int16_t ScaledCmp(ScaledValue a, ScaledValue b) {
  Wide x{a.mantissa, a.exponent}, y{b.mantissa, b.exponent};
  Align(x, y);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(x.m - y.m) & 0xFFFF));
}

int32_t ScaledToInt(ScaledValue a) {
  if (a.exponent > 0) {
    // Doubling keeps the low 32 bits, as 32-bit arithmetic does.
    uint32_t m = static_cast<uint32_t>(a.mantissa);
    for (int32_t e = a.exponent; e > 0 && m != 0; --e) m <<= 1;
    return static_cast<int32_t>(m);
  }
  int32_t m = a.mantissa;
  for (int32_t e = a.exponent; e < 0 && m != 0; ++e) m /= 2;
  return m;
}

void ComputeMultipliersFor(const RoadNetwork& network, RouteType routeType, uint16_t multipliers[ROAD_CLASS_COUNT]) {
  if (!network.classes || !network.links) return;
  uint16_t maxLen[ROAD_CLASS_COUNT] = {};
  for (uint32_t i = 0; i < network.LinkCount(); ++i) {
    uint16_t a = network.links[i].attributes;
    uint16_t length = (a & LINK_LENGTH_MASK) >> LINK_LENGTH_SHIFT;
    uint16_t& m = maxLen[a & LINK_CLASS_MASK];
    if (length > m) m = length;
  }
  ScaledValue max = ScaledFromInt(0);
  ScaledValue w[ROAD_CLASS_COUNT] = {};
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) {
    if (maxLen[k] == 0) continue;
    const ClassParams& c = network.classes[k];
    ScaledValue byPreference = ScaledDiv(ScaledFromInt(100), ScaledFromInt(c.preference));
    switch (routeType) {
      case RouteType::ByDistance:
        w[k] = byPreference;
        break;
      case RouteType::Weighted:
        w[k] = ScaledMul(byPreference,
                         ScaledAdd(ScaledFromInt(network.costPerKm),
                                   ScaledMul(ScaledFromInt(60),
                                             ScaledDiv(ScaledFromInt(network.costPerMinute), ScaledFromInt(c.speed)))));
        break;
      default:  // by time; an unknown route type is priced by time too
        w[k] = ScaledDiv(byPreference, ScaledFromInt(c.speed));
        break;
    }
    ScaledValue x = ScaledMul(w[k], ScaledFromInt(maxLen[k]));
    if (ScaledCmp(x, max) > 0) max = x;
  }
  // Without a priced link (no links, or every weight 0) there is nothing to scale: the multipliers
  // stay as they were.
  if (max.mantissa > 0) {
    ScaledValue scale = ScaledDiv(ScaledFromInt(65535), max);
    for (int k = 0; k < ROAD_CLASS_COUNT; ++k)
      if (maxLen[k] != 0) multipliers[k] = static_cast<uint16_t>(ScaledToInt(ScaledMul(w[k], scale)) & 0xFFFF);
  }
}

void ComputeClassMultipliers(RoadNetwork& network) {
  if (!network.costDirty || !network.classes || !network.links) return;
  uint16_t multipliers[ROAD_CLASS_COUNT];
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) multipliers[k] = network.classes[k].multiplier;
  ComputeMultipliersFor(network, network.routeType, multipliers);
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) network.classes[k].multiplier = multipliers[k];
  network.Touch();
  network.costDirty = false;
}

}  // namespace tarvik
