/*
 * Builds the control tests' world in two independent halves. One writes a small grid network with
 * its names and boundary lines to a scratch directory and remembers each place's node in a map
 * shared by the file. The other resets the program's global state, loads such a directory into the
 * caller's workspace and draws the main screen. A test makes the data first, then starts the
 * screen, then hands over its keys, since starting the screen resets the keyboard.
 */
#include "control_fixture.h"

#include "tests/support/fresh_program.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>

#include "control/main_screen.h"
#include "control/program.h"
#include "control/start_up.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/display.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screen/display_setup.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/report.h"
#include "screen/status_line.h"
#include "screen/ui_state.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace {
// Filled by MakeFixtureData and emptied at its next call, so it describes the most recently made
// directory only.
std::map<std::string, NodeIndex> fixtureNodes;
// Does nothing on purpose: as the end handler it takes the place of ending the process.
void KeysEnded() {}
}  // namespace

// The order matters: a name's index is its grid position, the last name is the one left unjoined,
// and the entry field test takes the last but one as its overlong name. The literals are split
// after the escapes because a hex escape runs on through following hex digits, such as the first a
// of "anakkale".
const std::vector<std::string>& FixturePlaceNames() {
  // Enough names for a list longer than its rows; two with ISO 8859-1 letters (\xC7 = C cedilla,
  // \xFC = u umlaut).
  static const std::vector<std::string> names = {
      "Adana",
      "Adapazari",
      "Adiyaman",
      "Afyon",
      "Agri",
      "Aksaray",
      "Amasya",
      "Ankara",
      "Antakya",
      "Antalya",
      "Ardahan",
      "Artvin",
      "Aydin",
      "Balikesir",
      "Bartin",
      "Batman",
      "Bayburt",
      "Bilecik",
      "Bingol",
      "Bitlis",
      "Bolu",
      "Burdur",
      "Bursa",
      "\xC7"
      "anakkale",
      "\xC7"
      "ankiri",
      "\xC7"
      "orum",
      "Denizli",
      "D\xFC"
      "zce",
      "Edirne",
      "Elazig",
      "Erzincan",
      "Erzurum",
      "Eskisehir",
      // Wider than the entry box in the 12-pixel font.
      "Kucukcekmece Buyuksehir Merkez Mahallesi Yukari",
      // On no road: no route reaches it.
      "Yozgat",
  };
  return names;
}

ScratchDir MakeTempDir() { return ScratchDir("tarvik-control"); }

ScratchDir MakeFixtureData() {
  ScratchDir dir = MakeTempDir();
  const std::string dos = HostToDosPath(dir.str().c_str());
  const auto& names = FixturePlaceNames();
  NetworkBuilder b;
  // The places on a 6-wide grid, each joined to its right and upper neighbour.
  const int n = static_cast<int>(names.size());
  // Column is i % 6 and row is i / 6: place 8 is in column 2, row 1, at (2800, 1800).
  for (int i = 0; i < n; ++i)
    b.AddNode(static_cast<uint16_t>(1000 + (i % 6) * 900), static_cast<uint16_t>(1000 + (i / 6) * 800));
  std::vector<uint32_t> across, up;
  const int joined = n - 1;  // the last place stays on its own
  for (int i = 0; i < joined; ++i) {
    // Column 5 has no right neighbour. Testing i + 1 against joined keeps place 33 from being
    // linked to the lone place 34.
    if (i % 6 != 5 && i + 1 < joined) across.push_back(b.AddRoad(i, i + 1, 2, 90));
    // The place above is six further on; place 28 gets no road up, as that would reach place 34.
    if (i + 6 < joined) up.push_back(b.AddRoad(i, i + 6, 3, 80));
  }
  std::string error;
  EXPECT_EQ(b.Write(dos.c_str(), &error), 0) << error;
  std::vector<PlaceNameInput> places;
  fixtureNodes.clear();
  for (int i = 0; i < n; ++i) {
    places.push_back(PlaceNameInput{names[i], {b.FileNode(i)}});
    // The node is kept as the builder numbers it for the file, not as the loop index i.
    fixtureNodes[names[i]] = b.FileNode(i);
  }
  EXPECT_TRUE(WritePlaceNameFiles(dos.c_str(), places, static_cast<uint16_t>(n), NameTableWriterOptions{}, &error))
      << error;
  std::vector<RoadNameInput> roads = {{"D100", {}}, {"D200", {}}};
  // A road is listed under its name by both of its directed links, which is why the link total
  // passed below is twice the road count.
  for (uint32_t r : across) roads[0].links.insert(roads[0].links.end(), {b.ForwardLink(r), b.BackwardLink(r)});
  for (uint32_t r : up) roads[1].links.insert(roads[1].links.end(), {b.ForwardLink(r), b.BackwardLink(r)});
  EXPECT_TRUE(WriteRoadNameFiles(dos.c_str(), roads, static_cast<uint32_t>(b.RoadCount() * 2), NameTableWriterOptions{},
                                 &error))
      << error;
  // A frame of boundary lines around the network.
  const BoundarySegment frame[] = {
      {1200, 1200, 5200, 1200}, {5200, 1200, 5200, 4800}, {5200, 4800, 1200, 4800}, {1200, 4800, 1200, 1200}};
  EXPECT_EQ(WriteBoundFile((dos + "\\bound.ra").c_str(), frame, 4), 0);
  return dir;
}

