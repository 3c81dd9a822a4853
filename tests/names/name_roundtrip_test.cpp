// The writer against the reader: every table written from a set of names reads back as exactly
// the sorted set, by ordinal and by every prefix of every name.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "names/name_fold.h"
#include "names/name_table.h"
#include "platform/table_alloc.h"
#include "tests/names/name_test_util.h"
#include "tools/writers/name_table_writer.h"

using namespace tarvik;

namespace {

std::string Key(const std::string& name) {
  std::vector<char> out(FoldedKeyCapacity(name.size()));
  FoldName(name.c_str(), out.data(), out.size());
  return out.data();
}

std::string Primary(const std::string& name) {
  std::vector<char> out(FoldedKeyCapacity(name.size()));
  int32_t end = FoldName(name.c_str(), out.data(), out.size());
  return std::string(out.data(), static_cast<size_t>(end));
}

// Random ISO 8859-1 names: letters with and without accents, 0xDF, punctuation, spaces, digits,
// several spellings of one primary key, and names whose keys are just shorter than L.
std::vector<std::string> RandomNames(std::mt19937& rng, size_t count, uint16_t l) {
  static const std::string lower = "abcdefghijklmnoprstuvyz";
  static const std::string other =
      "ABCDEGHIKMNOSTUYZ \xC7\xD6\xDC\xE7\xF6\xFC\xE2\xEE\xFB\xC2\xDF\xE9\xC9\xF1.-'()~+{}0123456789";
  std::set<std::string> keys;
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    std::string k = Key(n);
    if (n.empty() || k.size() >= l || !keys.insert(k).second) return;
    names.push_back(n);
  };
  while (names.size() < count) {
    std::string n;
    size_t len = 1 + rng() % 14;
    for (size_t j = 0; j < len; ++j) n.push_back(rng() % 3 ? lower[rng() % lower.size()] : other[rng() % other.size()]);
    add(n);
    switch (rng() % 8) {
      case 0: {  // twins of one primary key
        std::string up = n;
        for (char& c : up)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        add(up);
        std::string first = n;
        if (first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 0x20);
        add(first);
        add(n + ".");
        break;
      }
      case 1: {  // a key of L - 1 or L - 2 bytes
        std::string longName;
        while (longName.size() + 1 < static_cast<size_t>(l - 1 - rng() % 2))
          longName.push_back(lower[rng() % lower.size()]);
        add(longName);
        add(n.substr(0, 1) + longName.substr(1));
        break;
      }
      case 2:
        add(n + " " + n);
        break;  // shares a long prefix
      case 3:
        add(n + "\xDF");
        add(n + "ss");
        break;
      default:
        break;
    }
  }
  names.resize(count);
  return names;
}

struct Written {
  std::vector<std::string> sortedKeys, sortedNames;
  std::vector<uint8_t> bytes;
};

Written Write(const std::vector<std::string>& names, const NameTableWriterOptions& options) {
  Written w;
  std::vector<uint32_t> ordinals;
  std::string error;
  EXPECT_TRUE(BuildNameTable(names, options, &w.bytes, &ordinals, &error)) << error;
  w.sortedNames = names;
  std::sort(w.sortedNames.begin(), w.sortedNames.end(),
            [](const std::string& a, const std::string& b) { return Key(a) < Key(b); });
  for (const std::string& n : w.sortedNames) w.sortedKeys.push_back(Key(n));
  // The ordinals the writer reports are the sorted positions.
  for (size_t i = 0; i < names.size() && i < ordinals.size(); ++i) EXPECT_EQ(w.sortedNames[ordinals[i]], names[i]);
  return w;
}

class NameRoundTripTest : public ::testing::TestWithParam<int> {
 protected:
  ScratchDir dir_;
};

