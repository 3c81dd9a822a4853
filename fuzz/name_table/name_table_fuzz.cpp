// Any bytes as a name table file: the table is refused at open, or every entry, search and name
// it gives stays within its buffers and its key length.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/fuzz_files.h"
#include "names/name_table.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::ScratchPath("ndname.ra");
  fuzzfiles::WriteFile(path, data, size);
  NameTable* t = NameTableOpen(path.c_str());
  if (!t) return 0;
  const size_t l = t->maxKeyLength;
  const int32_t count = NameTableCount(t);
  FUZZ_CHECK(count >= 0);
  // Every entry in order (at most a few thousand), then some jumps back.
  const int32_t limit = count < 4000 ? count : 4000;
  std::string previous;
  for (int32_t n = 0; n < limit; ++n) {
    const char* key = NameTableSeek(t, n);
    if (!key) continue;
    FUZZ_CHECK(std::strlen(key) < l);
    FUZZ_CHECK(NameTableOrdinal(t) == n);
    if (n % 7 == 0) previous = key;
    const char* name = NameTableNameAt(t, n);
    FUZZ_CHECK(name && std::strlen(name) <= std::strlen(t->key));
  }
  for (int32_t n = limit - 1; n >= 0; n -= 97) NameTableSeek(t, n);
  // Searches: every prefix of one key seen, the first keys, and texts made of the input's bytes.
  for (size_t p = 0; p <= previous.size(); ++p) {
    const char* key = NameTableFind(t, previous.substr(0, p).c_str());
    if (key) FUZZ_CHECK(std::strncmp(key, previous.c_str(), p) == 0);
  }
  for (uint16_t b = 0; b < t->blockCount && b < 64; ++b) NameTableFind(t, t->firstKeys[b]);
  std::string text(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
  for (char& c : text)
    if (c == 0) c = 'a';
  NameTableLookup(t, text.c_str());
  NameTableLookup(t, nullptr);
  for (int32_t b = -1; b <= t->blockCount; ++b) {
    if (NameTableLoadBlock(t, b))
      while (NameTableNext(t)) FUZZ_CHECK(std::strlen(t->key) < l);
  }
  FUZZ_CHECK(NameTableClose(t));
  return 0;
}
