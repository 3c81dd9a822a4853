// Drawing the main map (312 x 279 pixels, as on the 640 x 480 screen) over a country-sized network:
// the 65,535-node perturbed grid of the route-search benchmark (same generator, same seed), with
// boundary lines, read from "bound.ra" on every redraw as the program does. Measured: the whole
// network at zoom step 0, and a window a tenth of the network's height at zoom step 4. Beside them,
// on the same links and the same window: a plain drawing that maps and draws every link of the
// network and leaves the cutting to the clip rectangle (no node band, no clipping in world
// coordinates), and cairo stroking the same visible segments into an image surface of the same size.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "map/map_view.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "platform/graphics.h"
#include "tools/writers/bound_writer.h"
#include "bench/common/grid_network.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace {

namespace fs = std::filesystem;

constexpr ScreenRect MAIN_MAP = {320, 446, 631, 168};

struct Fixture {
  fs::path dir;
  std::unique_ptr<RoadNetwork> network;
  WorldRect full{};
  size_t boundarySegments = 0;
  Fixture() {
    dir = fs::temp_directory_path() / ("tarvik_bench_map_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The route-search benchmark's network.
    NetworkBuilder b;
    AddBenchGrid(b);
    std::mt19937 rng(1994);  // the boundary lines' own
    std::string error;
    if (b.Write(dir.c_str(), &error) != 0) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      std::abort();
    }
    // Boundary lines: a wavy outline around the grid in 4,096 pieces and 16 inner province lines of
    // 256 pieces each, about 8,200 segments.
    std::vector<BoundarySegment> s;
    const int32_t lo = -200, hi = 30900;
    auto wave = [&](int i) { return static_cast<int32_t>(rng() % 300) - 150 + (i % 7) * 20; };
    const int per = 1024;
    auto edge = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool horizontal) {
      int32_t px = x0, py = y0;
      for (int i = 1; i <= per; ++i) {
        int32_t x = x0 + (x1 - x0) * i / per, y = y0 + (y1 - y0) * i / per;
        if (i < per) (horizontal ? y : x) += wave(i);
        s.push_back({int16_t(px), int16_t(py), int16_t(x), int16_t(y)});
        px = x;
        py = y;
      }
    };
    edge(lo, lo, hi, lo, true);
    edge(hi, lo, hi, hi, false);
    edge(hi, hi, lo, hi, true);
    edge(lo, hi, lo, lo, false);
    for (int k = 1; k <= 16; ++k) {
      int32_t x = k * 1800;
      int32_t px = x, py = 0;
      for (int i = 1; i <= 256; ++i) {
        int32_t y = i * 120, nx = x + wave(i) * 2;
        s.push_back({int16_t(px), int16_t(py), int16_t(nx), int16_t(y)});
        px = nx;
        py = y;
      }
    }
    boundarySegments = s.size();
    if (WriteBoundFile((dir / "bound.ra").c_str(), s.data(), s.size()) != 0) std::abort();
    network = std::make_unique<RoadNetwork>(dir.string());
    if (!LoadNetwork(*network, NET_LINKS | NET_NODES)) std::abort();
    NetworkBounds nb = network->Bounds();
    full = {nb.minX, nb.minY, nb.maxX, nb.maxY};
    SetVideoMode(VIDEO_VGA_16);
  }
  ~Fixture() {
    network.reset();
    fs::remove_all(dir);
  }
};

Fixture& Net() {
  static Fixture fixture;
  return fixture;
}

// The main map with the program's standard pens, showing the whole network (zoom step 0) or a
// window a tenth of its height about its centre (zoom step 4).
MapView* OpenView(bool zoomed) {
  Fixture& net = Net();
  static const uint8_t classColour[16] = {0, 12, 13, 5, 6, 2, 7, 9, 0, 12, 13, 5, 6, 2, 7, 0};
  MapView* v = MapViewCreate(*net.network, MAIN_MAP, net.full, 1, -1);
  SetBackgroundColour(v, 15);
  SetBoundaryPen(v, 3, 0xFFFF, 1);
  for (int c = 0; c < 16; ++c) SetClassPen(v, c, classColour[c], c == 15 ? 0 : c >= 9 ? 0xAAAA : 0xFFFF, 1);
  FitMapWindow(v);
  ScaleWindow(v->transform, 1100);
  if (zoomed) {
    // A tenth of the height about the centre, as narrow as can be: fitting to the viewport's
    // proportions then widens only the width.
    WorldRect w = net.full;
    int32_t cx = (w.x1 + w.x2) / 2, cy = (w.y1 + w.y2) / 2, h = (w.y2 - w.y1) / 10;
    SetMapWindow(v, WorldRect{cx, cy - h / 2, cx + 1, cy - h / 2 + h});
    FitMapWindow(v);
  }
  ApplyZoomVisibility(v, net.full);
  return v;
}

