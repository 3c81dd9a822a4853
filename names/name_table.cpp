// The name table reader: opening and checking a table file, decoding its blocks, and the
// searches by search key and by ordinal.
#include "names/name_table.h"

#include <cstring>
#include <memory>

#include "names/name_fold.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"

namespace tarvik {

namespace {

bool Valid(const NameTable* t) { return t && t->magic == NAME_TABLE_MAGIC; }

// Bytes past the end of the dictionary text and of the key buffer that may be read and written.
constexpr size_t COPY_SLACK = 16;

uint16_t Word(const uint8_t* b, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
}

bool ReadExact(void* buffer, size_t bytes, FILE* f) {
  if (bytes == 0) return true;
  return DosRead(buffer, 1, bytes, f) == bytes;
}

// Entries in blocks 0..g together, as the head defines it. 64-bit so that a damaged head cannot
// overflow; for a table that passed the open checks the value fits in 32 bits.
int64_t Cumulative(const NameTable* t, int64_t g) {
  return static_cast<int64_t>(t->nominalPerBlock) * g + t->countDeviation[g];
}

// Ordinal of the first entry of block g.
int64_t BlockStart(const NameTable* t, int64_t g) { return g > 0 ? Cumulative(t, g - 1) : 0; }

// True when the file ends exactly at offset end.
bool EndsFile(FILE* f, int64_t end) { return DosSeek(f, 0, SEEK_END) == 0 && DosTell(f) == end; }

int64_t EntriesOfBlock(const NameTable* t, int64_t g) { return Cumulative(t, g) - BlockStart(t, g); }

void Release(NameTable* t) {
  if (!t) return;
  if (t->file) DosClose(t->file);
  TableFree(t->fileName);
  TableFree(t->dictionary);
  TableFree(t->firstKeyText);
  TableFree(t->block);
  TableFree(t->firstKeys);
  TableFree(t->countDeviation);
  TableFree(t->startOffset);
  TableFree(t->key);
  TableFree(t->display);
  TableFree(t->query);
  TableFree(t->restarts);
  TableFree(t->restartKeys);
  t->magic = 0;
  TableFree(t);
}

// The first 8 bytes of a key as a big-endian number, NUL-padded: numbers compare as the keys'
// first 8 bytes do under strcmp.
uint64_t KeyPrefix(const char* key) {
  uint64_t prefix = 0;
  int i = 0;
  for (; i < 8 && key[i]; ++i) prefix = prefix << 8 | static_cast<uint8_t>(key[i]);
  return i == 0 ? 0 : prefix << (8 * (8 - i));  // (a shift by 64 would be undefined)
}

// strcmp(q, first key of block b) as a sign, mostly from the prefix numbers.
int CompareFirstKey(const NameTable* t, const char* q, uint64_t qPrefix, size_t qLength, int32_t b) {
  const uint64_t f = t->firstKeyPrefix[b];
  if (qPrefix != f) return qPrefix < f ? -1 : 1;
  // Equal first 8 bytes: a shorter q ended there, and so did the key (its padding is NULs).
  if (qLength < 8) return 0;
  return std::strcmp(q + 8, t->firstKeys[b] + 8);
}

// The last block whose first key is not greater than q (block 0 when q is below them all). The
// search runs over the first keys' prefix numbers without a branch on each comparison (which way
// it goes is as good as random); only blocks whose first key shares q's first 8 bytes are then
// compared in full, from the last one back.
int32_t LastBlockNotAbove(const NameTable* t, const char* q, uint64_t qPrefix, size_t qLength) {
  const uint64_t* const prefix = t->firstKeyPrefix;
  // `base` ends on the last block whose prefix number is not above q's (or on block 0).
  uint32_t base = 0, count = t->blockCount;
  while (count > 1) {
    const uint32_t half = count / 2;
    base = prefix[base + half] <= qPrefix ? base + half : base;
    count -= half;
  }
  int32_t b = static_cast<int32_t>(base);
  while (b > 0 && CompareFirstKey(t, q, qPrefix, qLength, b) < 0) --b;
  return b;
}

// Leaves the table positioned on no entry; the next positioning restarts a block.
void Unposition(NameTable* t) {
  t->entryIndex = t->entryCount;
  t->key[0] = 0;
  t->keyLength = 0;
}

// The checks that make every later decode stay inside the table's buffers, and the pointer arrays.
bool BuildAndCheck(NameTable* t, long fileSize) {
  // 256 NUL-terminated fragments inside the dictionary text.
  const char* p = t->dictionary;
  const char* end = t->dictionary + t->dictionaryLength;
  for (int i = 0; i < NAME_FRAGMENTS; ++i) {
    if (p >= end) return false;
    const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!nul) return false;
    t->fragments[i] = p;
    const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - p);
    uint64_t lineFeeds = 0;
    for (size_t j = 0; j < length && j < 64; ++j)
      if (p[j] == '\n') lineFeeds |= uint64_t(1) << j;
    t->fragmentLength[i] = length < 64 ? static_cast<uint8_t>(length) : NAME_FRAGMENT_LONG;
    t->fragmentLineFeeds[i] = lineFeeds;
    p = static_cast<const char*>(nul) + 1;
  }
  // NB first keys, each shorter than L.
  char* k = t->firstKeyText;
  char* kend = t->firstKeyText + t->firstKeyLength;
  for (uint16_t i = 0; i < t->blockCount; ++i) {
    if (k >= kend) return false;
    char* lf = static_cast<char*>(std::memchr(k, '\n', static_cast<size_t>(kend - k)));
    if (!lf) return false;
    *lf = 0;
    if (std::strlen(k) >= t->maxKeyLength) return false;
    t->firstKeys[i] = k;
    t->firstKeyPrefix[i] = KeyPrefix(k);
    k = lf + 1;
  }
  // Every block holds at least one entry, and its prefix counts leave room for a code byte.
  for (uint16_t i = 0; i < t->blockCount; ++i) {
    int64_t n = EntriesOfBlock(t, i);
    if (n < 1 || n > INT16_MAX || (n + 1) / 2 >= t->blockSize) return false;
  }
  // Every block starts inside the file (the last one may be cut short).
  int64_t lastStart = (static_cast<int64_t>(t->headerBlocks) + t->blockCount - 1) * t->blockSize;
  if (lastStart >= fileSize) return false;
  return true;
}

}  // namespace

