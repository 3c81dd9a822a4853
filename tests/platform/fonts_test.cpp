// Font files: the committed helvb.fon (against FreeType's own reader of Windows fonts), best fit,
// text output and widths on a small hand-built FNT 3.0 font, and damaged files refused.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/font_file.h"
#include "platform/graphics.h"
#include "tests/platform/test_paths.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

std::string CommittedFont() { return SourceRoot() + "/platform/fonts/helvb.fon"; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Picture(int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) s += GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// A FNT 3.0 font of three characters, A (3 wide), B (9 wide: two byte columns) and C (2 wide),
// 4 rows with the baseline under row 2, written byte by byte from the format's layout.
struct TinyFont {
  std::vector<uint8_t> b = std::vector<uint8_t>(193, 0);
  void U16(size_t at, unsigned v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
  void U32(size_t at, unsigned v) { U16(at, v & 0xFFFF), U16(at + 2, v >> 16); }
  TinyFont() {
    U16(0, 0x300);  // version
    U32(2, 193);    // size
    std::memcpy(&b[6], "tiny test font", 14);
    U16(66, 0);  // raster
    U16(68, 3);  // points
    U16(70, 96);
    U16(72, 96);
    U16(74, 3);    // ascent
    U16(83, 400);  // weight
    U16(86, 0);    // pixel width 0: proportional
    U16(88, 4);    // pixel height
    b[90] = 0x21;
    U16(91, 5);   // average width
    U16(93, 9);   // maximum width
    b[95] = 'A';  // first
    b[96] = 'C';  // last
    b[97] = 1;    // default: B
    b[98] = 0;
    U32(105, 188);  // face
    U32(113, 172);  // bits
    // Character table at 148: width and 32-bit offset, one extra entry.
    const unsigned widths[4] = {3, 9, 2, 0}, offsets[4] = {172, 176, 184, 188};
    for (int i = 0; i < 4; ++i) U16(148 + 6 * i, widths[i]), U32(150 + 6 * i, offsets[i]);
    // A: .#. / #.# / ### / #.#
    const uint8_t a[4] = {0x40, 0xA0, 0xE0, 0xA0};
    // B, left column then right column: #.......# / ######### / ......... / .#.#.#.#.
    // (0x7F in the right column of row 2 lies beyond the width and must not show)
    const uint8_t bl[4] = {0x80, 0xFF, 0x00, 0x55}, br[4] = {0x80, 0x80, 0x7F, 0x00};
    // C: ## / .. / .. / ##
    const uint8_t c[4] = {0xC0, 0x00, 0x00, 0xC0};
    std::memcpy(&b[172], a, 4);
    std::memcpy(&b[176], bl, 4);
    std::memcpy(&b[180], br, 4);
    std::memcpy(&b[184], c, 4);
    std::memcpy(&b[188], "tiny", 5);
  }
};

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphics();
    DosFaultsReset();
    dir = fs::temp_directory_path() / ("tarvik_fonts_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    ResetGraphics();
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return HostToDosPath(p.string().c_str());
  }
  fs::path dir;
};

TEST_F(FontTest, CommittedFontHasTheHeightsOfTheStrikesAndTheCutOnes) {
  ASSERT_EQ(RegisterFonts(HostToDosPath(CommittedFont().c_str()).c_str()), 10);
  std::vector<int> heights;
  for (int n = 1; n <= 10; ++n) {
    ASSERT_EQ(SetFont(("n" + std::to_string(n)).c_str()), 0);
    FontInfo fi;
    ASSERT_EQ(GetFontInfo(&fi), 0);
    EXPECT_STREQ(fi.faceName, "helv");
    EXPECT_EQ(fi.type & 2, 2) << "proportional";
    EXPECT_EQ(fi.pixWidth, 0);
    EXPECT_GT(fi.ascent, fi.pixHeight / 2);
    EXPECT_LT(fi.ascent, fi.pixHeight);
    heights.push_back(fi.pixHeight);
  }
  EXPECT_EQ(heights, (std::vector<int>{8, 10, 12, 14, 16, 18, 20, 21, 27, 35}));
}

TEST_F(FontTest, BestFitTakesTheNearestHeightAndTheSmallerOnATie) {
  ASSERT_EQ(RegisterFonts(HostToDosPath(CommittedFont().c_str()).c_str()), 10);
  struct Case {
    const char* options;
    int height;  // -1: refused
  };
  const Case cases[] = {
      {"t'helv'h12b", 12},  {"t'helv'h13b", 12},    {"t'helv'h15b", 14},  {"t'helv'h19b", 18},  {"t'helv'h24b", 21},
      {"t'helv'h25b", 27},  {"t'helv'h65535b", 35}, {"t'helv'h0b", 8},    {"t'HELV'h20b", 20},  {"h16 b t'helv'", 16},
      {"t'helv'h20", 20},   {"t'helv'h13", -1},     {"t'times'h12b", -1}, {"t'helv'h12bv", -1}, {"t'helv'h12bf", -1},
      {"t'helv'h12bp", 12}, {"t'helv'hb", -1},      {"t'helv", -1},       {"t'helv'x", -1},     {"n11", -1},
      {"n3", 12},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFont("t'helv'h35"), 0);
    const int16_t result = SetFont(c.options);
    FontInfo fi;
    GetFontInfo(&fi);
    if (c.height < 0) {
      EXPECT_EQ(result, -1) << c.options;
      EXPECT_EQ(fi.pixHeight, 35) << c.options << ": the current font stays";
    } else {
      EXPECT_EQ(result, 0) << c.options;
      EXPECT_EQ(fi.pixHeight, c.height) << c.options;
    }
  }
}

