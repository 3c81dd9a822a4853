// Line drawing and font text on the 640 x 480 screen, beside Cairo drawing the same segments into
// an image of the same size with antialiasing off.
//   bench_graphics
// Segments: 100,000, the same for every contender (fixed seed); half lie inside the screen, half
// reach outside it and are clipped. Text: 10,000 strings of 8 to 40 characters in helv 12.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/graphics.h"

using namespace tarvik;

namespace {

struct Segment {
  int16_t x0, y0, x1, y1;
  uint8_t colour;
};

const std::vector<Segment>& Segments() {
  static const std::vector<Segment> segments = [] {
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> inX(0, 639), inY(0, 479), outX(-640, 1279), outY(-480, 959);
    std::uniform_int_distribution<int> colour(1, 15);
    std::vector<Segment> s;
    for (int i = 0; i < 100000; ++i) {
      Segment g;
      if (i % 2 == 0) {
        g = {int16_t(inX(rng)), int16_t(inY(rng)), int16_t(inX(rng)), int16_t(inY(rng)), 0};
      } else {
        // At least one end outside the screen.
        do {
          g = {int16_t(outX(rng)), int16_t(outY(rng)), int16_t(outX(rng)), int16_t(outY(rng)), 0};
        } while (g.x0 >= 0 && g.x0 < 640 && g.y0 >= 0 && g.y0 < 480 && g.x1 >= 0 && g.x1 < 640 && g.y1 >= 0 &&
                 g.y1 < 480);
      }
      g.colour = uint8_t(colour(rng));
      s.push_back(g);
    }
    return s;
  }();
  return segments;
}

const std::vector<std::string>& Strings() {
  static const std::vector<std::string> strings = [] {
    std::mt19937 rng(7);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz 0123456789.-";
    std::uniform_int_distribution<int> len(8, 40), pick(0, int(letters.size()) - 1);
    std::vector<std::string> s;
    for (int i = 0; i < 10000; ++i) {
      std::string t;
      for (int n = len(rng); n > 0; --n) t += letters[size_t(pick(rng))];
      s.push_back(t);
    }
    return s;
  }();
  return strings;
}

void OurLines(benchmark::State& state) {
  ResetGraphics();
  SetVideoMode(VIDEO_BEST);
  const auto& segs = Segments();
  for (auto _ : state) {
    for (const Segment& s : segs) {
      SetColor(s.colour);
      MoveTo(s.x0, s.y0);
      LineTo(s.x1, s.y1);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segs.size()));
}
BENCHMARK(OurLines)->Unit(benchmark::kMillisecond);

void OurDottedLines(benchmark::State& state) {
  ResetGraphics();
  SetVideoMode(VIDEO_BEST);
  SetLineStyle(0xAAAA);
  const auto& segs = Segments();
  for (auto _ : state) {
    for (const Segment& s : segs) {
      SetColor(s.colour);
      MoveTo(s.x0, s.y0);
      LineTo(s.x1, s.y1);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segs.size()));
}
BENCHMARK(OurDottedLines)->Unit(benchmark::kMillisecond);

// Cairo: one stroke a segment (each has its own colour, as on the map), pixel-centred, 1 wide.
void CairoLines(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  const auto& segs = Segments();
  for (auto _ : state) {
    for (const Segment& s : segs) {
      cairo_set_source_rgb(cr, (s.colour & 4) ? 0.67 : 0, (s.colour & 2) ? 0.67 : 0, (s.colour & 1) ? 0.67 : 0);
      cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
      cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segs.size()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(CairoLines)->Unit(benchmark::kMillisecond);

void OurText(benchmark::State& state) {
  ResetGraphics();
  SetVideoMode(VIDEO_BEST);
  if (RegisterFonts(HostToDosPath(TARVIK_FONT_FILE).c_str()) <= 0 || SetFont("t'helv'h12b") != 0) {
    state.SkipWithError("helvb.fon cannot be registered");
    return;
  }
  const auto& strings = Strings();
  for (auto _ : state) {
    int i = 0;
    for (const std::string& s : strings) {
      SetColor(int16_t(1 + i % 15));
      MoveTo(int16_t((i * 37) % 600), int16_t((i * 13) % 470));
      OutText(s.c_str());
      ++i;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
}
BENCHMARK(OurText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