namespace {
// A table being opened: whatever it holds so far is released if it is not handed out.
struct ReleasePartial {
  void operator()(NameTable* t) const { Release(t); }
};
using PartialTable = std::unique_ptr<NameTable, ReleasePartial>;

// Reads the dictionary, K, the deviations, the start offsets and the first keys that follow the
// head, and the file's size; false on a read or seek failure.
bool ReadTableParts(NameTable* t, bool big, long* fileSize) {
  const uint16_t nb = t->blockCount;
  if (!ReadExact(t->dictionary, t->dictionaryLength, t->file)) return false;
  uint8_t word[2];
  if (!ReadExact(word, 2, t->file)) return false;
  t->nominalPerBlock = static_cast<int16_t>(Word(word, big));
  for (uint16_t i = 0; i < nb; ++i) {
    if (!ReadExact(word, 2, t->file)) return false;
    t->countDeviation[i] = static_cast<int16_t>(Word(word, big));
  }
  if (!ReadExact(t->startOffset, nb, t->file) || !ReadExact(t->firstKeyText, t->firstKeyLength, t->file)) return false;
  if (DosSeek(t->file, 0, SEEK_END) != 0) return false;
  *fileSize = DosTell(t->file);
  return *fileSize >= 0;
}
}  // namespace

NameTable* NameTableOpen(const char* path) {
  if (!path) return nullptr;
  FILE* file = DosOpen(path, "rb");
  return file ? NameTableOpenFile(path, file) : nullptr;
}