// FreeType's Windows font driver is an independent reader of the same file: every font and every
// glyph must look the same to it as to ours.
TEST_F(FontTest, FreeTypeReadsTheCommittedFontAsWeDo) {
  const std::vector<uint8_t> bytes = ReadBytes(CommittedFont());
  std::vector<RasterFont> ours;
  std::string error;
  ASSERT_TRUE(ParseFontFile(bytes.data(), bytes.size(), &ours, &error)) << error;
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face probe;
  ASSERT_EQ(FT_New_Face(lib, CommittedFont().c_str(), -1, &probe), 0);
  ASSERT_EQ(probe->num_faces, static_cast<FT_Long>(ours.size()));
  FT_Done_Face(probe);
  for (size_t i = 0; i < ours.size(); ++i) {
    const RasterFont& f = ours[i];
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, CommittedFont().c_str(), static_cast<FT_Long>(i), &face), 0);
    FT_WinFNT_HeaderRec h;
    ASSERT_EQ(FT_Get_WinFNT_Header(face, &h), 0);
    EXPECT_EQ(h.pixel_height, f.pixHeight);
    EXPECT_EQ(h.ascent, f.ascent);
    EXPECT_EQ(h.first_char, f.firstChar);
    EXPECT_EQ(h.last_char, f.lastChar);
    EXPECT_EQ(h.default_char, f.defaultChar);
    EXPECT_STREQ(face->family_name, "helv");
    for (int code = f.firstChar; code <= f.lastChar; ++code) {
      // FreeType numbers the glyphs from 1 in character order (0 is the default character).
      ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(code - f.firstChar + 1), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO),
                0);
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int gi = f.GlyphIndex(static_cast<uint8_t>(code));
      const int w = f.widths[gi];
      ASSERT_EQ(static_cast<int>(face->glyph->advance.x >> 6), w) << "height " << f.pixHeight << " char " << code;
      ASSERT_EQ(static_cast<int>(bm.rows), f.pixHeight);
      const size_t stride = (static_cast<size_t>(w) + 7) / 8;
      for (int y = 0; y < f.pixHeight; ++y)
        for (int x = 0; x < w; ++x) {
          const bool theirs = x < static_cast<int>(bm.width) && (bm.buffer[y * bm.pitch + x / 8] & (0x80 >> (x % 8)));
          const bool mine = f.bits[f.rowsAt[gi] + y * stride + x / 8] & (0x80 >> (x % 8));
          ASSERT_EQ(theirs, mine) << "height " << f.pixHeight << " char " << code << " at " << x << "," << y;
        }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

TEST_F(FontTest, CodePage850LettersHaveTheirGlyphs) {
  // The accented letters the names use sit at their code page 850 places and differ from their
  // base letters; a byte the strikes lack is the default box.
  const std::vector<uint8_t> bytes = ReadBytes(CommittedFont());
  std::vector<RasterFont> fonts;
  ASSERT_TRUE(ParseFontFile(bytes.data(), bytes.size(), &fonts, nullptr));
  const RasterFont* f12 = nullptr;
  for (const RasterFont& f : fonts)
    if (f.pixHeight == 12) f12 = &f;
  ASSERT_NE(f12, nullptr);
  auto glyph = [&](uint8_t c) {
    const int gi = f12->GlyphIndex(c);
    const size_t n = (f12->widths[gi] + 7) / 8 * f12->pixHeight;
    return std::vector<uint8_t>(f12->bits.begin() + f12->rowsAt[gi], f12->bits.begin() + f12->rowsAt[gi] + n);
  };
  const std::pair<uint8_t, char> pairs[] = {{0x80, 'C'}, {0x87, 'c'}, {0x81, 'u'}, {0x94, 'o'},
                                            {0x99, 'O'}, {0x9A, 'U'}, {0xD5, 'i'}};
  for (const auto& [accented, base] : pairs) {
    EXPECT_NE(glyph(accented), glyph(static_cast<uint8_t>(base))) << std::hex << int(accented);
    EXPECT_NE(glyph(accented), glyph(0x7F)) << std::hex << int(accented) << " is not the box";
  }
  EXPECT_EQ(glyph(0xC4), glyph(0x7F)) << "a box drawing line the strikes lack";
  EXPECT_EQ(f12->GlyphIndex(0x05), f12->GlyphIndex(0x7F)) << "below the first character";
}

