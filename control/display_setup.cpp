/*
 * Sets up fonts, colours and map views through the shared screenLayout, uiPalette, mapColours and
 * monochrome. SetUpFonts has to run before PrepareMapColours, because LoadUiPalette may switch
 * monochrome on and the map colours depend on it. PrepareMapColours then fills mapColours and the
 * full window, both of which OpenMapView reads. ApplyOverviewColours instead gives an existing
 * view a reduced look taken mostly from uiPalette.
 */
#include "control/display_setup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "control/draw.h"
#include "control/messages.h"
#include "control/palette.h"
#include "control/screen_layout.h"
#include "control/status_line.h"
#include "map/map_view.h"
#include "network/data_directory.h"
#include "network/road_network.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"

int SetUpFonts(const char* programPath, int16_t height) {
  // The program path comes from the system and may be long; the directory is kept whole.
  std::string directory;
  if (programPath) {
    const char* slash = std::strrchr(programPath, '\\');
    // The trailing backslash is kept so that file names can be appended directly; a null path or
    // one without a backslash leaves the directory empty.
    if (slash) directory.assign(programPath, static_cast<size_t>(slash - programPath) + 1);
  }
  LoadUiPalette((directory + PALETTE_FILE).c_str());
  const std::string fontPath = directory + FONT_FILE;
  if (RegisterFonts(fontPath.c_str()) < 0) FatalError(2, MESSAGES[MSG_NO_FONT], fontPath.c_str());
  return SelectFont(height);
}

int SelectFont(int16_t height) {
  // Read before GetFontInfo overwrites it, so that the caller can go back to this height. When
  // SetFont fails, the stored font data stays unchanged.
  const int previous = screenLayout.font.pixHeight;
  char options[32];
  std::snprintf(options, sizeof options, "t'helv'h%hub", static_cast<unsigned short>(height));
  if (SetFont(options) != 0) return -1;
  GetFontInfo(&screenLayout.font);
  return previous;
}

void LoadUiPalette(const char* path) {
  if (GetVideoConfig().colours < 16) monochrome = 1;
  FILE* file = DosOpen(path, "rb");
  if (file) {
    // The monochrome record follows the colour record, UI_ROLE_COUNT bytes into the file. A failed
    // seek gives n = 0, and a short read replaces only the first n roles.
    bool positioned = !monochrome || DosSeek(file, UI_ROLE_COUNT, SEEK_SET) == 0;
    uint8_t record[UI_ROLE_COUNT];
    size_t n = positioned ? DosRead(record, 1, sizeof record, file) : 0;
    std::memcpy(uiPalette.colour, record, n);
    DosClose(file);
  } else if (monochrome) {
    uiPalette = MONOCHROME_UI_PALETTE;
  }
  iconRingColours[0] = iconRingColours[1] = uiPalette[UI_PANEL_TEXT];
  iconPlaceColours[0] = iconPlaceColours[1] = uiPalette[UI_PANEL_TEXT];
}

void LoadMapColours() {
  if (monochrome) {
    mapColours = MONOCHROME_MAP_COLOURS;
    return;
  }
  const std::string path = std::string(DataDirectory()) + MAP_COLOUR_FILE;
  FILE* file = DosOpen(path.c_str(), "rb");
  // Without the file mapColours keeps its present values; a short file replaces only the leading
  // ones.
  if (!file) return;
  uint8_t bytes[MAP_COLOUR_COUNT];
  size_t n = DosRead(bytes, 1, sizeof bytes, file);
  std::memcpy(mapColours.colour, bytes, n);
  DosClose(file);
}

void PrepareMapColours() {
  LoadMapColours();
  const NetworkBounds b = NetworkBoundsOf();
  screenLayout.fullWindow = WorldRect{b.minX, b.minY, b.maxX, b.maxY};
}

void ApplyMapColours(MapView* view) {
  SetBackgroundPen(view, mapColours[MC_BACKGROUND], 1);
  for (int c = 0; c < MAP_CLASS_PENS; ++c)
    SetClassPen(view, c, mapColours[MC_CLASS + c], CLASS_LINE_STYLE[c], 1);
  for (int l = 0; l < MAP_LEVEL_PENS; ++l) SetLevelPen(view, l, 0, 0, 1);
  SetBoundaryPen(view, mapColours[MC_BOUNDARY], 0xFFFF, monochrome ? 0 : 1);
  for (int k = 0; k < MAP_OVERLAYS; ++k) SetOverlayPen(view, k, mapColours[MC_OVERLAY + k], OVERLAY_THICK, 1);
}

void ApplyOverviewColours(MapView* view) {
  SetBackgroundColour(view, uiPalette[UI_OVERVIEW]);
  for (int c = 0; c < MAP_CLASS_PENS; ++c) SetClassVisible(view, c, 0);
  for (int k = 0; k < MAP_OVERLAYS; ++k) SetOverlayWidth(view, k, 1);
  SetBoundaryColour(view, uiPalette[UI_OVERVIEW_BOUNDARY]);
  SetBoundaryVisible(view, 1);
}

// Returns null when no view could be created. The colours and fullWindow must already be prepared.
MapView* OpenMapView(ScreenRect rect) {
  MapView* view = MapViewCreate(rect, screenLayout.fullWindow, 1, -1);
  if (!view) return nullptr;
  ApplyMapColours(view);
  FitMapWindow(view);
  ScaleWindow(view->transform, 1100);
  return view;
}
