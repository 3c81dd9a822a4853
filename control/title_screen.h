// The title screen shown over the frame while the data load: the brand logo, the word "Software"
// between two rules, and the title lines (the edition label and the product's name and version).
#pragma once

#include <cstdint>

#include "map/map_transform.h"

namespace tarvik {

// The title lines, drawn bottom to top; the list ends with a null entry.
extern const char* const TITLE_LINES[];
extern const char* const TITLE_WORD;

// Where DrawTitleScreen puts its parts (for the tests and for anyone who draws over it).
struct TitleGeometry {
  ScreenRect box;        // the title box
  int16_t u, v;          // a tenth of the box's width; an eighth of its height (negative)
  ScreenRect logo;       // the rectangle given to the brand logo
  int16_t wordX, wordY;  // the word's centre and its top (one pixel below wordY)
  int16_t wordHeight;    // the height asked for the word
  int16_t lineHeight;    // the height asked for the title lines
  int16_t lineY[4];      // the y given to title line i (its top is one pixel below)
};

// The geometry of the title screen for the current layout (video and start-up font).
TitleGeometry TitleScreenGeometry();

void DrawTitleScreen();
// The box and its one-pixel bevel vanish into the background.
void EraseTitleScreen();

}  // namespace tarvik
