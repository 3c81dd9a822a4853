// Fuzz target: a font file as the program uses it: registered from a file, selected by option
// strings at several heights (best fit and exact, with and without the typeface), its information
// read, and text of every byte drawn and measured at the screen's corners and beyond them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/common/fuzz_files.h"
#include "platform/graphics.h"

using namespace tarvik;

namespace {

void DrawAll() {
  char text[256];
  for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(i + 1);
  text[255] = 0;
  FontInfo info;
  FUZZ_CHECK(GetFontInfo(&info) == 0);
  FUZZ_CHECK(info.pixHeight > 0);
  const int16_t width = TextPixelWidth(text);
  FUZZ_CHECK(width >= 0);
  FUZZ_CHECK(TextPixelWidthN(text, 10) <= width);
  const int16_t at[][2] = {{0, 0}, {600, 470}, {-30, -5}, {-32000, 32000}, {639, 479}};
  for (const auto& p : at) {
    MoveTo(p[0], p[1]);
    FUZZ_CHECK(OutText(text) == width);
  }
  SetClipRect(10, 10, 100, 40);
  MoveTo(5, 5);
  OutText(text);
  SetClipRect(0, 0, 639, 479);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = SetVideoMode(VIDEO_VGA_16) > 0;
  FUZZ_CHECK(once);
  const std::string path = fuzzfiles::ScratchPath("helvb.fon");
  fuzzfiles::WriteFile(path, data, size);
  UnregisterFonts();
  const int16_t fonts = RegisterFonts(path.c_str());
  if (fonts <= 0) {
    FUZZ_CHECK(fonts == FONT_BAD_FILE || fonts == FONT_NOT_FOUND || fonts == FONT_NO_MEMORY);
    FUZZ_CHECK(SetFont("t'helv'h12b") == -1);
    FUZZ_CHECK(OutText("x") == 0);
    return 0;
  }
  const int heights[] = {8, 12, 20, 1, 65535};
  for (int h : heights) {
    char options[40];
    std::snprintf(options, sizeof options, "t'helv'h%ub", static_cast<unsigned>(h));
    if (SetFont(options) == 0) DrawAll();
    std::snprintf(options, sizeof options, "h%ub", static_cast<unsigned>(h));
    FUZZ_CHECK(SetFont(options) == 0);  // best fit without a typeface always finds one
    DrawAll();
    std::snprintf(options, sizeof options, "h%u", static_cast<unsigned>(h));
    if (SetFont(options) == 0) {
      FontInfo info;
      GetFontInfo(&info);
      FUZZ_CHECK(info.pixHeight == h);
    }
  }
  for (int16_t n = 1; n <= fonts && n <= 8; ++n) {
    char options[16];
    std::snprintf(options, sizeof options, "n%d", n);
    FUZZ_CHECK(SetFont(options) == 0);
    DrawAll();
  }
  UnregisterFonts();
  return 0;
}
