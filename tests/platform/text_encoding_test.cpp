// The one UTF-8 decoder and transliteration table that key scripts, the route tool's arguments and
// the map compiler's names all go through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.h"

using namespace tarvik;

namespace {

TEST(TextEncoding, Utf8SequencesAreDecodedOrRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t length;  // 0: refused
    uint32_t codepoint;
  } cases[] = {
      {"ASCII", "A", 1, 0x41},
      {"two bytes", "\xC3\xBC", 2, 0xFC},              // ü
      {"two bytes, Turkish", "\xC5\x9F", 2, 0x15F},    // ş
      {"three-byte form", "\xE2\x82\xAC", 3, 0x20AC},  // €
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"overlong slash", "\xC0\xAF", 0, 0},
      {"overlong A", "\xC1\x81", 0, 0},
      {"overlong three-byte", "\xE0\x80\xAF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"stray continuation", "\x80", 0, 0},
      {"cut short", "\xE2\x82", 0, 0},
      {"not a lead byte", "\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &cp);
    EXPECT_EQ(n, c.length);
    if (n) {
      EXPECT_EQ(cp, c.codepoint);
    }
  }
  // A whole text, and one that goes wrong in its middle.
  std::vector<uint32_t> cps;
  EXPECT_TRUE(
      DecodeUtf8("I\xC4\x9F"
                 "dir",
                 &cps));  // Iğdir
  EXPECT_EQ(cps, (std::vector<uint32_t>{'I', 0x11F, 'd', 'i', 'r'}));
  cps.clear();
  EXPECT_FALSE(DecodeUtf8("ab\xC3", &cps));
}

TEST(TextEncoding, TurkishLettersOutsideLatin1AreTransliteratedAndNothingElse) {
  EXPECT_EQ(TransliteratedLetter(0x15F), 's');
  EXPECT_EQ(TransliteratedLetter(0x15E), 'S');
  EXPECT_EQ(TransliteratedLetter(0x11F), 'g');
  EXPECT_EQ(TransliteratedLetter(0x11E), 'G');
  EXPECT_EQ(TransliteratedLetter(0x131), 'i');
  EXPECT_EQ(TransliteratedLetter(0x130), 'I');
  for (uint32_t cp : {0x41u, 0xE7u, 0xFCu, 0x15Du, 0x160u, 0x20ACu}) EXPECT_EQ(TransliteratedLetter(cp), 0) << cp;
}

TEST(TextEncoding, Latin1TextIsWrittenAsUtf8) {
  EXPECT_EQ(Latin1ToUtf8("Ankara"), "Ankara");
  EXPECT_EQ(Latin1ToUtf8("\xC7"
                         "anakkale"),
            "\xC3\x87"
            "anakkale");  // Çanakkale
  EXPECT_EQ(Latin1ToUtf8(std::string("\xFF\x80", 2)), "\xC3\xBF\xC2\x80");
}

}  // namespace
