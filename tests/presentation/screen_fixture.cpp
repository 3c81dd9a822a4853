#include "tests/presentation/screen_fixture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <map>

#include "control/program.h"
#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "presentation/route_listing.h"
#include "presentation/route_panel.h"
#include "presentation/stop_table.h"
#include "screen/display_setup.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/report.h"
#include "screen/status_line.h"
#include "tests/presentation/golden_text.h"
#include "control/main_screen.h"
#include "control/start_up.h"
#include "screen/ui_state.h"
#include "tools/writers/bound_writer.h"
#include "tests/support/fresh_program.h"

using namespace tarvik;

namespace {

struct Town {
  const char* name;
  uint16_t x;
  uint16_t y;
};

// World units of a tenth of a kilometre.
const Town TOWNS[] = {
    {"Istanbul", 1000, 8000},      {"Izmit", 2400, 7600},   {"Sakarya", 3200, 7700},        {"Duzce", 4200, 7500},
    {"Bolu", 5000, 7200},          {"Gerede", 5800, 7000},  {"Kizilcahamam", 6400, 6200},   {"+Kazan", 6700, 5700},
    {"Orvel Kizilay", 6900, 5300}, {"Ankara", 7000, 5000},  {"Bursa", 1800, 6400},          {"Bilecik", 3200, 6300},
    {"Eskisehir", 4200, 5400},     {"Polatli", 5700, 5000}, {"Yenice~Bilecik", 2600, 7000}, {"G\xF6lbasi", 7400, 4700},
    {"Camlidere", 6600, 6500},     {"Adakale", 7700, 8500},
};

struct Corridor {
  const char* road;
  uint16_t roadClass;
  std::vector<const char*> towns;
};

const Corridor CORRIDORS[] = {
    {"O-4(TEM)", 8, {"Istanbul", "Izmit", "Sakarya", "Duzce", "Bolu", "Gerede"}},
    {"E89;D750", 1, {"Gerede", "Kizilcahamam", "+Kazan", "Orvel Kizilay", "Ankara"}},
    {"O-33", 8, {"Izmit", "Yenice~Bilecik", "Bilecik"}},
    {"E90;D200", 1, {"Bilecik", "Eskisehir", "Polatli", "Ankara"}},
    {"D575", 3, {"Bursa", "Bilecik"}},
    {"D130", 2, {"Bursa", "Izmit"}},
    {"D140", 3, {"Sakarya", "Bilecik"}},
    {"D750", 2, {"Ankara", "G\xF6lbasi"}},
    {"", 4, {"Bolu", "Eskisehir"}},
    {"D765", 1, {"Gerede", "Camlidere", "Ankara"}},
};

// Links of at most 90 km; a longer stretch gets unnamed nodes in between.
constexpr double MAX_PIECE = 900.0;

void KeysEnded() {}

}  // namespace

void BuildDemoCountry(Fixture* fixture) {
  for (const Town& t : TOWNS) fixture->Node(t.x, t.y, t.name);
  for (const Corridor& c : CORRIDORS) {
    for (size_t i = 0; i + 1 < c.towns.size(); ++i) {
      uint32_t a = DemoTown(*fixture, c.towns[i]);
      uint32_t b = DemoTown(*fixture, c.towns[i + 1]);
      double dx = double(fixture->nodes[b].x) - fixture->nodes[a].x;
      double dy = double(fixture->nodes[b].y) - fixture->nodes[a].y;
      // Roads wind: 1.2 times the straight line.
      double length = std::sqrt(dx * dx + dy * dy) * 1.2;
      int pieces = static_cast<int>(std::ceil(length / MAX_PIECE));
      uint32_t from = a;
      for (int p = 1; p <= pieces; ++p) {
        uint32_t to = b;
        if (p < pieces) {
          // A slight bend, so that the corridors do not look ruled.
          double t = double(p) / pieces;
          double bend = (p % 2 ? 60.0 : -60.0);
          to = fixture->Node(static_cast<uint16_t>(fixture->nodes[a].x + dx * t + bend),
                             static_cast<uint16_t>(fixture->nodes[a].y + dy * t - bend));
        }
        fixture->Road(from, to, c.roadClass, static_cast<uint16_t>(std::lround(length / pieces)), c.road);
        from = to;
      }
    }
  }
}

uint32_t DemoTown(const Fixture& fixture, const std::string& name) {
  for (uint32_t i = 0; i < fixture.nodes.size(); ++i) {
    if (fixture.nodes[i].place == name) return i;
  }
  ADD_FAILURE() << "no town " << name;
  return 0;
}

std::string BinDirectory() {
  const char* bin = std::getenv("TARVIK_BIN");
  return bin != nullptr ? bin : ".";
}

void ResetEverything() {
  FreshProgram();
  ResetPrinter();
  ResetKeyboard();
  ResetGraphics();
}

bool StartDemoScreen(Fixture* fixture, int16_t mode, bool monochromeSwitch) {
  ResetEverything();
  if (monochromeSwitch) Ui().monochrome = true;
  if (!fixture->Load()) return false;
  // The country's outline and a coast, for the overview map.
  const BoundarySegment outline[] = {
      {400, 4400, 7800, 4400}, {7800, 4400, 7800, 8600}, {7800, 8600, 400, 8600}, {400, 8600, 400, 4400},
      {400, 7300, 1500, 7100}, {1500, 7100, 2300, 7300}, {2300, 7300, 400, 7300},
  };
  std::string bound = HostToDosPath(fixture->directory.c_str()) + "\\bound.ra";
  if (WriteBoundFile(bound.c_str(), outline, sizeof outline / sizeof outline[0]) != 0) {
    ADD_FAILURE() << "bound.ra";
    return false;
  }
  if (SetVideoMode(mode) == 0) {
    ADD_FAILURE() << "no mode " << mode;
    return false;
  }
  Ui().layout.video = GetVideoConfig();
  const std::string program = HostToDosPath((BinDirectory() + "/tarvik").c_str());
  if (SetUpFonts(program.c_str(), 12) == -1) {
    ADD_FAILURE() << "no font beside " << program;
    return false;
  }
  LayoutCellMetrics();
  DrawFrame();
  InstallStatusAlerts();
  PrepareMapColours(fixture->Data().network);
  DrawMainScreen(fixture->Data().network);
  return true;
}

void UseKeys(const std::string& script) {
  KeyScript steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(script.c_str(), &steps, &error)) << error;
  SetScriptKeySource(steps);
  SetKeyEndHandler(KeysEnded);
}

void ExpectPngMatchesGolden(const std::string& pngPath, const std::string& name) {
  ASSERT_TRUE(std::filesystem::exists(pngPath)) << "no screenshot " << pngPath;
  EXPECT_EQ(ComparePngWithGolden(pngPath, GoldenDirectory(), name, TestOutputDirectory()), "");
}
