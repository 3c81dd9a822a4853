// CRC-32 of the reflected polynomial 0xEDB88320, eight bytes a step through eight tables
// ("slicing by 8": table k holds the CRC of a byte followed by k zero bytes), the rest bytewise.
#include "platform/crc32.h"

#include <array>

namespace tarvik {
namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables TABLES = MakeTables();

// Four bytes as a little-endian number, whatever the machine's order.
uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t count) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  const auto& t = TABLES;
  for (; count >= 8; count -= 8, bytes += 8) {
    const uint32_t low = c ^ LittleEndian32(bytes);
    const uint32_t high = LittleEndian32(bytes + 4);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
        t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; count > 0; --count, ++bytes) c = t[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace tarvik
