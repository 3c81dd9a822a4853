// Folding a name into its collation key and back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "names/name_fold.h"

using namespace tarvik;

namespace {

std::string Fold(const std::string& text, int32_t* primaryEnd = nullptr) {
  std::vector<char> out(FoldedKeyCapacity(text.size()));
  int32_t end = FoldName(text.c_str(), out.data(), out.size());
  if (primaryEnd) *primaryEnd = end;
  return out.data();
}

std::string Unfold(const std::string& key) {
  std::vector<char> out(key.size() + 1);
  UnfoldName(key.c_str(), out.data());
  return out.data();
}

TEST(NameFoldTest, KeysOfNames) {
  struct Case {
    std::string text, key;
    int32_t primaryEnd;
  } cases[] = {
      {"ankara", "ankara", 6},
      {"Ankara",
       "ankara\x01"
       "A",
       6},
      {"\xDCsk\xFC"
       "dar",
       "uskudar\x01\xDC\x01\x01\xFC", 7},
      {"St. Pierre",
       "st pierre\x01"
       "A\x01.\x01"
       "A",
       9},
      {"St.Pierre",
       "stpierre\x01"
       "A\x01."
       "A",
       8},
      {"Stra\xDF"
       "e",
       "strasse\x01"
       "A\x01\x01\x01\xDF",
       7},
      {"\xDF", "ss\x01\xDF", 2},
      {"E80;D100",
       "e80d100\x01"
       "A\x01\x01;A",
       7},
      {"O-4(TEM)",
       "o4tem\x01"
       "A-\x01(AAA)",
       5},
      {"+Yenice~Canakkale", "yenicecanakkale\x01+A\x01\x01\x01\x01\x01~A", 15},
      {"{x}", "{x}\x01\x01\x01\x01", 3},
      {"\xD0\xF0", "do\x01\xD0\xF0", 2},
      {"\xC6\xE6\xC7\xD1\xD8\xDD\xFD\xFF\xDE\xFE", "aacnoyyybb\x01\xC6\xE6\xC7\xD1\xD8\xDD\xFD\xFF\xDE\xFE", 10},
      {"a\xD7"
       "b\xF7"
       "c",
       "abc\x01\x01\xD7\x01\xF7", 3},  // multiplication and division signs drop
      {"\xA0\xBF x", " x\x01\xA0\xBF", 2},
      {"new york 2", "new york 2", 10},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    int32_t end = -2;
    EXPECT_EQ(Fold(c.text, &end), c.key) << c.text;
    EXPECT_EQ(end, c.primaryEnd) << c.text;
    EXPECT_EQ(Unfold(c.key), c.text) << c.text;
  }
}

TEST(NameFoldTest, FoldTableCoversEveryByte) {
  // Counted by class: the bytes that contribute to a primary key.
  int kept = 0;
  for (int b = 0; b < 256; ++b)
    if (FOLD[b]) ++kept;
  EXPECT_EQ(kept, 1 + 10 + 52 + 2 + 61);  // space, digits, letters, braces, 0xC0..0xFF but D7 DF F7
  for (int b = 0; b < 0x20; ++b) EXPECT_EQ(FOLD[b], 0) << b;
  EXPECT_EQ(FOLD[0xDF], 0);
  EXPECT_EQ(FOLD[0xD7], 0);
  EXPECT_EQ(FOLD[0xF7], 0);
  EXPECT_EQ(FOLD[0xF0], 'o');
  EXPECT_EQ(FOLD[0xD0], 'd');
  EXPECT_EQ(FOLD['|'], 0);
  EXPECT_EQ(FOLD['~'], 0);
}

// Every byte against the folding table written out as ranges: a byte outside every range is
// dropped. 0xDF is not in the table; FoldName turns it into "ss".
TEST(NameFoldTest, FoldTableByteByByte) {
  struct Range {
    unsigned first, last;
    char fold;  // 0: the byte itself
  } ranges[] = {
      {0x20, 0x20, 0},   {'0', '9', 0},     {'a', 'z', 0},     {'{', '{', 0},     {'}', '}', 0},     {0xC0, 0xC6, 'a'},
      {0xE0, 0xE6, 'a'}, {0xC7, 0xC7, 'c'}, {0xE7, 0xE7, 'c'}, {0xC8, 0xCB, 'e'}, {0xE8, 0xEB, 'e'}, {0xCC, 0xCF, 'i'},
      {0xEC, 0xEF, 'i'}, {0xD0, 0xD0, 'd'}, {0xF0, 0xF0, 'o'}, {0xD1, 0xD1, 'n'}, {0xF1, 0xF1, 'n'}, {0xD2, 0xD6, 'o'},
      {0xD8, 0xD8, 'o'}, {0xF2, 0xF6, 'o'}, {0xF8, 0xF8, 'o'}, {0xD9, 0xDC, 'u'}, {0xF9, 0xFC, 'u'}, {0xDD, 0xDD, 'y'},
      {0xFD, 0xFD, 'y'}, {0xFF, 0xFF, 'y'}, {0xDE, 0xDE, 'b'}, {0xFE, 0xFE, 'b'},
  };
  for (unsigned b = 0; b < 256; ++b) {
    unsigned want = 0;
    if (b >= 'A' && b <= 'Z') want = b + 0x20;
    for (const Range& r : ranges)
      if (b >= r.first && b <= r.last) want = r.fold ? static_cast<uint8_t>(r.fold) : b;
    EXPECT_EQ(FOLD[b], want) << "byte 0x" << std::hex << b;
    // Alone in a text, the byte gives that primary key ("ss" for 0xDF).
    if (b == 0) continue;
    const std::string text(1, static_cast<char>(b));
    int32_t end = -1;
    const std::string key = Fold(text, &end);
    const std::string primary = b == 0xDF ? "ss" : want ? std::string(1, static_cast<char>(want)) : "";
    EXPECT_EQ(key.substr(0, static_cast<size_t>(end)), primary) << "byte 0x" << std::hex << b;
  }
}

TEST(NameFoldTest, EveryTextComesBackFromItsKey) {
  std::mt19937 rng(1234);
  const std::string alphabet = "abcAZ  09.-'(){}\xDF\xC0\xC7\xD6\xDC\xE7\xF6\xFC\xF0\xD0\xD7\xA0~|";
  for (int i = 0; i < 5000; ++i) {
    std::string t;
    int len = static_cast<int>(rng() % 12);
    for (int j = 0; j < len; ++j) {
      if (rng() % 4 == 0)
        t.push_back(static_cast<char>(0x20 + rng() % 0xE0));
      else
        t.push_back(alphabet[rng() % alphabet.size()]);
    }
    std::string key = Fold(t);
    ASSERT_EQ(Unfold(key), t) << "text '" << t << "'";
    // The primary key is what a search compares: it ignores case and accents.
    int32_t end = 0;
    Fold(t, &end);
    EXPECT_EQ(key.find('\x01') == std::string::npos ? static_cast<int32_t>(key.size())
                                                    : static_cast<int32_t>(key.find('\x01')),
              end);
  }
}

TEST(NameFoldTest, KeysSortTheUnmarkedTwinFirst) {
  std::vector<std::string> twins = {"ankara", "Ankara", "ANKARA", "\xC1nkara", "ank ara"};
  std::vector<std::string> keys;
  for (const std::string& t : twins) keys.push_back(Fold(t));
  EXPECT_LT(keys[0], keys[1]);  // no secondary part first
  EXPECT_LT(keys[1], keys[2]);  // 0x01 before 'A'
  EXPECT_LT(keys[2], keys[3]);  // 'A' before an accented byte
  EXPECT_LT(keys[4], keys[0]);  // the space is part of the primary key
}

TEST(NameFoldTest, OutputTooSmallGivesNoKey) {
  char out[6] = "xxxxx";
  EXPECT_EQ(FoldName("\xDF\xDF\xDF", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(FoldName("Ab", out, sizeof out), 2);  // "ab\x01A" + NUL fits exactly
  EXPECT_STREQ(out,
               "ab\x01"
               "A");
  EXPECT_EQ(FoldName("Abc", out, 5), -1);
  EXPECT_EQ(FoldName(nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST(NameFoldTest, DamagedKeysUnfoldWithinTheirLength) {
  // A secondary part that asks for more primary bytes than there are.
  for (std::string key :
       {std::string("a\x01"
                    "AAAAAAA"),
        std::string("\x01\x01\x01"), std::string("ab\x01\xDF\xDF\xDF"), std::string("\x01"), std::string("x\x01")}) {
    std::vector<char> out(key.size() + 1, '#');
    UnfoldName(key.c_str(), out.data());
    EXPECT_LE(std::strlen(out.data()), key.size());
  }
}

}  // namespace