TEST_P(NameRoundTripTest, TableReadsBackAsTheSortedNames) {
  const int seed = GetParam();
  std::mt19937 rng(seed);
  const uint16_t l = static_cast<uint16_t>(24 + seed % 3 * 8);
  const size_t count = 50 + rng() % 400;
  std::vector<std::string> names = RandomNames(rng, count, l);
  static const uint16_t sizes[] = {64, 100, 512, 4096};
  NameTableWriterOptions options;
  options.maxKeyLength = l;
  options.blockSize = sizes[seed % 4];
  Written w = Write(names, options);
  std::string path = dir_.File("ndname.ra");
  ASSERT_TRUE(WriteBytes(path, w.bytes));
  long live = TableLiveCount();
  NameTable* t = NameTableOpen(path.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->maxKeyLength, l);
  ASSERT_EQ(NameTableCount(t), static_cast<int32_t>(count));

  // In order, as the completion list scrolls, and in a random order.
  for (size_t k = 0; k < count; ++k) {
    const char* name = NameTableNameAt(t, static_cast<int32_t>(k));
    ASSERT_NE(name, nullptr) << k;
    ASSERT_EQ(std::string(name), w.sortedNames[k]) << k;
    ASSERT_EQ(std::string(t->key), w.sortedKeys[k]) << k;
    EXPECT_EQ(NameTableOrdinal(t), static_cast<int32_t>(k));
  }
  for (int i = 0; i < 500; ++i) {
    int32_t k = static_cast<int32_t>(rng() % count);
    const char* key = NameTableSeek(t, k);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(std::string(key), w.sortedKeys[k]);
  }
  EXPECT_EQ(NameTableNameAt(t, static_cast<int32_t>(count)), nullptr);

  // Every prefix of every primary key finds the lower bound of that prefix; so does the typed
  // name itself (folded), and a text that begins no name finds nothing.
  for (const std::string& n : names) {
    const std::string primary = Primary(n);
    for (size_t p = 0; p <= primary.size(); ++p) {
      const std::string q = primary.substr(0, p);
      auto lb = std::lower_bound(w.sortedKeys.begin(), w.sortedKeys.end(), q);
      ASSERT_TRUE(lb != w.sortedKeys.end() && lb->compare(0, q.size(), q) == 0);
      const char* key = NameTableFind(t, q.c_str());
      ASSERT_NE(key, nullptr) << "prefix '" << q << "' of '" << n << "'";
      ASSERT_EQ(std::string(key), *lb) << "prefix '" << q << "'";
      ASSERT_EQ(NameTableOrdinal(t), lb - w.sortedKeys.begin());
      // The search steps over the keys before the match without writing them out; the match
      // still decodes on to the keys after it.
      if (p % 3 == 0 && NameTableNext(t)) {
        ASSERT_LT(static_cast<size_t>(lb - w.sortedKeys.begin()) + 1, w.sortedKeys.size());
        ASSERT_EQ(std::string(t->key), *(lb + 1)) << "after prefix '" << q << "'";
      }
    }
    const char* display = NameTableLookup(t, n.c_str());
    ASSERT_NE(display, nullptr) << n;
    auto lb = std::lower_bound(w.sortedKeys.begin(), w.sortedKeys.end(), primary);
    EXPECT_EQ(std::string(display), w.sortedNames[lb - w.sortedKeys.begin()]);
  }
  for (int i = 0; i < 300; ++i) {
    std::string q;
    size_t len = 1 + rng() % 6;
    for (size_t j = 0; j < len; ++j) q.push_back(static_cast<char>("abcz 9{"[rng() % 7]));
    auto lb = std::lower_bound(w.sortedKeys.begin(), w.sortedKeys.end(), q);
    bool matches = lb != w.sortedKeys.end() && lb->compare(0, q.size(), q) == 0;
    const char* key = NameTableFind(t, q.c_str());
    if (matches) {
      ASSERT_NE(key, nullptr) << q;
      EXPECT_EQ(std::string(key), *lb);
    } else {
      EXPECT_EQ(key, nullptr) << q;
      EXPECT_EQ(NameTableLookup(t, q.c_str()), nullptr) << q;
    }
  }
  EXPECT_TRUE(NameTableClose(t));
  EXPECT_EQ(TableLiveCount(), live);

  // The big-endian twin holds the same keys.
  options.bigEndian = true;
  Written big = Write(names, options);
  EXPECT_EQ(big.bytes.size(), w.bytes.size());
  EXPECT_EQ(big.bytes[0], 0x0F);
  EXPECT_EQ(big.bytes[1], 0xFA);
  ASSERT_TRUE(WriteBytes(path, big.bytes));
  t = NameTableOpen(path.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bigEndian, 1);
  ASSERT_EQ(NameTableCount(t), static_cast<int32_t>(count));
  for (size_t k = 0; k < count; ++k) {
    const char* key = NameTableSeek(t, static_cast<int32_t>(k));
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(std::string(key), w.sortedKeys[k]);
  }
  EXPECT_TRUE(NameTableClose(t));
}

