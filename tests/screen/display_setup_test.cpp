// The palette and map colour files with their monochrome variants, font selection, and the pens
// that the map views get.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/display_setup.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "control_fixture.h"
#include "control/start_up.h"
#include "map/map_view.h"
#include "map/standard_view.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "screen/ui_state.h"
#include "tools/writers/colour_writer.h"

using namespace tarvik;

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<uint8_t> Sequence(size_t n, uint8_t start) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((start + i) & 15);
  return v;
}

TEST(Palettes, BuiltInTablesAgreeWithTheDataWriters) {
  // Two transcriptions of the same tables, made independently.
  EXPECT_EQ(std::memcmp(DEFAULT_UI_PALETTE.colour, STANDARD_UI_PALETTE, UI_PALETTE_BYTES), 0);
  EXPECT_EQ(std::memcmp(MONOCHROME_UI_PALETTE.colour, STANDARD_UI_PALETTE_MONO, UI_PALETTE_BYTES), 0);
  EXPECT_EQ(std::memcmp(DEFAULT_MAP_COLOURS.colour, STANDARD_MAP_COLOURS, MAP_COLOUR_BYTES), 0);
  // The monochrome map table: background 0, classes 0 and 15 in 0, the other classes 7 (grey,
  // white in the two-colour mode), everything else 15.
  for (int i = 0; i < MAP_COLOUR_COUNT; ++i) {
    const bool zero = i == MC_BACKGROUND || i == MC_CLASS || i == MC_CLASS + 15;
    const bool road = i > MC_CLASS && i < MC_CLASS + 15;
    EXPECT_EQ(MONOCHROME_MAP_COLOURS[i], zero ? 0 : road ? 7 : 15) << i;
  }
  for (int c = 0; c < 16; ++c) EXPECT_EQ(CLASS_LINE_STYLE[c], c <= 8 ? 0xFFFF : c <= 14 ? 0xAAAA : 0) << c;
}

TEST(Palettes, UiPaletteFile) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  const std::string path = dir + "/pcol.dat";
  const std::vector<uint8_t> colour = Sequence(21, 1), mono = Sequence(21, 9);
  std::vector<uint8_t> both = colour;
  both.insert(both.end(), mono.begin(), mono.end());
  struct Case {
    const char* what;
    int fileBytes;  // -1: no file
    bool mono;
    UiPalette expected;
  };
  UiPalette colourRecord{}, monoRecord{}, shortColour = DEFAULT_UI_PALETTE, shortMono = DEFAULT_UI_PALETTE;
  std::memcpy(colourRecord.colour, colour.data(), 21);
  std::memcpy(monoRecord.colour, mono.data(), 21);
  std::memcpy(shortColour.colour, colour.data(), 10);
  std::memcpy(shortMono.colour, mono.data(), 5);
  const Case cases[] = {
      {"no file", -1, false, DEFAULT_UI_PALETTE},
      {"no file, monochrome", -1, true, MONOCHROME_UI_PALETTE},
      {"both records", 42, false, colourRecord},
      {"both records, monochrome", 42, true, monoRecord},
      {"colour record only, monochrome: nothing at 21", 21, true, DEFAULT_UI_PALETTE},
      {"10 bytes", 10, false, shortColour},
      {"26 bytes, monochrome", 26, true, shortMono},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    ASSERT_NE(SetVideoMode(18), 0);
    std::remove(path.c_str());
    if (c.fileBytes >= 0) WriteBytes(path, std::vector<uint8_t>(both.begin(), both.begin() + c.fileBytes));
    Ui().monochrome = c.mono;
    LoadUiPalette(HostToDosPath(path.c_str()).c_str());
    EXPECT_EQ(std::memcmp(Ui().uiPalette.colour, c.expected.colour, 21), 0);
    // The markers take the panel text colour.
    EXPECT_EQ(Ui().iconColours.place[0], c.expected[UI_PANEL_TEXT]);
    EXPECT_EQ(Ui().iconColours.place[1], c.expected[UI_PANEL_TEXT]);
    EXPECT_EQ(Ui().iconColours.ring[0], c.expected[UI_PANEL_TEXT]);
    EXPECT_EQ(Ui().iconColours.ring[1], c.expected[UI_PANEL_TEXT]);
  }
  // A two-colour mode makes the program monochrome.
  ResetAll();
  ASSERT_NE(SetVideoMode(17), 0);
  std::remove(path.c_str());
  LoadUiPalette(HostToDosPath(path.c_str()).c_str());
  EXPECT_TRUE(Ui().monochrome);
  EXPECT_EQ(std::memcmp(Ui().uiPalette.colour, MONOCHROME_UI_PALETTE.colour, 21), 0);
  ResetAll();
}

