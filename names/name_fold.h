// Name folding: the collation key of a name (ISO 8859-1 text) is its primary key (what a search
// compares: lower-case letters without accents, digits, spaces) followed, when the name has any
// other byte, by 0x01 and a secondary part from which the written form is rebuilt.
//
// Secondary part: one byte per text byte up to the last significant one (a byte that is not a
// space, a lower-case letter or a digit): 0x01 for a byte that folds to itself, 'A' for an
// upper-case ASCII letter, otherwise the byte itself.
//
// Header-only so that the data writers can fold without linking the name index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvik {

namespace name_fold_detail {
constexpr uint8_t FoldOf(unsigned b) {
  if (b == 0x20) return 0x20;
  if (b >= '0' && b <= '9') return static_cast<uint8_t>(b);
  if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 0x20);
  if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b);
  if (b == '{' || b == '}') return static_cast<uint8_t>(b);
  if ((b >= 0xC0 && b <= 0xC6) || (b >= 0xE0 && b <= 0xE6)) return 'a';
  if (b == 0xC7 || b == 0xE7) return 'c';
  if ((b >= 0xC8 && b <= 0xCB) || (b >= 0xE8 && b <= 0xEB)) return 'e';
  if ((b >= 0xCC && b <= 0xCF) || (b >= 0xEC && b <= 0xEF)) return 'i';
  if (b == 0xD0) return 'd';
  if (b == 0xF0) return 'o';
  if (b == 0xD1 || b == 0xF1) return 'n';
  if ((b >= 0xD2 && b <= 0xD6) || b == 0xD8 || (b >= 0xF2 && b <= 0xF6) || b == 0xF8) return 'o';
  if ((b >= 0xD9 && b <= 0xDC) || (b >= 0xF9 && b <= 0xFC)) return 'u';
  if (b == 0xDD || b == 0xFD || b == 0xFF) return 'y';
  if (b == 0xDE || b == 0xFE) return 'b';
  return 0;  // dropped (0xDF folds to "ss", handled before the table)
}
struct FoldTable {
  uint8_t v[256];
  constexpr FoldTable() : v() {
    for (unsigned b = 0; b < 256; ++b) v[b] = FoldOf(b);
  }
};
}  // namespace name_fold_detail

// FOLD[b]: the byte that b contributes to the primary key, 0 for nothing. 0xDF ("ss") is 0 here
// and is handled by the operations themselves.
inline constexpr name_fold_detail::FoldTable FOLD_TABLE{};
inline constexpr const uint8_t* FOLD = FOLD_TABLE.v;

constexpr uint8_t NAME_SHARP_S = 0xDF;
constexpr char NAME_KEY_SEPARATOR = 0x01;

// Bytes of output a whole key of a text of `length` bytes can need, with its NUL.
constexpr size_t FoldedKeyCapacity(size_t length) { return 3 * length + 2; }

// True for a byte that the secondary part must record: not a space, lower-case letter or digit.
constexpr bool IsSignificantNameByte(uint8_t b) {
  return !(b == 0x20 || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'));
}

// Writes the collation key of text into output (capacity bytes, NUL-terminated) and returns the
// length of its primary key (where a caller cuts the key to get a search key). When the whole key
// does not fit, returns -1 and leaves output empty. FoldedKeyCapacity(strlen(text)) always fits.
inline int32_t FoldName(const char* text, char* output, size_t capacity) {
  if (!output || capacity == 0) return -1;
  output[0] = 0;
  if (!text) return 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  size_t n = std::strlen(text);
  size_t out = 0;
  auto put = [&](uint8_t c) {
    if (out + 1 >= capacity) return false;
    output[out++] = static_cast<char>(c);
    return true;
  };
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = t[i];
    if (b == NAME_SHARP_S) {
      if (!put('s') || !put('s')) {
        output[0] = 0;
        return -1;
      }
    } else if (b >= 0x20 && FOLD[b]) {
      if (!put(FOLD[b])) {
        output[0] = 0;
        return -1;
      }
    }
  }
  size_t primaryEnd = out;
  size_t last = n;  // one past the last significant byte, 0 when there is none
  while (last > 0 && !IsSignificantNameByte(t[last - 1])) --last;
  if (last > 0) {
    if (!put(static_cast<uint8_t>(NAME_KEY_SEPARATOR))) {
      output[0] = 0;
      return -1;
    }
    for (size_t i = 0; i < last; ++i) {
      uint8_t b = t[i];
      uint8_t s;
      if (b >= 'A' && b <= 'Z')
        s = 'A';
      else if (b >= 0x20 && b != NAME_SHARP_S && FOLD[b] == b)
        s = 0x01;
      else
        s = b;
      if (!put(s)) {
        output[0] = 0;
        return -1;
      }
    }
  }
  output[out] = 0;
  return static_cast<int32_t>(primaryEnd);
}

// Writes the display name that a key was folded from into output, which must hold
// strlen(key) + 1 bytes (a display name is never longer than its key). A damaged key gives some
// text within that bound.
inline void UnfoldName(const char* key, char* output) {
  if (!output) return;
  output[0] = 0;
  if (!key) return;
  const char* sep = std::strchr(key, NAME_KEY_SEPARATOR);
  size_t primaryLength = sep ? static_cast<size_t>(sep - key) : std::strlen(key);
  if (!sep || !sep[1]) {  // no secondary part: the key is the name
    std::memcpy(output, key, std::strlen(key) + 1);
    return;
  }
  size_t out = 0;
  size_t p = 0;  // read position in the primary key
  {
    for (const uint8_t* s = reinterpret_cast<const uint8_t*>(sep + 1); *s; ++s) {
      uint8_t b = *s;
      if (b == 0x01) {
        if (p < primaryLength) output[out++] = key[p++];
      } else if (b == 'A') {
        if (p < primaryLength) output[out++] = static_cast<char>(key[p++] - 0x20);
      } else {
        output[out++] = static_cast<char>(b);
        size_t skip = b == NAME_SHARP_S ? 2 : (b >= 0x20 && FOLD[b]) ? 1 : 0;
        p = p + skip < primaryLength ? p + skip : primaryLength;
      }
    }
  }
  while (p < primaryLength) output[out++] = key[p++];
  output[out] = 0;
}

// The primary key of a name: what a typed search compares (case, accents and punctuation gone).
inline std::string SearchKey(const std::string& latin1) {
  std::vector<char> key(FoldedKeyCapacity(latin1.size()));
  const int32_t end = FoldName(latin1.c_str(), key.data(), key.size());
  return std::string(key.data(), end > 0 ? static_cast<size_t>(end) : 0);
}

}  // namespace tarvik
