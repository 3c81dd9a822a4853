// The name table reader on hand-made tables: both byte orders, the corners of block decoding,
// and damaged tables, each refused at open or failing without reading outside a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "names/name_table.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "tests/names/name_test_util.h"

using namespace tarvik;

namespace {

// Three blocks, K = 2, counts 3, 1, 3 (deviation steps -1 and +1):
//   block 0 (first key ""): ankara, antalya, bolu. Its text starts at offset 2 of "zzank", and
//     "ara\nta" ends one suffix and starts the next; three entries put the last nibble high.
//   block 1 (first key 16 x 'c'): entry 0 keeps 15 bytes of the first key.
//   block 2 (first key "d"): entry 0 keeps none of it.
RawTable Sample() {
  RawTable t;
  t.blockSize = 8;
  t.maxKeyLength = 32;
  t.fragments = {"zzank", "ara\nta", "lya\n", "bolu\n", "cz\n", "d\n", "eniz\n", "li\n"};
  t.nominal = 2;
  t.deviations = {3, 2, 3};
  t.startOffsets = {2, 0, 0};
  t.firstKeys = {"", std::string(16, 'c'), "d"};
  t.blocks = {{0x02, 0x00, 0, 1, 2, 3}, {0xF0, 4}, {0x01, 0x50, 5, 6, 7}};
  return t;
}

const std::vector<std::string> kSampleKeys = {"ankara", "antalya", "bolu",   std::string(16, 'c') + "z",
                                              "d",      "deniz",   "denizli"};

class NameTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DosFaultsReset();
    TableAllocReset();
    liveBefore_ = TableLiveCount();
  }
  void TearDown() override {
    DosFaultsReset();
    TableAllocReset();
    EXPECT_EQ(TableLiveCount(), liveBefore_) << "a table buffer was not freed";
  }
  NameTable* Open(const RawTable& raw, const char* name = "t.ra") {
    std::string path = dir_.File(name);
    EXPECT_TRUE(WriteBytes(path, raw.Bytes()));
    return NameTableOpen(path.c_str());
  }
  std::vector<std::string> AllKeys(NameTable* t) {
    std::vector<std::string> keys;
    for (int32_t n = 0; n < NameTableCount(t); ++n) {
      const char* k = NameTableSeek(t, n);
      keys.push_back(k ? k : "<none>");
    }
    return keys;
  }
  ScratchDir dir_;
  long liveBefore_ = 0;
};

TEST_F(NameTableTest, BothByteOrdersGiveTheSameKeys) {
  for (bool big : {false, true}) {
    RawTable raw = Sample();
    raw.bigEndian = big;
    std::vector<uint8_t> bytes = raw.Bytes();
    EXPECT_EQ(bytes[0], big ? 0x0F : 0xFA);
    NameTable* t = Open(raw);
    ASSERT_NE(t, nullptr) << "big-endian " << big;
    EXPECT_EQ(t->bigEndian, big ? 1 : 0);
    EXPECT_EQ(NameTableCount(t), 7);
    EXPECT_EQ(AllKeys(t), kSampleKeys) << "big-endian " << big;
    EXPECT_TRUE(NameTableClose(t));
  }
}

TEST_F(NameTableTest, OpenReadsNoBlockAndCloseRefusesWhatIsNotATable) {
  NameTable* t = Open(Sample());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->currentBlock, -1);
  EXPECT_EQ(NameTableOrdinal(t), -1);
  EXPECT_STREQ(t->query, "");
  EXPECT_TRUE(NameTableClose(t));
  EXPECT_FALSE(NameTableClose(nullptr));
  NameTable fake{};
  EXPECT_FALSE(NameTableClose(&fake));
  EXPECT_EQ(NameTableCount(&fake), -1);
  EXPECT_EQ(NameTableSeek(&fake, 0), nullptr);
  EXPECT_EQ(NameTableFind(&fake, ""), nullptr);
  EXPECT_FALSE(NameTableLoadBlock(&fake, 0));
}

