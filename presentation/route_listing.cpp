#include "presentation/route_listing.h"

#include <cstdio>
#include <cstdlib>

#include "platform/table_alloc.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"

namespace tarvik {

namespace {

void CheckInvariant(bool holds, const char* expression) {
  if (holds) return;
  std::fprintf(stderr, "Assertion failed: %s, module route_listing\n", expression);
  std::abort();
}

}  // namespace

DistanceUnit ShownDistanceUnit() { return DistanceInKilometres() ? DistanceUnit::Kilometres : DistanceUnit::Miles; }

void BuildLogoList(const RoadNetwork& network, const StopTable& table, RouteSlot* slot) {
  LogoList* logos = &slot->logos;
  if (logos->logoCount != 0) return;
  uint16_t count = 0;
  for (uint16_t i = 0; i < table.stopCount; ++i) {
    if (table.stops[i].logo & 1) ++count;
  }
  if (count == 0) return;
  auto* entries = static_cast<LogoEntry*>(TableAllocZeroed(count, sizeof(LogoEntry)));
  if (entries == nullptr) return;
  logos->entries = entries;
  logos->logoCount = count;
  uint16_t j = 0;
  for (uint16_t i = 0; i < table.stopCount && j < count; ++i) {
    const StopRecord& stop = table.stops[i];
    if (stop.logo & 1) {
      entries[j].node = stop.node;
      entries[j].placement = StopDirection(network, stop.node, stop.nextNode);
      ++j;
    }
  }
  CheckInvariant(j == logos->logoCount, "j == logos->logoCount");
}

void ReleaseLogoList(RouteSlot* slot) {
  TableFree(slot->logos.entries);
  slot->logos.entries = nullptr;
  slot->logos.logoCount = 0;
}

int WriteRouteListing(const ListingSink& sink, const RouteResult* result, int k, const StopTable& table,
                      uint16_t stopCount) {
  // The summary lists the main route and the alternatives after it, as far as the slots hold one
  // without a gap.
  RouteTotals routes[ROUTE_SLOT_COUNT];
  size_t count = 0;
  routes[count++] = RouteTotals{result->slots[0].time, result->slots[0].distance};
  if (result->slots[1].links != nullptr) {
    for (int j = 1; j < ROUTE_SLOT_COUNT; ++j) {
      if (result->slots[j].links == nullptr) continue;
      routes[count++] = RouteTotals{result->slots[j].time, result->slots[j].distance};
    }
  }
  const RouteTotals listed{result->slots[k].time, result->slots[k].distance};
  WriteRouteListing(sink, k, table, stopCount, listed, std::span<const RouteTotals>(routes, count),
                    ShownDistanceUnit());
  return 0;
}

}  // namespace tarvik