NameTable* NameTableOpenFile(const char* path, FILE* file) {
  if (!file) return nullptr;
  if (!path) {
    DosClose(file);
    return nullptr;
  }
  PartialTable t(static_cast<NameTable*>(TableAllocZeroed(1, sizeof(NameTable))));
  if (!t) {
    DosClose(file);
    return nullptr;
  }
  t->file = file;
  size_t pathLength = std::strlen(path);
  t->fileName = static_cast<char*>(TableAlloc(pathLength + 1));
  if (!t->fileName) return nullptr;
  std::memcpy(t->fileName, path, pathLength + 1);
  uint8_t head[14];
  if (!ReadExact(head, sizeof head, t->file)) return nullptr;
  bool big;
  if (Word(head, false) == NAME_TABLE_MAGIC) {
    big = false;
  } else if (Word(head, true) == NAME_TABLE_MAGIC) {
    big = true;
  } else {
    return nullptr;
  }
  t->bigEndian = big ? 1 : 0;
  t->headerBlocks = Word(head + 2, big);
  t->blockCount = Word(head + 4, big);
  t->blockSize = Word(head + 6, big);
  t->maxKeyLength = Word(head + 8, big);
  t->dictionaryLength = Word(head + 10, big);
  t->firstKeyLength = Word(head + 12, big);
  const uint16_t nb = t->blockCount, s = t->blockSize, l = t->maxKeyLength;
  if (nb == 0 || s == 0 || l == 0) return nullptr;
  // The texts get one byte more than the file holds, so that each ends in a NUL of our own.
  // The dictionary and the key buffer get COPY_SLACK bytes more, so that a short piece of a
  // fragment is copied into the key as one fixed-size move (DecodeNext).
  t->dictionary = static_cast<char*>(TableAllocZeroed(t->dictionaryLength + 1u + COPY_SLACK, 1));
  t->firstKeyText = static_cast<char*>(TableAllocZeroed(t->firstKeyLength + 1u, 1));
  t->block = t->dictionary && t->firstKeyText ? static_cast<uint8_t*>(TableAlloc(s)) : nullptr;
  t->firstKeys = t->block ? static_cast<char**>(TableAllocZeroed(nb, sizeof(char*) + sizeof(uint64_t))) : nullptr;
  t->firstKeyPrefix = t->firstKeys ? reinterpret_cast<uint64_t*>(t->firstKeys + nb) : nullptr;
  t->countDeviation = t->firstKeys ? static_cast<int16_t*>(TableAllocZeroed(nb, sizeof(int16_t))) : nullptr;
  t->startOffset = t->countDeviation ? static_cast<uint8_t*>(TableAllocZeroed(nb, 1)) : nullptr;
  t->key = t->startOffset ? static_cast<char*>(TableAllocZeroed(l + COPY_SLACK, 1)) : nullptr;
  t->display = t->key ? static_cast<char*>(TableAllocZeroed(2u * l, 1)) : nullptr;
  t->query = t->display ? static_cast<char*>(TableAllocZeroed(l, 1)) : nullptr;
  if (!t->query) return nullptr;
  t->query[0] = 0;
  long fileSize = -1;
  if (!ReadTableParts(t.get(), big, &fileSize) || !BuildAndCheck(t.get(), fileSize)) return nullptr;
  t->currentBlock = -1;
  t->entryIndex = -1;
  t->entryCount = 0;
  t->magic = NAME_TABLE_MAGIC;
  return t.release();
}

bool NameTableClose(NameTable* table) {
  if (!Valid(table)) return false;
  Release(table);
  return true;
}