TEST_F(NameTableTest, BlockDecodingCorners) {
  NameTable* t = Open(Sample());
  ASSERT_NE(t, nullptr);
  // Text from the middle of the first fragment; a line feed inside "ara\nta".
  ASSERT_TRUE(NameTableLoadBlock(t, 0));
  EXPECT_STREQ(t->key, "ankara");
  EXPECT_EQ(t->entryCount, 3);
  ASSERT_TRUE(NameTableNext(t));
  EXPECT_STREQ(t->key, "antalya");
  ASSERT_TRUE(NameTableNext(t));  // the third nibble sits in the high half of byte 1
  EXPECT_STREQ(t->key, "bolu");
  EXPECT_FALSE(NameTableNext(t));
  EXPECT_EQ(t->entryIndex, t->entryCount);
  EXPECT_FALSE(NameTableNext(t));
  EXPECT_EQ(t->entryIndex, t->entryCount);
  EXPECT_EQ(NameTableOrdinal(t), -1);
  // Nibble 15 keeps 15 bytes of the first key; nibble 0 keeps none.
  ASSERT_TRUE(NameTableLoadBlock(t, 1));
  EXPECT_EQ(std::string(t->key), std::string(16, 'c') + "z");
  EXPECT_EQ(t->entryCount, 1);
  ASSERT_TRUE(NameTableLoadBlock(t, 2));
  EXPECT_STREQ(t->key, "d");
  EXPECT_EQ(NameTableOrdinal(t), 4);
  // Out of range.
  EXPECT_FALSE(NameTableLoadBlock(t, 3));
  EXPECT_FALSE(NameTableLoadBlock(t, -1));
  EXPECT_TRUE(NameTableClose(t));
}

TEST_F(NameTableTest, NominalCountOfZeroStillFindsEveryBlock) {
  RawTable raw = Sample();
  raw.nominal = 0;
  raw.deviations = {3, 4, 7};
  NameTable* t = Open(raw);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(AllKeys(t), kSampleKeys);
  EXPECT_TRUE(NameTableClose(t));
}

TEST_F(NameTableTest, FindChoosesTheBlockAndMayStepIntoTheNext) {
  NameTable* t = Open(Sample());
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* q;
    int32_t ordinal;  // -1: none
  } cases[] = {
      {"", 0},   {"a", 0},   {"an", 0},     {"ant", 1},
      {"b", 2},  {"c", 3},  // below block 1's first key: block 0 is chosen, the match is block 1's entry 0
      {"d", 4},  {"den", 5}, {"denizl", 6}, {"ankaray", -1},
      {"e", -1}, {"0", -1},
  };
  for (const Case& c : cases) {
    const char* k = NameTableFind(t, c.q);
    if (c.ordinal < 0) {
      EXPECT_EQ(k, nullptr) << c.q;
      continue;
    }
    ASSERT_NE(k, nullptr) << c.q;
    EXPECT_EQ(std::string(k), kSampleKeys[c.ordinal]) << c.q;
    EXPECT_EQ(NameTableOrdinal(t), c.ordinal) << c.q;
    EXPECT_STREQ(t->query, c.q);
  }
  // A search key of L bytes or more finds nothing, even where a shorter one would.
  EXPECT_EQ(NameTableFind(t, (std::string(16, 'c') + std::string(16, 'z')).c_str()), nullptr);
  EXPECT_EQ(NameTableFind(t, std::string(31, 'c').c_str()), nullptr);
  EXPECT_NE(NameTableFind(t, std::string(16, 'c').c_str()), nullptr);
  EXPECT_TRUE(NameTableClose(t));
}

// A search above a block's middle key starts decoding there. The middle point is built by the
// first search in the block: damage after it fails the searches that reach it, damage before it
// leaves the block without one, and without memory for the points searches decode from the start.
TEST_F(NameTableTest, FindResumesAtTheMiddleOfABlockAndMeetsDamageAsBefore) {
  RawTable raw;  // one block of the nine keys "a" to "i", all in one fragment
  raw.fragments = {"a\nb\nc\nd\ne\nf\ng\nh\ni\n"};
  raw.nominal = 9;
  raw.deviations = {9};
  raw.startOffsets = {0};
  raw.firstKeys = {"a"};
  raw.blocks = {{0, 0, 0, 0, 0, 0}};
  const std::vector<std::string> keys = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  struct Case {
    const char* what;
    int damagedEntry;  // its prefix count is made too long; -1: none
    bool noMemory;     // the first search gets no memory for the middle points
    int found;         // searches for keys[0..found) find them, the others nothing
  } cases[] = {
      {"intact", -1, false, 9},
      {"damage after the middle", 6, false, 6},
      {"damage before the middle", 2, false, 2},
      {"no memory for the middle points", -1, true, 9},
  };
  for (const Case& c : cases) {
    RawTable damaged = raw;
    if (c.damagedEntry >= 0) damaged.blocks[0][c.damagedEntry / 2] = c.damagedEntry % 2 ? 0x0F : 0xF0;
    NameTable* t = Open(damaged);
    ASSERT_NE(t, nullptr) << c.what;
    TableAllocReset();
    if (c.noMemory) TableAllocFailAt(1, true);
    // From the top down, so that the first search is one above the middle.
    for (int k = 8; k >= 0; --k) {
      const char* key = NameTableFind(t, keys[k].c_str());
      if (k >= c.found) {
        EXPECT_EQ(key, nullptr) << c.what << " " << keys[k];
        continue;
      }
      ASSERT_NE(key, nullptr) << c.what << " " << keys[k];
      EXPECT_EQ(std::string(key), keys[k]) << c.what;
      EXPECT_EQ(NameTableOrdinal(t), k) << c.what;
      // Decoding goes on from the match.
      if (k + 1 < c.found) {
        ASSERT_TRUE(NameTableNext(t)) << c.what << " " << keys[k];
        EXPECT_EQ(std::string(t->key), keys[k + 1]) << c.what;
      }
    }
    EXPECT_EQ(NameTableFind(t, "j"), nullptr) << c.what;
    EXPECT_EQ(t->restarts == nullptr, c.noMemory) << c.what;
    TableAllocReset();
    EXPECT_TRUE(NameTableClose(t));
  }
}