// An unknown name gives NONODE, as does any name before MakeFixtureData has run.
NodeIndex FixtureNode(const std::string& name) {
  auto it = fixtureNodes.find(name);
  return it == fixtureNodes.end() ? NONODE : it->second;
}

std::string BinDir() {
  const char* bin = std::getenv("TARVIK_BIN");
  return bin ? bin : ".";
}

std::string SourcePath(const std::string& relative) {
  const char* src = std::getenv("TARVIK_SRC");
  return std::string(src ? src : "../..") + "/tests/control/" + relative;
}

void ResetAll() {
  FreshProgram();
  ResetKeyboard();
  ResetGraphics();
}

// The steps depend on each other: the mode gives the screen size, the fonts give the cell metrics,
// and the map colours and main screen need the loaded network. A failure returns at once and
// leaves the screen partly set up.
bool StartScreen(TestWorkspace& workspace, const std::string& dataDir, int16_t mode, int16_t fontHeight, bool mono) {
  // Comes before the workspace is made fresh, so that no map view of an earlier screen is left on
  // the network being replaced.
  ResetAll();
  // Set after the reset, which would otherwise clear it.
  if (mono) Ui().monochrome = true;
  RouteWorkspace& data = workspace.Fresh(HostToDosPath(dataDir.c_str()));
  if (SetVideoMode(mode) == 0) {
    ADD_FAILURE() << "mode " << mode;
    return false;
  }
  Ui().layout.video = GetVideoConfig();
  // Modes with 200 rows override the caller's font height: mode 14 asked for 20 gets 8.
  if (Ui().layout.video.yPixels == 200) fontHeight = 8;
  const std::string program = HostToDosPath((BinDir() + "/tarvik").c_str());
  if (SetUpFonts(program.c_str(), fontHeight) == -1) {
    ADD_FAILURE() << "font " << fontHeight;
    return false;
  }
  LayoutCellMetrics();
  DrawFrame();
  InstallStatusAlerts();
  if (!LoadNetwork(data.network, NET_ALL_PARTS)) {
    ADD_FAILURE() << "network of " << dataDir;
    return false;
  }
  PrepareMapColours(data.network);
  DrawMainScreen(data.network);
  return true;
}

void UseKeys(const char* script) {
  KeyScript steps;
  std::string error;
  // On a script that does not parse, the assertion returns from this function only; the test goes
  // on with the previous key source.
  ASSERT_TRUE(ParseKeyScript(script, &steps, &error)) << error;
  SetScriptKeySource(steps);
  SetKeyEndHandler(KeysEnded);
}

// Reads a PNG written by the screenshot writer back into colour indices: the RGB values map back
// onto the standard colours, whose order is the palette's.
bool ReadIndexedPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* pixels) {
  RgbImage image;
  // On failure the outputs are left as they were.
  if (!ReadRgbPng(path, &image)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  // Prefilled so that a pixel matching none of the 16 colours keeps 0xFF.
  pixels->assign(static_cast<size_t>(*width) * *height, 0xFF);
  for (size_t i = 0; i < pixels->size(); ++i) {
    // Packs the three bytes as 0xRRGGBB to compare with the table: 255, 0, 0 becomes 0xFF0000.
    const uint32_t c =
        (uint32_t{image.rgb[3 * i]} << 16) | (uint32_t{image.rgb[3 * i + 1]} << 8) | image.rgb[3 * i + 2];
    for (int k = 0; k < 16; ++k)
      if (STANDARD_COLOURS[k] == c) {
        (*pixels)[i] = static_cast<uint8_t>(k);
        break;
      }
  }
  return true;
}

std::string CompareWithGolden(const std::string& name) { return CompareScreenWithGolden(SourcePath("golden"), name); }
