// The screen layout: the record (Ui().layout) of the screen's metrics, the rectangles of every box
// of the main screen, the current font's metrics and the two map views. It is laid out once at
// start-up from the graphics mode and the font, and never moves afterwards (the result screen only
// shortens the panel, restoring panelCells.y1 from panelBaseBottom).
//
// Rectangle convention: x1 = left, y1 = lower edge, x2 = right, y2 = upper edge, in pixels with y
// growing downward (so y1 > y2). Text-cell rectangles (panelCells, the completion list's cells) use
// the same order in cell units with their right column and lower row exclusive.
//
// Arithmetic is 16-bit with division truncating toward zero.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "screen/geometry.h"

namespace tarvik {

struct MapView;

struct ScreenLayout {
  VideoConfig video;  // the graphics mode: xPixels, yPixels, textColumns, textRows, colours...
  int16_t savedMode;  // video mode before the program switched modes (restored by Shutdown)
  int16_t savedRows;  // its text rows
  FontInfo font;      // the current font; font.pixHeight is "h" everywhere
  int16_t cellWidth;  // text cell size in pixels
  int16_t cellHeight;
  int16_t lineHeight;       // one list line: cellHeight, or 2 x cellHeight when the font needs it
  ScreenRect panelCells;    // text area of the left panel, in cells
  int16_t panelBaseBottom;  // panelCells.y1 as first laid out
  int16_t panelLines;       // list lines that fit in the panel
  int16_t panelBoxBottom;   // lower edge (y1) of the panel's box
  int16_t panelX0;          // place column
  int16_t panelX1;          // road column
  int16_t panelX2;          // right end of the time column
  int16_t panelX3;          // right end of the distance column and of the rules
  ScreenRect statusRect;    // the status line
  int16_t entryTop;         // upper edge of the entry box and of the boxes beside it
  ScreenRect entryBox;      // the From/To entry box
  MapView* mainView;        // the main map; null if it could not be created
  MapView* overviewView;    // the overview map; null if it could not be created
  void* overviewImage;      // the overview map as first drawn (GetImage), or null
  WorldRect fullWindow;     // the whole network
  int32_t minRouteWindow;   // the least extent of the routes' box on the main map, world units
                            // (ROUTE_WINDOW_MIN_KM; 0: none)

  // The other boxes, as laid out (for the drawing and for the screens built on this one).
  ScreenRect topBar;       // the credit line's bar
  ScreenRect panelBox;     // the left panel's box
  ScreenRect mainMapBox;   // the main map's viewport
  ScreenRect labelBox;     // the From/To label box
  ScreenRect logoBox;      // the logo box
  ScreenRect overviewBox;  // the overview map's viewport
};

// The current font's pixel height ("h").
int16_t FontPixelHeight();

// ---- Layout arithmetic (no drawing; reads video and the font's height) --------------------------

// Cell metrics: cellWidth and cellHeight are the pixels divided by the cells, rounded up;
// lineHeight is cellHeight, or 2 x cellHeight when cellHeight < h + 1.
void LayoutCellMetrics();
// DrawFrame's part: panelCells, panelBaseBottom, statusRect, entryTop, topBar.
void LayoutFrame();
// DrawPanelBox's part: panelBox, panelLines, panelBoxBottom, panelX0..panelX3.
void LayoutPanelBox();
// DrawMainScreen's part: mainMapBox, entryBox, labelBox, logoBox, overviewBox.
void LayoutMainScreen();
// The title screen's box: (13, H - h - 27, W - 14, h + 26).
ScreenRect TitleBoxRect();

// ---- Drawing -----------------------------------------------------------------------------------

// Background, top bar with the credit line, the status line (and the layout values above).
void DrawFrame();
// The left panel's box with its heading and bottom line.
void DrawPanelBox();
// The route panel's column heading, the rule under it, and the bottom line with the main route's
// label, inside box (the panel box).
void DrawStopListHeader(ScreenRect box);
// A horizontal line from (panelX0, y) to (panelX3, y) in the colour of a UI role (UI_PANEL_TEXT,
// UI_PANEL, ...).
void DrawPanelRule(int16_t y, int role);

}  // namespace tarvik