bool NameTableLoadBlock(NameTable* t, int32_t b) {
  if (!Valid(t) || b < 0 || b >= t->blockCount) return false;
  if (b != t->currentBlock) {
    t->currentBlock = -1;  // the buffer holds no whole block until the read succeeds
    t->entryIndex = -1;
    t->entryCount = 0;
    int64_t offset = (static_cast<int64_t>(t->headerBlocks) + b) * t->blockSize;
    // A short read is the last block cut short by the end of the file; nothing read is an error.
    size_t got = DosReadAt(t->file, static_cast<long>(offset), t->block, t->blockSize);
    if (got == 0) return false;
    // Only the last block may be cut short, and only by the end of the file. A read that stops
    // before it is an error; keeping its part as the current block would fail every later lookup
    // in that block without reading it again.
    if (got < t->blockSize && (b != t->blockCount - 1 || !EndsFile(t->file, offset + static_cast<int64_t>(got))))
      return false;
    t->blockLength = static_cast<uint32_t>(got);
    t->entryCount = static_cast<int16_t>(EntriesOfBlock(t, b));
    t->currentBlock = static_cast<int16_t>(b);
  }
  // Restart: entry 0 is coded against the block's first key.
  size_t firstLength = std::strlen(t->firstKeys[b]);
  std::memcpy(t->key, t->firstKeys[b], firstLength + 1);
  t->keyLength = static_cast<uint16_t>(firstLength);
  t->codePos = static_cast<uint32_t>((t->entryCount + 1) / 2);
  if (t->codePos >= t->blockLength) {
    Unposition(t);
    return false;
  }
  const char* fragment = t->fragments[t->block[t->codePos]];
  if (t->startOffset[b] > std::strlen(fragment)) {
    Unposition(t);
    return false;
  }
  t->textPos = fragment + t->startOffset[b];
  t->entryIndex = -1;
  return NameTableNext(t);
}