void Report(benchmark::State& state, const MapView* v) {
  state.counters["zoom"] = ZoomStep(GetWindow(v->transform), Net().full);
  state.counters["bandNodes"] = v->endNode - v->firstNode;
}

void DrawMap(benchmark::State& state, bool zoomed) {
  MapView* v = OpenView(zoomed);
  for (auto _ : state) {
    ClearMapView(v);
    DrawMapView(v);
  }
  Report(state, v);
  MapViewDestroy(v);
}

// The plain drawing: every link of every node, both directions, mapped and drawn inside the clip
// rectangle; the visible pens and colours are the same.
void PlainDraw(benchmark::State& state, bool zoomed) {
  MapView* v = OpenView(zoomed);
  const MapTransform* t = v->transform;
  const RoadNetwork& network = *Net().network;
  for (auto _ : state) {
    ClearMapView(v);
    ClipToView(v);
    for (uint32_t i = 0; i < network.NodeCount(); ++i) {
      LinkSpan span = network.LinkRange(static_cast<NodeIndex>(i));
      for (LinkIndex j = span.first; j < span.end; ++j) {
        const MapPen& p = v->classPens[network.LinkClass(j)];
        if (!p.visible) continue;
        NodeIndex k = network.LinkTarget(j);
        SetColor(p.colour);
        SetLineStyle(p.lineStyle);
        MoveTo(WorldToScreenX(t, network.NodeX(static_cast<NodeIndex>(i))),
               WorldToScreenY(t, network.NodeY(static_cast<NodeIndex>(i))));
        LineTo(WorldToScreenX(t, network.NodeX(k)), WorldToScreenY(t, network.NodeY(k)));
      }
    }
    SetLineStyle(0xFFFF);
    UnclipView();
  }
  Report(state, v);
  MapViewDestroy(v);
}

// cairo on the same visible, clipped segments (collected once), stroked one-pixel wide without
// antialiasing into a 312 x 279 image: the cost of the rasterising alone, without the band walk.
void CairoDraw(benchmark::State& state, bool zoomed) {
  MapView* v = OpenView(zoomed);
  const MapTransform* t = v->transform;
  const WorldRect window = GetWindow(t);
  const ScreenRect vp = GetViewport(t);
  struct Line {
    double x1, y1, x2, y2;
    uint8_t colour;
  };
  std::vector<Line> lines;
  const RoadNetwork& network = *Net().network;
  for (uint32_t i = v->firstNode; i < v->endNode; ++i) {
    LinkSpan span = network.LinkRange(static_cast<NodeIndex>(i));
    for (LinkIndex j = span.first; j < span.end; ++j) {
      NodeIndex k = network.LinkTarget(j);
      if (!(k > i || k < v->firstNode) || !v->classPens[network.LinkClass(j)].visible) continue;
      WorldSegment s = {network.NodeX(static_cast<NodeIndex>(i)), network.NodeY(static_cast<NodeIndex>(i)),
                        network.NodeX(k), network.NodeY(k)};
      if (!ClipSegment(window, &s)) continue;
      ScreenSegment l = WorldSegmentToScreen(t, s);
      lines.push_back({l.a.x - vp.x1 + 0.5, l.a.y - vp.y1 + 0.5, l.b.x - vp.x1 + 0.5, l.b.y - vp.y1 + 0.5,
                       v->classPens[network.LinkClass(j)].colour});
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 312, 279);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Line& l : lines) {
      cairo_set_source_rgb(cr, (l.colour & 4) ? 0.7 : 0, (l.colour & 2) ? 0.7 : 0, (l.colour & 1) ? 0.7 : 0);
      cairo_move_to(cr, l.x1, l.y1);
      cairo_line_to(cr, l.x2, l.y2);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  state.counters["segments"] = static_cast<double>(lines.size());
  Report(state, v);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  MapViewDestroy(v);
}

void BM_MapViewWholeNetwork(benchmark::State& state) { DrawMap(state, false); }
void BM_MapViewZoomedTenth(benchmark::State& state) { DrawMap(state, true); }
void BM_PlainEveryLinkWholeNetwork(benchmark::State& state) { PlainDraw(state, false); }
void BM_PlainEveryLinkZoomedTenth(benchmark::State& state) { PlainDraw(state, true); }
void BM_CairoSameSegmentsWholeNetwork(benchmark::State& state) { CairoDraw(state, false); }
void BM_CairoSameSegmentsZoomedTenth(benchmark::State& state) { CairoDraw(state, true); }

BENCHMARK(BM_MapViewWholeNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapViewZoomedTenth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEveryLinkWholeNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEveryLinkZoomedTenth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSameSegmentsWholeNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSameSegmentsZoomedTenth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
