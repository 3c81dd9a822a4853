// The one UTF-8 decoder and transliteration table that key scripts, the route tool's arguments and
// the map compiler's names all go through.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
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

// Every reader of UTF-8 refuses the same sequences: a name (the compiler, the route tool's places),
// a key script, and the text a window types, which drops the bad bytes and keeps what is around them.
TEST(TextEncoding, EveryReaderRefusesTheSameMalformedSequences) {
  struct Case {
    const char* what;
    std::string bytes;  // between "a" and "b"
  } cases[] = {
      {"overlong two-byte", "\xC0\xAF"},          {"overlong A", "\xC1\x81"},
      {"overlong three-byte", "\xE0\x80\xAF"},    {"overlong four-byte", "\xF0\x80\x80\xAF"},
      {"high surrogate", "\xED\xA0\x80"},         {"low surrogate", "\xED\xBF\xBF"},
      {"cut short (2 of 3)", "\xE2\x82"},         {"cut short (1 of 2)", "\xC3"},
      {"cut short (3 of 4)", "\xF0\x9F\x98"},     {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"five-byte lead", "\xF8\x88\x80\x80\x80"}, {"stray continuation", "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "a" + c.bytes + "b";
    Latin1Refusal why;
    why.kind = Latin1Refusal::Kind::OutsideLatin1;
    EXPECT_EQ(Latin1FromUtf8(text, &why), std::nullopt);
    EXPECT_EQ(why.kind, Latin1Refusal::Kind::NotUtf8);
    KeyScript steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(text.c_str(), &steps, &error));
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    EXPECT_EQ(TypedKeysOfText(text), (std::vector<int>{'a', 'b'}));
  }
}

TEST(TextEncoding, NamesAndTypedTextKeepLatin1AndTransliterateTurkish) {
  struct Case {
    const char* what;
    std::string utf8;
    std::optional<std::string> latin1;  // nullopt: refused
    Latin1Refusal::Kind kind;           // the refusal's kind
    uint32_t codepoint;                 // and its character
  } cases[] = {
      {"ASCII", "Ankara", "Ankara", {}, 0},
      {"Latin-1 letters", "\xC3\x87or\xC3\xBCm", "\xC7or\xFCm", {}, 0},  // Çorum
      {"Turkish letters",
       "\xC5\x9E"
       "anl\xC4\xB1urfa I\xC4\x9F"
       "d\xC4\xB1r",
       "Sanliurfa Igdir",
       {},
       0},
      {"no-break space and y with diaeresis", "\xC2\xA0\xC3\xBF", "\xA0\xFF", {}, 0},
      {"a tab", "a\tb", std::nullopt, Latin1Refusal::Kind::ControlCharacter, 0x09},
      {"DEL", "a\x7F", std::nullopt, Latin1Refusal::Kind::ControlCharacter, 0x7F},
      {"a C1 control", "a\xC2\x85", std::nullopt, Latin1Refusal::Kind::ControlCharacter, 0x85},
      {"Polish L",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       std::nullopt, Latin1Refusal::Kind::OutsideLatin1, 0x141},
      {"an emoji", "\xF0\x9F\x98\x80", std::nullopt, Latin1Refusal::Kind::OutsideLatin1, 0x1F600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Latin1Refusal why;
    const std::optional<std::string> latin1 = Latin1FromUtf8(c.utf8, &why);
    EXPECT_EQ(latin1, c.latin1);
    if (!c.latin1) {
      EXPECT_EQ(why.kind, c.kind);
      EXPECT_EQ(why.codepoint, c.codepoint);
      continue;
    }
    // Typed into a window, the same text gives the same bytes, one key each.
    std::vector<int> keys;
    for (unsigned char b : *c.latin1) keys.push_back(b);
    EXPECT_EQ(TypedKeysOfText(c.utf8), keys);
  }
  // Typed text drops what it cannot type and keeps the rest.
  EXPECT_EQ(TypedKeysOfText("a\tb\xC5\x81"
                            "c"),
            (std::vector<int>{'a', 'b', 'c'}));
  EXPECT_EQ(CodepointName(0x141), "U+0141");
  EXPECT_EQ(CodepointName(0x1F600), "U+1F600");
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
