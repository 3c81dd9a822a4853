// Fuzz target: the part loader over a whole data directory image ("qivdata.ra", "minmax.ra",
// "unicorn.ra", "params.ra", "nlevels.ra" in one container input, see fuzz/common/fuzz_files.h).
// A loaded network is walked link by link and searched, so that anything the loader lets through
// must be safe for the model, the route search and the map, which draws it (by class and by level,
// with a route overlay) into a view of the whole network and into a zoomed one. Releasing must give
// back every table.
#include <cstddef>
#include <cstdint>

#include "map/map_view.h"
#include "platform/graphics.h"
#include "screen/report.h"
#include "dataset/route_workspace.h"
#include "fuzz/common/fuzz_files.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "network/route_search.h"
#include "platform/table_alloc.h"
#include "tests/support/load_outcome.h"

using namespace tarvik;

namespace {

const std::vector<const char*> FILES = {NETWORK_FILE, BOUNDS_FILE, LENGTH_UNIT_FILE, PARAMS_FILE, "nlevels.ra"};

void Quiet(Severity, const char*) {}

// What a loaded links part promises: ranges that tile 0..L in node order, targets that are nodes,
// no zero length.
void CheckLinks(const RoadNetwork& net) {
  const uint16_t n = net.NodeCount();
  const uint32_t l = net.LinkCount();
  LinkIndex expected = 0;
  for (uint32_t node = 0; node < n; ++node) {
    LinkSpan span = net.LinkRange(static_cast<NodeIndex>(node));
    FUZZ_CHECK(span.first == expected && span.first <= span.end && span.end <= l);
    for (LinkIndex k = span.first; k < span.end; ++k) {
      FUZZ_CHECK(net.LinkTarget(k) < n);
      FUZZ_CHECK(net.LinkLength(k) >= 1);
      LinkIndex back = net.ReverseLink(k);
      FUZZ_CHECK(back == NOROAD || back < l);
    }
    expected = span.end;
  }
  FUZZ_CHECK(expected == l);
}

constexpr ScreenRect VIEWPORT = {320, 446, 631, 168};

// Draws the network with every pen visible into a view on window, the route's nodes as overlay 0.
void Draw(const RoadNetwork& net, WorldRect window, uint16_t* routeNodes, uint16_t routeCount) {
  MapView* view = MapViewCreate(net, VIEWPORT, window, 1, -1);
  FUZZ_CHECK(view != nullptr);
  for (int c = 0; c < MAP_CLASS_PENS; ++c) SetClassPen(view, c, static_cast<uint8_t>(1 + c % 15), 0xFFFF, 1);
  for (int l = 0; l < MAP_LEVEL_PENS; ++l) SetLevelPen(view, l, static_cast<uint8_t>(9 + l), 0xF0F0, 1);
  SetOverlayPen(view, 0, 14, OVERLAY_THICK, 1);
  if (routeNodes) SetOverlay(view, 0, routeNodes, routeCount);
  DrawMapView(view);
  DrawOverlays(view);
  SetOverlay(view, 0, nullptr, 0);
  MapViewDestroy(view);
}

void DrawNetwork(const RoadNetwork& net, const std::vector<uint16_t>& routeNodes) {
  const NetworkBounds b = net.Bounds();
  uint16_t* nodes = routeNodes.empty() ? nullptr : const_cast<uint16_t*>(routeNodes.data());
  const uint16_t count = static_cast<uint16_t>(routeNodes.size());
  Draw(net, WorldRect{b.minX, b.minY, b.maxX, b.maxY}, nodes, count);
  if (net.NodeCount() > 0) {
    const int32_t x = net.NodeX(0), y = net.NodeY(0);
    Draw(net, WorldRect{x - 50, y - 40, x + 50, y + 40}, nodes, count);
  }
}

std::vector<uint16_t> lastRouteNodes;

void Search(RouteWorkspace& data, NodeIndex a, NodeIndex b) {
  RouteLinks route = data.search.ComputeRoute(a, b).links;
  if (!route) return;
  uint32_t minutes = 0;
  uint16_t distance = 0;
  data.search.RouteTotals(a, &minutes, &distance);
  uint32_t count = 0;
  lastRouteNodes.assign(1, a);
  while (route[count] != NOROAD) {
    FUZZ_CHECK(route[count] < data.network.LinkCount());
    if (lastRouteNodes.size() < 0xFFFF) lastRouteNodes.push_back(data.network.LinkTarget(route[count]));
    ++count;
    FUZZ_CHECK(count <= data.network.LinkCount());
  }
  uint16_t m = 0, d = 0, sm = 0, sd = 0;
  for (int k = 0; k < 2; ++k) {
    LinkIndex* alt = data.alternatives.Next(a, b, 50, &m, &d, &sm, &sd);
    if (!alt) break;
    for (uint32_t i = 0; alt[i] != NOROAD; ++i)
      FUZZ_CHECK(alt[i] < data.network.LinkCount() && i < data.network.LinkCount());
  }
  data.alternatives.Clear();
  FreeRoute(route);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    SetAlertHandler(Quiet);
    return SetVideoMode(VIDEO_VGA_16) > 0;
  }();
  FUZZ_CHECK(once);
  lastRouteNodes.clear();
  fuzzfiles::WriteContainer(data, size, FILES);
  const long live = TableLiveCount();
  {
    RouteWorkspace workspace(fuzzfiles::ScratchDir());
    RoadNetwork& net = workspace.network;

    // The byte before the first marker chooses the order in which the parts are asked for.
    const uint8_t order = size > 0 && data[0] != '\n' ? data[0] : 0;
    int r;
    switch (order % 3) {
      case 1:  // nodes first, then the rest
        if (!LoadNetwork(net, NET_NODES)) FUZZ_CHECK(net.loadedParts == 0);
        r = PartsOrFailure(LoadNetwork(net, NET_LINKS | NET_ROUTING | NET_NODES));
        break;
      case 2:  // routing alone (its node count from the file), then the rest
        if (!LoadNetwork(net, NET_ROUTING)) FUZZ_CHECK(net.loadedParts == 0);
        r = PartsOrFailure(LoadNetwork(net, NET_LINKS | NET_ROUTING | NET_NODES));
        break;
      default:
        r = PartsOrFailure(LoadNetwork(net, NET_LINKS | NET_ROUTING | NET_NODES));
        break;
    }
    FUZZ_CHECK((net.loadedParts & ~(NET_LINKS | NET_ROUTING | NET_NODES)) == 0);
    FUZZ_CHECK(r != -1 || !net.HasParts(NET_LINKS | NET_ROUTING | NET_NODES));
    LoadNodeLevels(net);
    if (r != -1) {
      FUZZ_CHECK(net.HasParts(NET_LINKS | NET_ROUTING | NET_NODES));
      CheckLinks(net);
      const uint16_t n = net.NodeCount();
      for (uint32_t node = 0; node < n; ++node) {
        FUZZ_CHECK(net.NodeLevel(static_cast<NodeIndex>(node)) <= 3);
        (void)net.NodeX(static_cast<NodeIndex>(node));
      }
      for (uint16_t c = 0; c < 16; ++c) FUZZ_CHECK(net.ClassSpeed(c) >= 1 && net.ClassSpeed(c) <= 255);
      if (n >= 2) {
        Search(workspace, 0, static_cast<NodeIndex>(n - 1));
        Search(workspace, static_cast<NodeIndex>(n - 1), 0);
        Search(workspace, static_cast<NodeIndex>(n / 2), 0);
      }
      DrawNetwork(net, lastRouteNodes);
    }
    // Releasing writes "params.ra" back when the routing part is held.
    LoadNetwork(net, 0);
    FUZZ_CHECK(net.loadedParts == 0);
  }
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}
