// CRC-32 of the reflected polynomial 0xEDB88320: sixteen bytes a step by carry-less multiplication
// where the processor has it, else eight bytes a step through eight tables ("slicing by 8": table k
// holds the CRC of a byte followed by k zero bytes); the rest bytewise.
#include "platform/crc32.h"

#include <array>

// The carry-less multiplication runs where the processor says it has it (x86-64; the compiler's
// own CPU check, since glibc's <sys/platform/x86.h> is C, not C++, and clang refuses it).
#if defined(__x86_64__) && defined(__GNUC__)
#define CRC32_CARRYLESS 1
#include <wmmintrin.h>
#include <emmintrin.h>
#else
#define CRC32_CARRYLESS 0
#endif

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

// The tables, eight bytes a step: any machine.
uint32_t Crc32Tables(uint32_t crc, const unsigned char* bytes, size_t count) {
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

#if CRC32_CARRYLESS
// Sixteen bytes a step by carry-less multiplication ("folding", as Intel's paper on CRCs with
// PCLMULQDQ describes it): four lanes of 128 bits are folded forwards 64 bytes at a time, then into
// one, then reduced to 32 bits (Barrett). The constants are powers of x modulo the reflected
// polynomial. count is at least 64 and a multiple of 16; c is the running value, inverted.
__attribute__((target("pclmul,sse2"))) inline __m128i Load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x folded over 128 bits by the pair of constants k, onto the next 128 bits.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t FoldCarryless(uint32_t c, const unsigned char* bytes, size_t count) {
  alignas(16) static constexpr uint64_t K1K2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static constexpr uint64_t K3K4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static constexpr uint64_t K5K0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static constexpr uint64_t POLY[] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(Load16(bytes), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load16(bytes + 16), x3 = Load16(bytes + 32), x4 = Load16(bytes + 48);
  bytes += 64;
  count -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(K1K2));
  for (; count >= 64; count -= 64, bytes += 64) {
    x1 = Fold(x1, k, Load16(bytes));
    x2 = Fold(x2, k, Load16(bytes + 16));
    x3 = Fold(x3, k, Load16(bytes + 32));
    x4 = Fold(x4, k, Load16(bytes + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  for (; count >= 16; count -= 16, bytes += 16) x1 = Fold(x1, k, Load16(bytes));
  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(K5K0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(POLY));
  x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(x2, k, 0x00));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") != 0;
  return has;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t count) {
#if CRC32_CARRYLESS
  if (count >= 64 && HasCarrylessMultiply()) {
    const size_t folded = count & ~size_t(15);
    crc = FoldCarryless(crc ^ 0xFFFFFFFFu, bytes, folded) ^ 0xFFFFFFFFu;
    bytes += folded;
    count -= folded;
  }
#endif
  return Crc32Tables(crc, bytes, count);
}

}  // namespace tarvik
