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