TEST_F(FontTest, TinyFontMetricsWidthsAndText) {
  ASSERT_EQ(RegisterFonts(Write("TINY.FNT", TinyFont().b).c_str()), 1);
  ASSERT_EQ(SetFont("t'tiny'h4"), 0);
  FontInfo fi;
  ASSERT_EQ(GetFontInfo(&fi), 0);
  EXPECT_EQ(fi.type, 2);
  EXPECT_EQ(fi.ascent, 3);
  EXPECT_EQ(fi.pixWidth, 0);
  EXPECT_EQ(fi.pixHeight, 4);
  EXPECT_EQ(fi.avgWidth, 5);
  EXPECT_STREQ(fi.faceName, "tiny");
  EXPECT_NE(std::string(fi.fileName).find("TINY.FNT"), std::string::npos);
  EXPECT_EQ(TextPixelWidth("ABC"), 14);
  EXPECT_EQ(TextPixelWidth("AZ"), 12) << "Z is outside the font: the default B";
  EXPECT_EQ(TextPixelWidthN("ABC", 2), 12);
  EXPECT_EQ(TextPixelWidthN("A", 5), 3);
  EXPECT_EQ(TextPixelWidth(""), 0);

  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  SetColor(3);
  MoveTo(1, 1);
  EXPECT_EQ(OutText("ACB"), 14);
  EXPECT_EQ(GetCurrentPosition().x, 15);
  EXPECT_EQ(GetCurrentPosition().y, 1);
  EXPECT_EQ(Picture(0, 0, 16, 6), std::string("................\n"
                                              "..#.###.......#.\n"
                                              ".#.#..#########.\n"
                                              ".###............\n"
                                              ".#.###.#.#.#.#..\n"
                                              "................\n"));
  EXPECT_EQ(GetPixel(2, 1), 3);
  // Cut by the clip rectangle; only set pixels are drawn over what is there.
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  SetColor(9);
  DrawRectangle(GFX_FILL, 0, 0, 15, 5);
  SetColor(3);
  SetClipRect(2, 2, 6, 4);
  MoveTo(1, 1);
  OutText("ACB");
  std::string got;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 16; ++x) got += "0123456789ABCDEF"[GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))];
    got += '\n';
  }
  EXPECT_EQ(got,
            "9999999999999999\n"
            "9999999999999999\n"
            "9993993999999999\n"
            "9933999999999999\n"
            "9993339999999999\n"
            "9999999999999999\n");
}

TEST_F(FontTest, NoFontMeansNoTextAndNoInformation) {
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  FontInfo fi;
  EXPECT_EQ(GetFontInfo(&fi), -1);
  EXPECT_EQ(fi.pixHeight, 0);
  EXPECT_EQ(OutText("ABC"), 0);
  EXPECT_EQ(TextPixelWidth("ABC"), 0);
  EXPECT_EQ(SetFont("t'helv'h12b"), -1);
  EXPECT_EQ(RegisterFonts(HostToDosPath((dir / "missing.fon").string().c_str()).c_str()), FONT_NOT_FOUND);
  ASSERT_EQ(RegisterFonts(Write("TINY.FNT", TinyFont().b).c_str()), 1);
  ASSERT_EQ(SetFont("b"), 0);
  UnregisterFonts();
  EXPECT_EQ(GetFontInfo(&fi), -1);
}

