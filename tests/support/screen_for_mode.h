// Lays the current screen layout (Ui().layout) out for a video mode and a font height, as the
// start-up does, without drawing: for tests that need the layout's numbers.
#pragma once

#include <cstdint>

#include "screen/screen_layout.h"
#include "screen/ui_state.h"

using namespace tarvik;

inline void LayOutScreen(int16_t w, int16_t h, int16_t columns, int16_t rows, int16_t fontHeight) {
  tarvik::ScreenLayout& s = tarvik::Ui().layout;
  s = tarvik::ScreenLayout{};
  s.video.xPixels = w;
  s.video.yPixels = h;
  s.video.textColumns = columns;
  s.video.textRows = rows;
  s.video.colours = 16;
  s.font.pixHeight = fontHeight;
  tarvik::LayoutCellMetrics();
  tarvik::LayoutFrame();
  tarvik::LayoutPanelBox();
  tarvik::LayoutMainScreen();
}