TEST(Palettes, MapColourFile) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  const std::vector<uint8_t> bytes = Sequence(35, 4);
  struct Case {
    const char* what;
    int fileBytes;
    bool mono;
  };
  const Case cases[] = {{"no file", -1, false},
                        {"whole file", 35, false},
                        {"12 bytes", 12, false},
                        {"monochrome ignores the file", 35, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiState ui;
    UiStateScope uiScope(ui);
    std::remove((dir + "/colors.dat").c_str());
    if (c.fileBytes >= 0)
      WriteBytes(dir + "/colors.dat", std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.fileBytes));
    Ui().monochrome = c.mono;
    LoadMapColours(HostToDosPath(dir.c_str()));
    for (int i = 0; i < MAP_COLOUR_COUNT; ++i) {
      const int expected = c.mono ? MONOCHROME_MAP_COLOURS[i] : i < c.fileBytes ? bytes[i] : DEFAULT_MAP_COLOURS[i];
      EXPECT_EQ(Ui().mapColours[i], expected) << i;
    }
  }
}

TEST(Fonts, SelectFontReturnsThePreviousHeight) {
  ResetAll();
  ASSERT_NE(SetVideoMode(18), 0);
  EXPECT_EQ(SelectFont(12), -1);  // nothing registered yet
  EXPECT_EQ(Ui().layout.font.pixHeight, 0);
  ASSERT_GT(RegisterFonts(HostToDosPath((BinDir() + "/helvb.fon").c_str()).c_str()), 0);
  EXPECT_EQ(SelectFont(12), 0);  // the first selection: no font before, which is not a failure
  EXPECT_EQ(Ui().layout.font.pixHeight, 12);
  EXPECT_EQ(SelectFont(20), 12);
  EXPECT_EQ(SelectFont(37), 20);
  const int16_t big = Ui().layout.font.pixHeight;
  EXPECT_GE(big, 27);  // best fit: the nearest strike
  EXPECT_EQ(SelectFont(12), big);
  EXPECT_EQ(std::string(Ui().layout.font.faceName), "helv");
  UnregisterFonts();
  EXPECT_EQ(SelectFont(14), -1);
  EXPECT_EQ(Ui().layout.font.pixHeight, 12);  // the record keeps the font that was current
  ResetAll();
}

TEST(Fonts, ProgramPathWithoutDirectoryUsesTheCurrentDirectory) {
  const ScratchDir dirScratch = MakeTempDir();
  const std::string dir = dirScratch.str();
  std::filesystem::copy_file(BinDir() + "/helvb.fon", dir + "/helvb.fon");
  const std::vector<uint8_t> colour = Sequence(21, 2);
  WriteBytes(dir + "/pcol.dat", colour);
  const std::string cwd = std::filesystem::current_path().string();
  ResetAll();
  ASSERT_NE(SetVideoMode(18), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const int result = SetUpFonts("TARVIK.EXE", 12);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::memcmp(Ui().uiPalette.colour, colour.data(), 21), 0);
  EXPECT_EQ(Ui().layout.font.pixHeight, 12);
  ResetAll();
}

class MapPens : public testing::Test {
 protected:
  void SetUp() override {
    dataDir_ = MakeFixtureData();
    ASSERT_TRUE(StartScreen(workspace_, dataDir_.str()));
  }
  void TearDown() override { ResetAll(); }
  ScratchDir dataDir_;
  TestWorkspace workspace_;
};

