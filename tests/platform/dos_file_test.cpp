#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DosFaultsReset();
    dir = fs::temp_directory_path() / ("tarvik_dosfile_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Data");
    std::ofstream(dir / "Data" / "QIVDATA.RA") << "abc";
  }
  void TearDown() override {
    DosFaultsReset();
    fs::remove_all(dir);
  }
  std::string Dos(const std::string& rel) { return HostToDosPath((dir.string() + "/" + rel).c_str()); }
  fs::path dir;
};

TEST_F(DosFileTest, BackslashIsTheSeparatorAndCaseIsIgnoredWhenTheExactNameIsMissing) {
  for (const char* name : {"Data\\QIVDATA.RA", "data\\qivdata.ra", "DATA\\QivData.Ra"}) {
    FILE* f = DosOpen(Dos(name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    char buf[4] = {};
    EXPECT_EQ(DosRead(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    DosClose(f);
  }
  EXPECT_EQ(DosOpen(Dos("data\\missing.ra").c_str(), "rb"), nullptr);
}

TEST_F(DosFileTest, ANewFileIsCreatedInTheCaselessDirectoryUnderItsOwnName) {
  FILE* f = DosOpen(Dos("data\\route.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  DosClose(f);
  EXPECT_TRUE(fs::exists(dir / "Data" / "route.txt"));
}

TEST_F(DosFileTest, InjectedReadFaultsFailOnceOrFromThenOn) {
  FILE* f = DosOpen(Dos("Data\\QIVDATA.RA").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4];
  DosFaultControl().failReadAt = 2;
  EXPECT_EQ(DosRead(buf, 1, 1, f), 1u);
  EXPECT_EQ(DosRead(buf, 1, 1, f), 0u);
  EXPECT_EQ(DosRead(buf, 1, 1, f), 1u);
  DosFaultsReset();
  DosFaultControl().shortReadAt = 1;
  DosSeek(f, 0, SEEK_SET);
  EXPECT_EQ(DosRead(buf, 1, 3, f), 1u);
  DosClose(f);
}

TEST_F(DosFileTest, ReplaceFileLeavesTheOldContentWhenAnyStepFails) {
  std::string target = Dos("Data\\params.ra");
  ASSERT_EQ(DosReplaceFile(target.c_str(), "old", 3), 0);
  auto content = [&] {
    std::ifstream in(dir / "Data" / "params.ra");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(content(), "old");
  for (int step = 0; step < 3; ++step) {
    DosFaultsReset();
    if (step == 0) DosFaultControl().failWriteAt = 1;
    if (step == 1) DosFaultControl().failFlushAt = 1;
    if (step == 2) DosFaultControl().failRenameAt = 1;
    EXPECT_EQ(DosReplaceFile(target.c_str(), "new!", 4), -1) << step;
    EXPECT_EQ(content(), "old") << step;
  }
  DosFaultsReset();
  EXPECT_EQ(DosReplaceFile(target.c_str(), "new!", 4), 0);
  EXPECT_EQ(content(), "new!");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir / "Data")) ++files;
  EXPECT_EQ(files, 2);  // QIVDATA.RA and params.ra: no temporary file left behind
}

}  // namespace

namespace {

// Positioned reads of a read-only file come from the page cache: the same bytes as the file at any
// offset and length, across page boundaries and at the end, and nothing stale once the file is
// closed and opened again after a change.
TEST(DosReadAtCacheTest, CachedReadsMatchTheFileAcrossPagesAndReopens) {
  std::string path = fs::temp_directory_path() / ("tarvik_readat_" + std::to_string(::getpid()));
  std::string bytes(3 * 4096 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  FILE* f = DosOpen(HostToDosPath(path.c_str()).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  struct Case { long offset; size_t length; size_t expected; };
  const Case cases[] = {{0, 96, 96}, {4000, 200, 200}, {4096, 4096, 4096}, {8190, 9000, 4096 + 123 + 2},
                        {static_cast<long>(bytes.size()) - 1, 8, 1}, {static_cast<long>(bytes.size()), 8, 0},
                        {100000, 8, 0}, {5, 0, 0}};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is served from cached pages
    for (const Case& c : cases) {
      std::string got(c.length, '\x55');
      ASSERT_EQ(DosReadAt(f, c.offset, got.data(), c.length), c.expected) << c.offset;
      EXPECT_EQ(got.substr(0, c.expected), bytes.substr(std::min<size_t>(c.offset, bytes.size()), c.expected))
          << c.offset;
    }
  }
  DosClose(f);
  bytes[10] = 'X';
  std::ofstream(path, std::ios::binary) << bytes;
  f = DosOpen(HostToDosPath(path.c_str()).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char c = 0;
  EXPECT_EQ(DosReadAt(f, 10, &c, 1), 1u);
  EXPECT_EQ(c, 'X');
  DosClose(f);
  fs::remove(path);
}

}  // namespace
