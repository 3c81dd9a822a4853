// CRC-32 by a 256-entry table of the reflected polynomial 0xEDB88320.
#include "platform/crc32.h"

#include <array>

namespace tarvik {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> TABLE = MakeTable();

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t count) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace tarvik