// Fragments of 64 bytes or more are decoded byte by byte, shorter ones a piece at a time; first
// keys alike in their first 8 bytes are told apart by the rest.
TEST_F(NameTableTest, LongFragmentsAndFirstKeysAlikeInTheirFirst8Bytes) {
  RawTable t;
  t.blockSize = 16;
  t.maxKeyLength = 120;
  // A fragment of 77 bytes whose line feeds lie past its byte 64.
  const std::string longText = std::string(70, 'k') + "\n" + std::string(5, 'm') + "\n";
  t.fragments = {"abcdefgh", "i", longText, "y\n", "z\n", "\n"};
  t.nominal = 2;
  t.deviations = {2, 2, 1};
  t.startOffsets = {0, 0, 0};
  t.firstKeys = {"", "abcdefghm", "abcdefghx"};
  // block 0: "abcdefgh" "i" and the long fragment's first line, then 9 shared bytes and its second;
  // block 1: 9 bytes of its first key and "y", then "z"; block 2: its first key alone.
  t.blocks = {{0x09, 0, 1, 2}, {0x99, 3, 4}, {0x90, 5}};
  NameTable* table = Open(t);
  ASSERT_NE(table, nullptr);
  const std::vector<std::string> keys = {"abcdefghi" + std::string(70, 'k'), "abcdefghimmmmm", "abcdefghmy",
                                         "abcdefghmz", "abcdefghx"};
  EXPECT_EQ(AllKeys(table), keys);
  struct Case {
    const char* q;
    int32_t ordinal;  // -1: none
  } cases[] = {{"abcdefgh", 0},   {"abcdefghi", 0},       {"abcdefghikkkkkkkkkkkk", 0},
               {"abcdefghim", 1}, {"abcdefghj", -1},      {"abcdefghm", 2},
               {"abcdefghmz", 3}, {"abcdefghn", -1},      {"abcdefghx", 4},
               {"abcdefghy", -1}, {"abcdefghimmmmmm", -1}};
  for (const Case& c : cases) {
    const char* k = NameTableFind(table, c.q);
    if (c.ordinal < 0) {
      EXPECT_EQ(k, nullptr) << c.q;
      continue;
    }
    ASSERT_NE(k, nullptr) << c.q;
    EXPECT_EQ(std::string(k), keys[c.ordinal]) << c.q;
    EXPECT_EQ(NameTableOrdinal(table), c.ordinal) << c.q;
  }
  EXPECT_TRUE(NameTableClose(table));
}

TEST_F(NameTableTest, SeekOutOfRangeAndPositioningByOrdinalEmptiesTheQuery) {
  NameTable* t = Open(Sample());
  ASSERT_NE(t, nullptr);
  ASSERT_NE(NameTableFind(t, "den"), nullptr);
  EXPECT_STREQ(t->query, "den");
  EXPECT_EQ(NameTableSeek(t, 7), nullptr);
  EXPECT_EQ(NameTableSeek(t, -1), nullptr);
  EXPECT_STREQ(t->query, "");
  // Backward and forward jumps, and the same entry again.
  for (int32_t n : {6, 0, 2, 1, 1, 5, 3, 4, 4}) {
    const char* k = NameTableSeek(t, n);
    ASSERT_NE(k, nullptr) << n;
    EXPECT_EQ(std::string(k), kSampleKeys[n]) << n;
    EXPECT_EQ(NameTableOrdinal(t), n);
  }
  EXPECT_TRUE(NameTableClose(t));
}

