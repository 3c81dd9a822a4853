#include "screen/display_setup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "network/data_directory.h"
#include "network/road_network.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "screen/draw.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"

namespace tarvik {

int SelectFont(int16_t height) {
  const int previous = Ui().layout.font.pixHeight;
  char options[32];
  std::snprintf(options, sizeof options, "t'helv'h%hub", static_cast<unsigned short>(height));
  if (SetFont(options) != 0) return -1;
  GetFontInfo(&Ui().layout.font);
  return previous;
}

void LoadUiPalette(const char* path) {
  if (GetVideoConfig().colours < 16) Ui().monochrome = true;
  FILE* file = DosOpen(path, "rb");
  if (file) {
    bool positioned = !Ui().monochrome || DosSeek(file, UI_ROLE_COUNT, SEEK_SET) == 0;
    uint8_t record[UI_ROLE_COUNT];
    size_t n = positioned ? DosRead(record, 1, sizeof record, file) : 0;
    std::memcpy(Ui().uiPalette.colour, record, n);
    DosClose(file);
  } else if (Ui().monochrome) {
    Ui().uiPalette = MONOCHROME_UI_PALETTE;
  }
  Ui().iconColours.ring[0] = Ui().iconColours.ring[1] = Ui().uiPalette[UI_PANEL_TEXT];
  Ui().iconColours.place[0] = Ui().iconColours.place[1] = Ui().uiPalette[UI_PANEL_TEXT];
  // The station dot's own colours (14 and 12) both vanish on a two-colour screen: in monochrome it
  // is a disc in the panel text's colour, on the panel and on the map.
  if (Ui().monochrome) Ui().iconColours.dot[0] = Ui().iconColours.dot[1] = Ui().uiPalette[UI_PANEL_TEXT];
}

void LoadMapColours(const std::string& dataDirectory) {
  if (Ui().monochrome) {
    Ui().mapColours = MONOCHROME_MAP_COLOURS;
    return;
  }
  const std::string path = dataDirectory + MAP_COLOUR_FILE;
  FILE* file = DosOpen(path.c_str(), "rb");
  if (!file) return;
  uint8_t bytes[MAP_COLOUR_COUNT];
  size_t n = DosRead(bytes, 1, sizeof bytes, file);
  std::memcpy(Ui().mapColours.colour, bytes, n);
  DosClose(file);
}

namespace {
// World units in ROUTE_WINDOW_MIN_KM, from the network itself: its links' lengths (0.1 km) against
// the straight distances between their nodes. Roads are a little longer than the straight line,
// so this is a little less than the true extent; 0 for a network that gives no measure.
int32_t RouteWindowMinimum(const RoadNetwork& network) {
  double units = 0, tenths = 0;
  for (NodeIndex n = 0; n < network.NodeCount(); ++n) {
    const LinkSpan span = network.LinkRange(n);
    for (LinkIndex l = span.first; l < span.end; ++l) {
      const NodeIndex m = network.LinkTarget(l);
      if (m >= network.NodeCount()) continue;
      units += std::hypot(double(network.NodeX(m)) - network.NodeX(n), double(network.NodeY(m)) - network.NodeY(n));
      tenths += network.LinkLength(l);
    }
  }
  if (units <= 0 || tenths <= 0) return 0;
  return static_cast<int32_t>(units / tenths * 10.0 * ROUTE_WINDOW_MIN_KM + 0.5);
}
}  // namespace

void PrepareMapColours(const RoadNetwork& network) {
  LoadMapColours(network.Directory());
  const NetworkBounds b = network.Bounds();
  Ui().layout.fullWindow = WorldRect{b.minX, b.minY, b.maxX, b.maxY};
  Ui().layout.minRouteWindow = RouteWindowMinimum(network);
}

}  // namespace tarvik