namespace {

// NameTableNext of a valid table positioned in a block. Without kCopy the entry is only stepped
// over: its length is kept but its bytes from the shared prefix on are not written to the key
// (NameTableFind knows such a key lies below its search key and never looks at it).
template <bool kCopy = true>
inline bool DecodeNext(NameTable* t) {
  if (t->entryIndex >= t->entryCount) {
    t->entryIndex = t->entryCount;
    return false;
  }
  t->entryIndex += 1;
  if (t->entryIndex >= t->entryCount) return false;
  const int e = t->entryIndex;
  const uint8_t nibbles = t->block[e / 2];
  const uint16_t prefix = (e % 2 == 0) ? nibbles >> 4 : nibbles & 0x0F;
  if (prefix > t->keyLength) {  // shares more than the previous key has
    Unposition(t);
    return false;
  }
  uint32_t pos = prefix;
  const uint32_t limit = t->maxKeyLength - 1u;  // room for the NUL
  const uint8_t* block = t->block;
  const uint32_t blockLength = t->blockLength;
  const char* text = t->textPos;
  uint32_t code = t->codePos;
  char* key = t->key;
  // A fragment at a time: the bytes up to its next line feed or its end (a long fragment byte by
  // byte); then the line feed ends the entry or the next code selects the next fragment.
  const char* fragment = t->fragments[block[code]];
  for (;;) {
    const uint8_t length = t->fragmentLength[block[code]];
    const uint32_t at = static_cast<uint32_t>(text - fragment);
    if (length != NAME_FRAGMENT_LONG) {
      const uint64_t ahead = t->fragmentLineFeeds[block[code]] & (~uint64_t(0) << (at & 63));
      const uint32_t stop = ahead && at < 64 ? static_cast<uint32_t>(__builtin_ctzll(ahead)) : length;
      const uint32_t count = stop > at ? stop - at : 0;
      if (pos + count > limit) {  // a key of L bytes or more
        Unposition(t);
        return false;
      }
      if constexpr (kCopy) {
        if (count <= COPY_SLACK)
          std::memcpy(key + pos, text, COPY_SLACK);  // what lies beyond count is written over later
        else
          std::memcpy(key + pos, text, count);
      }
      pos += count;
      text += count;
    } else {
      while (*text != 0 && *text != '\n') {
        if (pos >= limit) {
          Unposition(t);
          return false;
        }
        if constexpr (kCopy) key[pos] = *text;
        ++pos;
        ++text;
      }
    }
    if (*text == '\n') break;
    // The end of a fragment: the next code selects the next one.
    if (++code >= blockLength) {
      t->codePos = code;
      Unposition(t);
      return false;
    }
    fragment = text = t->fragments[block[code]];
  }
  if constexpr (kCopy) key[pos] = 0;
  t->keyLength = static_cast<uint16_t>(pos);
  t->textPos = text + 1;
  t->codePos = code;
  return true;
}

// The restart point of block b, the current block just restarted on entry 0, built when it is not
// yet: the block is decoded up to its middle entry, whose state is kept, and restarted again. Null
// when the block has none; the block is then restarted on entry 0 as before.
const NameBlockRestart* RestartOf(NameTable* t, int32_t b) {
  if (!t->restarts) {
    t->restarts = static_cast<NameBlockRestart*>(TableAllocZeroed(t->blockCount, sizeof(NameBlockRestart)));
    t->restartKeys =
        t->restarts ? static_cast<char*>(TableAlloc(static_cast<size_t>(t->blockCount) * t->maxKeyLength)) : nullptr;
    if (!t->restartKeys) {
      TableFree(t->restarts);
      t->restarts = nullptr;
      return nullptr;
    }
  }
  NameBlockRestart& r = t->restarts[b];
  if (r.entry == 0) {
    const int16_t middle = static_cast<int16_t>(t->entryCount / 2);
    r.entry = -1;
    if (middle >= 2) {
      while (t->entryIndex < middle && DecodeNext(t)) {
      }
      if (t->entryIndex == middle) {
        std::memcpy(t->restartKeys + static_cast<size_t>(b) * t->maxKeyLength, t->key, t->keyLength + 1u);
        r.textPos = t->textPos;
        r.codePos = t->codePos;
        r.keyLength = t->keyLength;
        r.entry = middle;
      }
    }
    if (!NameTableLoadBlock(t, b)) return nullptr;
  }
  return r.entry > 0 ? &r : nullptr;
}

}  // namespace

bool NameTableNext(NameTable* t) {
  if (!Valid(t) || t->currentBlock < 0) return false;
  return DecodeNext(t);
}

int32_t NameTableCount(const NameTable* t) {
  if (!Valid(t)) return -1;
  return static_cast<int32_t>(Cumulative(t, t->blockCount - 1));
}

int32_t NameTableOrdinal(const NameTable* t) {
  if (!Valid(t)) return -1;
  if (t->currentBlock < 0 || t->currentBlock >= t->blockCount) return -1;
  if (t->entryIndex < 0 || t->entryIndex >= t->entryCount) return -1;
  return static_cast<int32_t>(BlockStart(t, t->currentBlock) + t->entryIndex);
}

const char* NameTableSeek(NameTable* t, int32_t n) {
  if (!Valid(t)) return nullptr;
  t->query[0] = 0;
  if (n < 0 || n >= NameTableCount(t)) return nullptr;
  const int64_t nb = t->blockCount;
  int64_t g = t->nominalPerBlock > 0 ? n / t->nominalPerBlock : 0;
  if (g > nb - 1) g = nb - 1;
  while (g < nb && Cumulative(t, g) <= n) ++g;
  while (g > 0 && Cumulative(t, g - 1) > n) --g;
  const int64_t e = n - BlockStart(t, g);
  const bool keep = g == t->currentBlock && t->entryIndex >= 0 && t->entryIndex < t->entryCount &&
                    (e == t->entryIndex || e == t->entryIndex + 1);
  if (!keep && !NameTableLoadBlock(t, static_cast<int32_t>(g))) return nullptr;
  while (t->entryIndex < e)
    if (!NameTableNext(t)) return nullptr;
  return t->key;
}