// Damage that the open refuses.
TEST_F(NameTableTest, DamagedHeadsAreRefusedAtOpen) {
  struct Case {
    const char* what;
    void (*damage)(RawTable&);
  } cases[] = {
      {"zero magic", [](RawTable& t) { t.magic = 0; }},
      {"other magic", [](RawTable& t) { t.magic = 0x0FFB; }},
      {"255 fragments", [](RawTable& t) { t.fragmentCount = 255; }},
      {"dictionary length short of the last NUL",
       [](RawTable& t) { t.dictionaryLengthOverride = static_cast<int>(t.DictionaryText().size()) - 1; }},
      {"fewer first keys than blocks", [](RawTable& t) { t.firstKeyLengthOverride = 1 + 17; }},
      {"first key of L bytes", [](RawTable& t) { t.maxKeyLength = 16; }},
      {"block with no entries",
       [](RawTable& t) {
         t.deviations = {3, 1, 3};
       }},
      {"block with negative count",
       [](RawTable& t) {
         t.deviations = {3, 0, 3};
       }},
      {"first block with no entries",
       [](RawTable& t) {
         t.deviations = {0, 2, 3};
       }},
      {"nibbles fill the whole block",
       [](RawTable& t) {
         t.deviations = {16, 15, 16};
       }},
      {"no blocks", [](RawTable& t) { t.blockCountOverride = 0; }},
      {"key length 0", [](RawTable& t) { t.maxKeyLength = 0; }},
      {"last block past the end", [](RawTable& t) { t.blocks.back().clear(); }},
  };
  for (const Case& c : cases) {
    RawTable raw = Sample();
    c.damage(raw);
    NameTable* t = Open(raw);
    EXPECT_EQ(t, nullptr) << c.what;
    if (t) NameTableClose(t);
  }
  // A block size of 0 (patched into a sound table's head).
  std::vector<uint8_t> bytes = Sample().Bytes();
  bytes[6] = bytes[7] = 0;
  ASSERT_TRUE(WriteBytes(dir_.File("z.ra"), bytes));
  EXPECT_EQ(NameTableOpen(dir_.File("z.ra").c_str()), nullptr);
}

TEST_F(NameTableTest, TruncatedFilesAreRefusedAtEveryLength) {
  std::vector<uint8_t> bytes = Sample().Bytes();
  RawTable raw = Sample();
  raw.blocks.back().clear();
  const size_t blocksStart = raw.Bytes().size();  // the head, padded; the last block begins here
  for (size_t len = 0; len <= blocksStart; ++len) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + len);
    ASSERT_TRUE(WriteBytes(dir_.File("cut.ra"), cut));
    NameTable* t = NameTableOpen(dir_.File("cut.ra").c_str());
    EXPECT_EQ(t, nullptr) << "length " << len;
    if (t) NameTableClose(t);
  }
  EXPECT_EQ(NameTableOpen(dir_.File("missing.ra").c_str()), nullptr);
  EXPECT_EQ(NameTableOpen(nullptr), nullptr);
}

// Damage that only decoding can see: the decode fails, the rest of the table stays usable.
TEST_F(NameTableTest, DamagedBlocksFailCleanlyAndLeaveTheTableUsable) {
  struct Case {
    const char* what;
    int32_t failing;  // an ordinal whose decode meets the damage
    int32_t intact;   // an ordinal that still reads
    void (*damage)(RawTable&);
  } cases[] = {
      {"prefix count beyond the previous key", 5, 4, [](RawTable& t) { t.blocks[2][0] = 0x0F; }},
      {"prefix of entry 0 beyond the first key", 4, 0, [](RawTable& t) { t.blocks[2][0] = 0x21; }},
      {"codes run off the block", 3, 2,
       [](RawTable& t) {
         t.fragments[4] = "cz";
         t.blocks[1] = {0xF0, 4, 4, 4, 4, 4, 4, 4};
       }},
      {"codes run off a last block cut short", 6, 5,
       [](RawTable& t) {
         t.blocks[2] = {0x01, 0x50, 5, 6};
       }},
      {"key of L bytes", 3, 6, [](RawTable& t) { t.fragments[4] = std::string(20, 'y') + "\n"; }},
      {"start offset past its fragment", 0, 3, [](RawTable& t) { t.startOffsets[0] = 6; }},
  };
  for (const Case& c : cases) {
    RawTable raw = Sample();
    c.damage(raw);
    NameTable* t = Open(raw);
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(NameTableSeek(t, c.failing), nullptr) << c.what;
    EXPECT_EQ(NameTableOrdinal(t), -1) << c.what;
    EXPECT_FALSE(NameTableNext(t)) << c.what;
    const char* k = NameTableSeek(t, c.intact);
    ASSERT_NE(k, nullptr) << c.what;
    EXPECT_EQ(std::string(k), kSampleKeys[c.intact]) << c.what;
    EXPECT_EQ(NameTableSeek(t, c.failing), nullptr) << c.what;
    EXPECT_EQ(NameTableNameAt(t, c.failing), nullptr) << c.what;
    EXPECT_TRUE(NameTableClose(t));
  }
}

