// The name table: all names of one kind (places or roads) stored as sorted collation keys in a
// block-compressed file ("ndname.ra", "rdname.ra"), read one block at a time on demand.
//
// File layout (16-bit head words and the deviation array in the file's own byte order, which the
// magic number tells; text parts are bytes):
//   0  u16 magic 0x0FFA (read as FA 0F little-endian, 0F FA big-endian)
//   2  u16 H   block-sized units before block 0: block i starts at (H + i) * S
//   4  u16 NB  number of blocks
//   6  u16 S   block size
//   8  u16 L   key buffer size: every key and search text is shorter than L
//  10  u16 DL  length of the fragment dictionary text
//  12  u16 FL  length of the first-keys text
//  14  DL bytes: 256 NUL-terminated fragments
//  14+DL       u16 K, the nominal number of entries per block
//  16+DL       NB x i16 countDeviation: entries in blocks 0..i together = K * i + countDeviation[i]
//  16+DL+2NB   NB x u8 startOffset: where block i's text begins inside its first fragment
//  16+DL+3NB   FL bytes: NB first keys, each ended by a line feed
// A block holds (n + 1) / 2 bytes of 4-bit shared-prefix counts (high nibble first) followed by
// one-byte fragment codes; the codes' text is the entries' suffixes, each ended by a line feed.
//
// A table is checked when it is opened: a table that could make any later read leave its buffers
// (short dictionary, missing first keys, keys too long, impossible block counts, blocks past the
// end of the file) is refused. What can only be seen while decoding (a prefix count longer than
// the previous key, a suffix that would overflow the key buffer, codes running off the block) makes
// that decode fail; the table stays usable.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tarvik {

constexpr uint16_t NAME_TABLE_MAGIC = 0x0FFA;
constexpr int NAME_FRAGMENTS = 256;
constexpr uint8_t NAME_FRAGMENT_LONG = 0xFF;

// Where decoding of a block can resume part-way through it: the state after entry `entry` was
// decoded (its key is kept in NameTable::restartKeys). Built the first time a search enters the
// block; entry 0: not built yet, -1: the block has none (too short, or it does not decode).
struct NameBlockRestart {
  const char* textPos;
  uint32_t codePos;
  uint16_t keyLength;
  int16_t entry;
};

struct NameTable {
  uint16_t magic;                         // NAME_TABLE_MAGIC while the table is valid
  uint16_t blockCount;                    // NB
  uint16_t blockSize;                     // S
  uint16_t headerBlocks;                  // H
  FILE* file;                             // the open table file, owned
  char* fileName;                         // owned copy of the path the table was opened from
  char* key;                              // L bytes: the current entry's key
  uint16_t keyLength;                     // bytes of key before its NUL
  char* display;                          // 2 * L bytes: display name of the current entry, folded search text
  char* query;                            // L bytes: the current search key (empty after positioning by ordinal)
  uint16_t maxKeyLength;                  // L
  int16_t currentBlock;                   // block in the block buffer, -1 before the first
  const char* fragments[NAME_FRAGMENTS];  // into dictionary
  // Per fragment: its length, and bit i set where byte i is a line feed (FRAGMENT_LONG: 64 bytes
  // or more, walked byte by byte), so that decoding steps a fragment at a time.
  uint8_t fragmentLength[NAME_FRAGMENTS];
  uint64_t fragmentLineFeeds[NAME_FRAGMENTS];
  char* dictionary;  // DL bytes (plus a terminating NUL of our own)
  uint16_t dictionaryLength;
  uint8_t* block;        // S bytes
  uint32_t blockLength;  // bytes of the current block actually present in the file (<= S)
  uint32_t codePos;      // position of the current code in block
  const char* textPos;   // read position inside the current fragment
  int16_t entryIndex;    // current entry of the current block, -1 before the first decode
  int16_t entryCount;    // entries of the current block
  char** firstKeys;      // NB pointers into firstKeyText
  // NB: each first key's first 8 bytes as one big-endian number (NUL-padded), so that the search
  // for a key's block compares numbers; in the allocation of firstKeys.
  uint64_t* firstKeyPrefix;
  char* firstKeyText;       // FL bytes, line feeds replaced by NULs
  uint16_t firstKeyLength;  // FL
  int16_t nominalPerBlock;  // K
  int16_t* countDeviation;  // NB
  uint8_t* startOffset;     // NB
  uint8_t bigEndian;        // 1 when the head was byte-swapped on reading
  // NB restart points, one in the middle of each block, and their keys (L bytes each), so that a
  // search for a key above the middle one decodes only the block's second half. Allocated by the
  // first search; null before, or when memory ran out (searches then decode from the start).
  NameBlockRestart* restarts;
  char* restartKeys;
};

// Opens a name table file (a DOS path). Reads and checks the head, the dictionary, K, the
// deviations, the start offsets and the first keys; no block is read yet. Null when the file is
// missing, is not a name table, is damaged or memory runs out; nothing stays open then.
NameTable* NameTableOpen(const char* path);
// NameTableOpen over a file already open for reading (DosOpen, or bytes read before: DosOpenBytes),
// which the table takes over: it is closed with the table, or at once when the table is refused.
// `path` names the file in the table.
NameTable* NameTableOpenFile(const char* path, FILE* file);

// Releases every buffer, closes the file and frees the table. False for null or a table without
// its magic.
bool NameTableClose(NameTable* table);

// Makes block b current (reading it only when it is not already held), restarts its decoding and
// decodes entry 0. False for a block out of range, a read error or a corrupt block.
bool NameTableLoadBlock(NameTable* table, int32_t b);

// Decodes the next entry of the current block into table->key. False at the end of the block
// (entryIndex then equals entryCount) or on a corrupt block.
bool NameTableNext(NameTable* table);

// Number of entries, -1 for no table.
int32_t NameTableCount(const NameTable* table);

// The key of entry `ordinal`, made current, or null.
const char* NameTableSeek(NameTable* table, int32_t ordinal);

// The key of the first entry that begins with the search key (a primary key), made current, or
// null. The empty search key gives the first entry.
const char* NameTableFind(NameTable* table, const char* searchKey);

// Ordinal of the current entry, -1 when the table is not positioned on one.
int32_t NameTableOrdinal(const NameTable* table);

// Display name of entry `ordinal`, or null. The text lives in table->display until the next
// lookup on this table.
const char* NameTableNameAt(NameTable* table, int32_t ordinal);

// Display name of the first entry that matches a typed text (folded to its primary key; null text
// is the empty text), or null. The match stays current.
const char* NameTableLookup(NameTable* table, const char* text);

}  // namespace tarvik