TEST_F(MapPens, StandardAndOverviewPens) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Ui().monochrome = mono;
    Ui().mapColours = mono ? MONOCHROME_MAP_COLOURS : DEFAULT_MAP_COLOURS;
    MapView* view = OpenMapView(workspace_.network(), ScreenRect{320, 446, 631, 168});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->background.colour, Ui().mapColours[MC_BACKGROUND]);
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(view->classPens[c].colour, Ui().mapColours[MC_CLASS + c]) << c;
      EXPECT_EQ(view->classPens[c].lineStyle, CLASS_LINE_STYLE[c]) << c;
      EXPECT_NE(view->classPens[c].visible, 0) << c;
    }
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(view->levelPens[l].colour, 0);
      EXPECT_EQ(view->levelPens[l].lineStyle, 0);
      EXPECT_NE(view->levelPens[l].visible, 0);
    }
    EXPECT_EQ(view->boundaryPen.colour, Ui().mapColours[MC_BOUNDARY]);
    EXPECT_EQ(view->boundaryPen.lineStyle, 0xFFFF);
    EXPECT_EQ(view->boundaryPen.visible != 0, !mono);  // no boundary on the main map in monochrome
    for (int k = 0; k < 4; ++k) {
      const OverlayPen pen = GetOverlayPen(view, k);
      EXPECT_EQ(pen.colour, Ui().mapColours[MC_OVERLAY + k]);
      EXPECT_EQ(pen.width, OVERLAY_THICK);
    }
    // The window holds the whole network, widened by a tenth.
    const WorldRect w = view->transform->window, f = Ui().layout.fullWindow;
    EXPECT_LT(w.x1, f.x1);
    EXPECT_GT(w.x2, f.x2);
    EXPECT_LT(w.y1, f.y1);
    EXPECT_GT(w.y2, f.y2);

    ApplyOverviewColours(view);
    EXPECT_EQ(view->background.colour, Ui().uiPalette[UI_OVERVIEW]);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(view->classPens[c].visible, 0) << c;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(GetOverlayPen(view, k).width, 1);
    EXPECT_EQ(view->boundaryPen.colour, Ui().uiPalette[UI_OVERVIEW_BOUNDARY]);
    EXPECT_NE(view->boundaryPen.visible, 0);  // also in monochrome
    MapViewDestroy(view);
  }
}

TEST_F(MapPens, OpenedWindowIsTheNetworkFittedToTheScreenThenWidenedByATenth) {
  // The main map's rectangle of the 640 x 480 layout and a tall, narrow one: one is widened across,
  // the other up and down, before the tenth is added about the centre.
  for (const ScreenRect rect : {ScreenRect{320, 446, 631, 168}, ScreenRect{10, 400, 60, 20}}) {
    MapView* view = OpenMapView(workspace_.network(), rect);
    ASSERT_NE(view, nullptr);
    MapTransform expected{};
    SetViewport(&expected, rect);
    SetWindow(&expected, FitWindowToAspect(GetViewport(&expected), Ui().layout.fullWindow, 4.0 / 640, 3.0 / 480));
    ScaleWindow(&expected, 1100);
    const WorldRect got = GetWindow(view->transform), want = GetWindow(&expected);
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
    EXPECT_EQ(view->transform->windowWidth, want.x2 - want.x1);
    EXPECT_EQ(view->transform->windowHeight, want.y2 - want.y1);
    MapViewDestroy(view);
  }
}

TEST_F(MapPens, FullWindowIsTheNetworkBounds) {
  const NetworkBounds b = workspace_.network().Bounds();
  EXPECT_EQ(Ui().layout.fullWindow.x1, b.minX);
  EXPECT_EQ(Ui().layout.fullWindow.y1, b.minY);
  EXPECT_EQ(Ui().layout.fullWindow.x2, b.maxX);
  EXPECT_EQ(Ui().layout.fullWindow.y2, b.maxY);
  EXPECT_EQ(b.minX, 1000);
  EXPECT_EQ(b.maxY, 1000 + 5 * 800);
}

}  // namespace