TEST_F(NameTableTest, ReadFailureWhileLoadingABlockIsAnsweredAndForgotten) {
  NameTable* t = Open(Sample());
  ASSERT_NE(t, nullptr);
  DosFaultControl().failReadAt = DosFaultControl().reads + 1;
  EXPECT_EQ(NameTableSeek(t, 0), nullptr);
  EXPECT_EQ(NameTableOrdinal(t), -1);
  const char* k = NameTableSeek(t, 0);
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k, "ankara");
  // A block already held is not read again.
  long reads = DosFaultControl().reads;
  EXPECT_NE(NameTableSeek(t, 2), nullptr);
  EXPECT_NE(NameTableFind(t, "ant"), nullptr);
  EXPECT_EQ(DosFaultControl().reads, reads);
  EXPECT_TRUE(NameTableClose(t));
}

TEST_F(NameTableTest, EveryFailedAllocationOrReadWhileOpeningLeavesNothingBehind) {
  std::string path = dir_.File("t.ra");
  ASSERT_TRUE(WriteBytes(path, Sample().Bytes()));
  for (long n = 1;; ++n) {
    TableAllocReset();
    TableAllocFailAt(n, false);
    NameTable* t = NameTableOpen(path.c_str());
    TableAllocReset();
    if (t) {
      EXPECT_GT(n, 5);
      EXPECT_EQ(AllKeys(t), kSampleKeys);
      EXPECT_TRUE(NameTableClose(t));
      break;
    }
    EXPECT_EQ(TableLiveCount(), liveBefore_) << "allocation " << n;
    ASSERT_LT(n, 100);
  }
  for (long n = 1;; ++n) {
    DosFaultsReset();
    DosFaultControl().failReadAt = n;
    NameTable* t = NameTableOpen(path.c_str());
    DosFaultsReset();
    if (t) {
      EXPECT_TRUE(NameTableClose(t));
      break;
    }
    EXPECT_EQ(TableLiveCount(), liveBefore_) << "read " << n;
    ASSERT_LT(n, 100);
  }
}

}  // namespace

namespace {

// Blocks are read with DosReadAt: at an offset, without moving the stream, cut short at the end.
TEST(DosReadAtTest, ReadsAtAnOffsetAndLeavesTheStreamAlone) {
  ScratchDir dir;
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteBytes(dir.File("r.bin"), bytes));
  DosFaultsReset();
  FILE* f = DosOpen(dir.File("r.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t b[16];
  ASSERT_EQ(DosRead(b, 1, 3, f), 3u);
  EXPECT_EQ(DosReadAt(f, 40, b, 8), 8u);
  EXPECT_EQ(b[0], 40);
  EXPECT_EQ(b[7], 47);
  EXPECT_EQ(DosReadAt(f, 95, b, 16), 5u);  // cut short by the end
  EXPECT_EQ(b[4], 99);
  EXPECT_EQ(DosReadAt(f, 100, b, 16), 0u);
  EXPECT_EQ(DosReadAt(f, -1, b, 16), 0u);
  ASSERT_EQ(DosRead(b, 1, 1, f), 1u);  // the stream goes on where it was
  EXPECT_EQ(b[0], 3);
  DosFaultControl().failReadAt = DosFaultControl().reads + 1;
  EXPECT_EQ(DosReadAt(f, 0, b, 8), 0u);
  DosFaultControl().shortReadAt = DosFaultControl().reads + 1;
  EXPECT_EQ(DosReadAt(f, 0, b, 8), 4u);
  EXPECT_EQ(DosReadAt(f, 0, b, 8), 8u);
  DosClose(f);
  EXPECT_EQ(DosReadAt(nullptr, 0, b, 8), 0u);
  DosFaultsReset();
}

}  // namespace