TEST_F(FontTest, DamagedFontFilesAreRefusedWhole) {
  struct Damage {
    const char* what;
    std::function<void(TinyFont&)> apply;
  };
  const Damage damages[] = {
      {"version 1.0", [](TinyFont& t) { t.U16(0, 0x100); }},
      {"vector font", [](TinyFont& t) { t.U16(66, 1); }},
      {"height 0", [](TinyFont& t) { t.U16(88, 0); }},
      {"ascent below the cell", [](TinyFont& t) { t.U16(74, 5); }},
      {"last before first", [](TinyFont& t) { t.b[96] = '@'; }},
      {"table past the end", [](TinyFont& t) { t.b[96] = 'Z'; }},
      {"glyph past the end", [](TinyFont& t) { t.U32(150 + 12, 190); }},
      {"glyph offset far away", [](TinyFont& t) { t.U32(150 + 6, 0xFFFFFFF0u); }},
      {"width beyond any screen", [](TinyFont& t) { t.U16(148 + 6, 60000); }},
      {"face outside", [](TinyFont& t) { t.U32(105, 5000); }},
      {"face not terminated", [](TinyFont& t) { t.b[192] = 'x'; }},
      {"pixel width too large", [](TinyFont& t) { t.U16(86, 5000); }},
  };
  for (const Damage& d : damages) {
    TinyFont t;
    d.apply(t);
    EXPECT_EQ(RegisterFonts(Write("BAD.FNT", t.b).c_str()), FONT_BAD_FILE) << d.what;
  }
  // Every shorter piece of the file is refused.
  const std::vector<uint8_t> whole = TinyFont().b;
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<RasterFont> fonts;
    ASSERT_FALSE(ParseFontFile(whole.data(), n, &fonts, nullptr)) << n << " bytes";
    ASSERT_TRUE(fonts.empty());
  }
  EXPECT_EQ(SetFont("b"), -1) << "nothing was registered";
}

TEST_F(FontTest, DamagedFonContainersAreRefused) {
  const std::vector<uint8_t> good = ReadBytes(CommittedFont());
  ASSERT_GT(good.size(), 0x100u);
  auto u16 = [&](const std::vector<uint8_t>& b, size_t at) { return size_t(b[at] | (b[at + 1] << 8)); };
  const size_t ne = good[0x3C] | (good[0x3D] << 8);
  const size_t res = ne + u16(good, ne + 0x24);
  const size_t fontType = res + 2 + 8 + 12;  // after the font directory's type and entry
  ASSERT_EQ(u16(good, fontType), 0x8008u);
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"NE header beyond the end", [](std::vector<uint8_t>& b) { b[0x3C] = 0xF0, b[0x3D] = 0xFF, b[0x3E] = 0xFF; }},
      {"not NE", [&](std::vector<uint8_t>& b) { b[ne + 1] = 'X'; }},
      {"resource table beyond the end", [&](std::vector<uint8_t>& b) { b[ne + 0x24] = 0xFF, b[ne + 0x25] = 0xFF; }},
      {"alignment shift 20", [&](std::vector<uint8_t>& b) { b[res] = 20; }},
      {"font count beyond the table", [&](std::vector<uint8_t>& b) { b[fontType + 2] = 0xFF, b[fontType + 3] = 0x7F; }},
      {"font resource beyond the end",
       [&](std::vector<uint8_t>& b) { b[fontType + 8] = 0xFF, b[fontType + 9] = 0xFF; }},
      {"no font resources", [&](std::vector<uint8_t>& b) { b[fontType + 2] = 0, b[fontType + 3] = 0; }},
      {"a font inside damaged",
       [&](std::vector<uint8_t>& b) {
         const size_t at = u16(b, fontType + 8) << u16(b, res);
         b[at] = 0x77;  // its version
       }},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> b = good;
    d.apply(b);
    EXPECT_EQ(RegisterFonts(Write("BAD.FON", b).c_str()), FONT_BAD_FILE) << d.what;
  }
  // Cut anywhere, the file is refused, or (cut in the padding after the last font) read whole.
  for (size_t n = 0; n < good.size(); n += 61) {
    std::vector<RasterFont> fonts;
    if (ParseFontFile(good.data(), n, &fonts, nullptr)) {
      EXPECT_EQ(fonts.size(), 10u) << n;
      EXPECT_GT(n, good.size() - 16) << n;
    }
  }
  EXPECT_EQ(SetFont("b"), -1);
}

TEST_F(FontTest, AReadErrorIsAFontThatCannotBeRegistered) {
  const std::string path = Write("TINY.FNT", TinyFont().b);
  DosFaultControl().failReadAt = 1;
  EXPECT_EQ(RegisterFonts(path.c_str()), FONT_NOT_FOUND);
  DosFaultsReset();
  EXPECT_EQ(RegisterFonts(path.c_str()), 1);
}

TEST_F(FontTest, CommittedFontIsWhatTheBuilderMakesFromTheStrikes) {
  if (!fs::exists("/usr/share/fonts/X11/75dpi/helvB12.pcf.gz") ||
      !fs::exists("/usr/share/fonts/X11/100dpi/helvB12.pcf.gz"))
    GTEST_SKIP() << "xfonts-75dpi and xfonts-100dpi are not installed";
  const std::string out = (dir / "built.fon").string();
  const std::string cmd = BinDir() + "/tarvik-fontbuild " + out + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(ReadBytes(out) == ReadBytes(CommittedFont())) << "rebuild with tarvik-fontbuild platform/fonts/helvb.fon";
}

}  // namespace
