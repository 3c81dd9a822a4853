#include "platform/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

using namespace tarvik;

// The check value of the CRC-32 (ISO 3309) and the empty input.
TEST(Crc32Test, CheckValueAndEmptyInput) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(tarvik::Crc32(0, digits, sizeof digits), 0xCBF43926u);
  EXPECT_EQ(tarvik::Crc32(0, nullptr, 0), 0u);
  EXPECT_EQ(tarvik::Crc32(0x12345678u, nullptr, 0), 0x12345678u);
}

// zlib's crc32 on random inputs of every length up to 300, whole and continued piece by piece from
// any starting value: the data sets' manifests hold zlib's values.
TEST(Crc32Test, AgreesWithZlibWholeAndInPiecesFromAnyStart) {
  std::mt19937 random(16);
  std::vector<unsigned char> bytes(300);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const uint32_t start = (n % 3 == 0) ? 0 : static_cast<uint32_t>(random());
    const uLong expected = crc32(start, bytes.data(), static_cast<uInt>(n));
    ASSERT_EQ(tarvik::Crc32(start, bytes.data(), n), expected) << n;
    const size_t cut = n / 3;
    ASSERT_EQ(tarvik::Crc32(tarvik::Crc32(start, bytes.data(), cut), bytes.data() + cut, n - cut), expected) << n;
  }
}
