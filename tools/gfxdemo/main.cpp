// tarvik-gfxdemo: draws boxes, lines, polygons and text in helv at several heights, then echoes the
// keys it is given on its bottom line until Esc (or the end of the keys). With the platform options
// (--display, --keys, --screenshot, ...) it shows the graphics library, fonts and backends at work:
//   tarvik-gfxdemo --display=headless --keys='Ankara{Enter}' --screenshot=demo.png
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform_main.h"
#include "platform/video_bios.h"

using namespace tarvik;

namespace {

void Shutdown() { SetVideoModeRows(VIDEO_TEXT, 25); }

void Text(int x, int y, int colour, const char* s) {
  SetColor(static_cast<int16_t>(colour));
  MoveTo(static_cast<int16_t>(x), static_cast<int16_t>(y));
  OutText(s);
}

int DemoMain(int argc, char** argv) {
  SetShutdownHandler(Shutdown);
  if (!SetVideoMode(VIDEO_BEST)) {
    std::printf("no graphics mode\n");
    return 1;
  }
  std::string dir = argv[0];
  dir = dir.substr(0, dir.rfind('\\') + 1);
  if (RegisterFonts((dir + "helvb.fon").c_str()) <= 0) {
    std::printf("cannot register %shelvb.fon\n", dir.c_str());
    return 2;
  }
  const VideoConfig vc = GetVideoConfig();
  // Background and a raised frame.
  SetColor(7);
  DrawRectangle(GFX_FILL, 0, 0, vc.xPixels - 1, vc.yPixels - 1);
  SetColor(15);
  MoveTo(2, vc.yPixels - 3);
  LineTo(2, 2);
  LineTo(vc.xPixels - 3, 2);
  SetColor(8);
  LineTo(vc.xPixels - 3, vc.yPixels - 3);
  LineTo(2, vc.yPixels - 3);

  // Text at every height the font offers near these.
  int y = 8;
  for (int h : {8, 10, 12, 14, 16, 20, 27, 35}) {
    char opt[32];
    std::snprintf(opt, sizeof opt, "t'helv'h%db", h);
    if (SetFont(opt) != 0) continue;
    FontInfo fi;
    GetFontInfo(&fi);
    char line[96];
    std::snprintf(line, sizeof line, "%d: Ankara 451 km \x80\x87\x81\x94\x99\x9a", fi.pixHeight);
    Text(12, y, 0, line);
    y += fi.pixHeight + 2;
  }
  // Boxes: filled, outlined, dotted outline, and a box with a sunken bevel.
  SetColor(1);
  DrawRectangle(GFX_FILL, 420, 20, 500, 70);
  SetColor(14);
  DrawRectangle(GFX_OUTLINE, 510, 20, 620, 70);
  SetLineStyle(0xAAAA);
  SetColor(4);
  DrawRectangle(GFX_OUTLINE, 520, 30, 610, 60);
  SetLineStyle(0xFFFF);
  SetColor(3);
  DrawRectangle(GFX_FILL, 455, 90, 615, 140);
  for (int n = 2; n >= 1; --n) {
    SetColor(8);
    MoveTo(static_cast<int16_t>(455 - n), static_cast<int16_t>(140 + n));
    LineTo(static_cast<int16_t>(455 - n), static_cast<int16_t>(90 - n));
    LineTo(static_cast<int16_t>(615 + n), static_cast<int16_t>(90 - n));
    SetColor(15);
    LineTo(static_cast<int16_t>(615 + n), static_cast<int16_t>(140 + n));
    LineTo(static_cast<int16_t>(455 - n), static_cast<int16_t>(140 + n));
  }
  SetFont("t'helv'h12b");
  Text(465, 108, 14, "sunken box, h12");

  // Lines: a fan in the line styles of the map, clipped to a window.
  SetClipRect(20, 300, 300, 460);
  SetColor(15);
  DrawRectangle(GFX_FILL, 20, 300, 300, 460);
  const uint16_t styles[] = {0xFFFF, 0xAAAA, 0xF0F0, 0xFF18};
  for (int i = 0; i < 24; ++i) {
    SetLineStyle(styles[i % 4]);
    SetColor(static_cast<int16_t>(1 + i % 14));
    MoveTo(160, 380);
    LineTo(static_cast<int16_t>(160 + (i - 12) * 25), static_cast<int16_t>(i % 2 ? 250 : 520));
  }
  SetLineStyle(0xFFFF);
  SetClipRect(0, 0, vc.xPixels - 1, vc.yPixels - 1);

  // Polygons: a five-pointed star (even-odd leaves its centre open) and a filled arrow.
  const GfxPoint star[] = {{400, 180}, {430, 280}, {345, 218}, {455, 218}, {370, 280}};
  SetColor(12);
  DrawPolygon(GFX_FILL, star, 5);
  const GfxPoint arrow[] = {{480, 200}, {560, 200}, {560, 180}, {610, 230}, {560, 280}, {560, 260}, {480, 260}};
  SetColor(2);
  DrawPolygon(GFX_FILL, arrow, 7);
  SetColor(0);
  DrawPolygon(GFX_OUTLINE, arrow, 7);

  // Text cells: a block of rows scrolled up by one, its new row filled with colour 5.
  SetColor(0);
  for (int r = 19; r <= 24; ++r) {
    char row[32];
    std::snprintf(row, sizeof row, "cell row %d", r);
    Text(41 * 8 + 4, r * 16 + 2, 0, row);
  }
  ScrollCellsUp(1, 5 * 17, 19, 41, 24, 55);

  // Typed keys go to the bottom line.
  SetFont("t'helv'h14b");
  const int16_t keyY = static_cast<int16_t>(vc.yPixels - 24);
  Text(330, keyY, 1, "Keys:");
  int16_t x = 380;
  for (;;) {
    const int c = ReadConsoleCode();
    if (c == 27) break;
    char label[16];
    if (c == 0)
      std::snprintf(label, sizeof label, "[%d]", ReadConsoleCode());
    else if (c == 13)
      std::snprintf(label, sizeof label, "[Enter]");
    else if (c < 32)
      std::snprintf(label, sizeof label, "[^%c]", c + 64);
    else
      std::snprintf(label, sizeof label, "%c", c);
    SetColor(1);
    MoveTo(x, keyY);
    OutText(label);
    x = GetCurrentPosition().x;
  }
  Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunPlatformProgram(argc, argv, DemoMain); }