INSTANTIATE_TEST_SUITE_P(Seeds, NameRoundTripTest, ::testing::Range(1, 13));

TEST(NameTableWriterTest, OneNameAndTheEmptyName) {
  ScratchDir dir;
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"Ankara"}, std::vector<std::string>{"", "a", "A"}}) {
    Written w = Write(names, NameTableWriterOptions{});
    ASSERT_TRUE(WriteBytes(dir.File("t.ra"), w.bytes));
    NameTable* t = NameTableOpen(dir.File("t.ra").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(NameTableCount(t), static_cast<int32_t>(names.size()));
    for (size_t k = 0; k < names.size(); ++k) {
      const char* name = NameTableNameAt(t, static_cast<int32_t>(k));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::string(name), w.sortedNames[k]);
    }
    EXPECT_EQ(std::string(NameTableLookup(t, nullptr)), w.sortedNames[0]);
    EXPECT_TRUE(NameTableClose(t));
  }
}

TEST(NameTableWriterTest, RefusesWhatTheTableCannotHold) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    uint16_t maxKeyLength, blockSize;
    const char* errorPart;
  } cases[] = {
      {"no names", {}, 0, 512, "no names"},
      {"control byte", {"An\nkara"}, 0, 512, "control byte"},
      {"0x01",
       {"a\x01"
        "b"},
       0,
       512,
       "control byte"},
      {"given twice", {"Bolu", "Ankara", "Bolu"}, 0, 512, "twice"},
      {"key of L bytes", {"abcdefgh"}, 8, 512, "too long"},
      {"key that ss makes too long", {"\xDF\xDF\xDF\xDF"}, 8, 512, "too long"},
      {"name too long for the block", {"abcdefghijklmnopqrstuvwxyz0123456789"}, 64, 16, "does not fit"},
      {"tiny block size", {"a"}, 0, 8, "block size"},
  };
  for (const Case& c : cases) {
    NameTableWriterOptions options;
    options.maxKeyLength = c.maxKeyLength;
    options.blockSize = c.blockSize;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildNameTable(c.names, options, &bytes, nullptr, &error)) << c.what;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
  }
  // A key of L - 1 bytes is fine.
  NameTableWriterOptions options;
  options.maxKeyLength = 8;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(BuildNameTable({"abcdefg", "\xDF\xDF"}, options, &bytes, nullptr, nullptr));
}

TEST(NameTableWriterTest, DictionaryHoldsEveryByteTheNamesUse) {
  // Whatever bytes the names use, each is available as a fragment of its own.
  std::vector<std::string> names;
  for (int b = 0x20; b < 0x100; ++b) names.push_back(std::string("x") + static_cast<char>(b) + "y");
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return Key(a) == Key(b); }),
              names.end());
  Written w = Write(names, NameTableWriterOptions{});
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("t.ra"), w.bytes));
  NameTable* t = NameTableOpen(dir.File("t.ra").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(NameTableCount(t), static_cast<int32_t>(names.size()));
  for (size_t k = 0; k < names.size(); ++k) {
    const char* name = NameTableNameAt(t, static_cast<int32_t>(k));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), w.sortedNames[k]);
  }
  EXPECT_TRUE(NameTableClose(t));
}

}  // namespace