const char* NameTableFind(NameTable* t, const char* q) {
  if (!Valid(t)) return nullptr;
  if (!q) q = "";
  const size_t n = std::strlen(q);
  if (n >= t->maxKeyLength) return nullptr;
  std::memmove(t->query, q, n + 1);
  q = t->query;
  if (n == 0) return NameTableLoadBlock(t, 0) ? t->key : nullptr;
  // The last block whose first key is not greater than q (block 0 when q is below them all).
  const int32_t lo = LastBlockNotAbove(t, q, KeyPrefix(q), n);
  // The keys that begin with q follow one another from the first key not below q. The scan keeps
  // how many bytes the current key shares with q (`same`): a key that shares more with the one
  // before than that one shared with q differs from q where the one before did, so it needs no
  // comparing; the first key above q that does not begin with q ends the search.
  // Such a key is only stepped over, not written out: the key buffer's first `same` bytes are q's
  // all the while, which is all that a later key sharing no more than that takes from it.
  const uint8_t* const uq = reinterpret_cast<const uint8_t*>(q);
  for (int32_t b = lo; b <= lo + 1 && b < t->blockCount; ++b) {
    if (!NameTableLoadBlock(t, b)) return nullptr;
    // A key above the middle one lies above every key before it: the scan starts there.
    if (const NameBlockRestart* r = RestartOf(t, b)) {
      const char* middleKey = t->restartKeys + static_cast<size_t>(b) * t->maxKeyLength;
      if (std::strcmp(q, middleKey) > 0) {
        std::memcpy(t->key, middleKey, r->keyLength + 1u);
        t->keyLength = r->keyLength;
        t->textPos = r->textPos;
        t->codePos = r->codePos;
        t->entryIndex = r->entry;
      }
    }
    size_t same = 0;
    while (same < n && t->key[same] == q[same]) ++same;
    bool written = true;  // whether the key buffer holds the current key
    for (;;) {
      if (written) {
        if (same == n) return t->key;
        if (static_cast<uint8_t>(t->key[same]) > uq[same]) return nullptr;
      }
      const int e = t->entryIndex + 1;
      if (e >= t->entryCount) break;
      const uint8_t nibbles = t->block[e / 2];
      const size_t shared = (e % 2 == 0) ? nibbles >> 4 : nibbles & 0x0F;
      written = shared <= same;
      if (!(written ? DecodeNext<true>(t) : DecodeNext<false>(t))) break;
      if (written) {
        same = shared;
        while (same < n && t->key[same] == q[same]) ++same;
      }
    }
    if (!written) Unposition(t);  // the block ended on a key stepped over
  }
  return nullptr;
}

const char* NameTableNameAt(NameTable* t, int32_t n) {
  if (!NameTableSeek(t, n)) return nullptr;
  UnfoldName(t->key, t->display);
  return t->display;
}

const char* NameTableLookup(NameTable* t, const char* text) {
  if (!Valid(t)) return nullptr;
  const size_t capacity = 2u * t->maxKeyLength;
  if (!text) {
    t->display[0] = 0;
  } else {
    if (std::strlen(text) >= t->maxKeyLength) return nullptr;
    // A text shorter than L whose primary key is also shorter than L always fits in 2L bytes;
    // a key that does not fit has a primary key of L bytes or more, which finds nothing.
    int32_t primaryEnd = FoldName(text, t->display, capacity);
    if (primaryEnd < 0 || primaryEnd >= t->maxKeyLength) return nullptr;
    t->display[primaryEnd] = 0;
  }
  if (!NameTableFind(t, t->display)) return nullptr;
  UnfoldName(t->key, t->display);
  return t->display;
}

}  // namespace tarvik
