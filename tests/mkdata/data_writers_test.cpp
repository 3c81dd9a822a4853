// The boundary and colour writers: exact bytes, the orientation and order the map's block skip
// relies on, refusal of values that are not colours, and no partial file when a write fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/colour_writer.h"

using namespace tarvik;

namespace {

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("tarvik_writers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int16_t I16At(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

std::vector<BoundarySegment> ReadSegments(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  std::vector<BoundarySegment> out;
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    out.push_back({I16At(bytes, at), I16At(bytes, at + 2), I16At(bytes, at + 4), I16At(bytes, at + 6)});
  }
  return out;
}

class DataWriters : public ::testing::Test {
 protected:
  void SetUp() override { DosFaultsReset(); }
  void TearDown() override { DosFaultsReset(); }
  TempDir dir_;
};

TEST_F(DataWriters, BoundRecordsAreLittleEndianSignedWords) {
  const BoundarySegment segment{-2, 0x1234, 32767, -32768};
  ASSERT_EQ(0, WriteBoundFileRaw(dir_.File("bound.ra").c_str(), &segment, 1));
  const std::vector<uint8_t> expected = {0xFE, 0xFF, 0x34, 0x12, 0xFF, 0x7F, 0x00, 0x80};
  EXPECT_EQ(expected, ReadAll(dir_.File("bound.ra")));
}

TEST_F(DataWriters, BoundSegmentsAreOrientedUpwardAndSortedByUpperEnd) {
  // The third segment runs downward: its upper end is y = 90, so it belongs after y2 = 50, and a
  // reader skipping blocks below y = 60 must not lose it.
  const std::vector<BoundarySegment> input = {
      {10, 5, 20, 300}, {1, 40, 2, 50}, {7, 90, 8, 30}, {3, 50, 4, 50}, {0, 0, 0, 0}};
  const std::string path = dir_.File("bound.ra");
  ASSERT_EQ(0, WriteBoundFile(path.c_str(), input.data(), input.size()));
  std::vector<BoundarySegment> written = ReadSegments(path);
  ASSERT_EQ(input.size(), written.size());
  struct Expected {
    int16_t x1, y1, x2, y2;
  };
  const Expected expected[] = {{0, 0, 0, 0}, {1, 40, 2, 50}, {3, 50, 4, 50}, {8, 30, 7, 90}, {10, 5, 20, 300}};
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].x1, written[i].x1);
    EXPECT_EQ(expected[i].y1, written[i].y1);
    EXPECT_EQ(expected[i].x2, written[i].x2);
    EXPECT_EQ(expected[i].y2, written[i].y2);
    EXPECT_LE(written[i].y1, written[i].y2);
    if (i > 0) {
      EXPECT_LE(written[i - 1].y2, written[i].y2);
    }
  }
}

TEST_F(DataWriters, EmptyBoundFileIsWrittenEmpty) {
  const std::string path = dir_.File("bound.ra");
  ASSERT_EQ(0, WriteBoundFile(path.c_str(), nullptr, 0));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(0u, std::filesystem::file_size(path));
}

TEST_F(DataWriters, ColourFilesHoldExactlyTheirTables) {
  const std::string colours = dir_.File("colors.dat");
  ASSERT_EQ(0, WriteMapColours(colours.c_str(), STANDARD_MAP_COLOURS));
  std::vector<uint8_t> bytes = ReadAll(colours);
  ASSERT_EQ(MAP_COLOUR_BYTES, bytes.size());
  EXPECT_EQ(15, bytes[2]);   // main map background
  EXPECT_EQ(3, bytes[3]);    // boundary lines
  EXPECT_EQ(12, bytes[20]);  // class 1
  EXPECT_EQ(0, bytes[34]);   // class 15

  uint8_t colour[UI_PALETTE_BYTES];
  uint8_t mono[UI_PALETTE_BYTES];
  for (size_t i = 0; i < UI_PALETTE_BYTES; ++i) {
    colour[i] = static_cast<uint8_t>(i % 16);
    mono[i] = static_cast<uint8_t>(15 - i % 16);
  }
  const std::string pcol = dir_.File("pcol.dat");
  ASSERT_EQ(0, WriteUiPalette(pcol.c_str(), colour, mono));
  bytes = ReadAll(pcol);
  ASSERT_EQ(PCOL_FILE_BYTES, bytes.size());
  for (size_t i = 0; i < UI_PALETTE_BYTES; ++i) {
    EXPECT_EQ(colour[i], bytes[i]) << i;
    EXPECT_EQ(mono[i], bytes[UI_PALETTE_BYTES + i]) << i;
  }
}

TEST_F(DataWriters, ColourValuesAboveFifteenAreRefusedAndNothingIsWritten) {
  uint8_t colours[MAP_COLOUR_BYTES];
  std::copy(std::begin(STANDARD_MAP_COLOURS), std::end(STANDARD_MAP_COLOURS), colours);
  colours[34] = 16;
  EXPECT_EQ(-1, WriteMapColours(dir_.File("colors.dat").c_str(), colours));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("colors.dat")));

  uint8_t mono[UI_PALETTE_BYTES];
  std::copy(std::begin(STANDARD_UI_PALETTE_MONO), std::end(STANDARD_UI_PALETTE_MONO), mono);
  mono[0] = 255;
  EXPECT_EQ(-1, WriteUiPalette(dir_.File("pcol.dat").c_str(), STANDARD_UI_PALETTE, mono));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("pcol.dat")));
}

TEST_F(DataWriters, FailedWriteLeavesTheOldFileWhole) {
  const std::string path = dir_.File("bound.ra");
  const BoundarySegment first{1, 2, 3, 4};
  ASSERT_EQ(0, WriteBoundFile(path.c_str(), &first, 1));
  const std::vector<uint8_t> before = ReadAll(path);

  const std::vector<BoundarySegment> many(300, BoundarySegment{5, 6, 7, 8});
  DosFaultsReset();  // the fault counters count from here
  DosFaultControl().failWriteAt = 1;
  EXPECT_EQ(-1, WriteBoundFile(path.c_str(), many.data(), many.size()));
  EXPECT_EQ(before, ReadAll(path));

  DosFaultsReset();
  DosFaultControl().failRenameAt = 1;
  EXPECT_EQ(-1, WriteMapColours(dir_.File("colors.dat").c_str(), STANDARD_MAP_COLOURS));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("colors.dat")));
  // No temporary file is left behind either.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(1u, files);
}

}  // namespace
