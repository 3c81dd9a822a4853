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

// The long inputs take the processor's carry-less multiplication where it has it (64 bytes and more,
// sixteen at a time, the rest by the tables): every length to past a few folds, at every alignment,
// and a megabyte, whole and cut at odd places, agree with zlib.
TEST(Crc32Test, LongInputsAgreeWithZlibAtEveryLengthAndAlignment) {
  std::mt19937 random(26);
  std::vector<unsigned char> bytes((1u << 20) + 16);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n = 48; n <= 400; ++n) {
      const uint32_t start = static_cast<uint32_t>(random());
      ASSERT_EQ(tarvik::Crc32(start, bytes.data() + offset, n),
                crc32(start, bytes.data() + offset, static_cast<uInt>(n)))
          << "offset " << offset << ", " << n << " bytes";
    }
  }
  const size_t whole = bytes.size() - 16;
  const uLong expected = crc32(0, bytes.data() + 3, static_cast<uInt>(whole));
  EXPECT_EQ(tarvik::Crc32(0, bytes.data() + 3, whole), expected);
  const size_t cut = 100003;
  EXPECT_EQ(tarvik::Crc32(tarvik::Crc32(0, bytes.data() + 3, cut), bytes.data() + 3 + cut, whole - cut), expected);
}
