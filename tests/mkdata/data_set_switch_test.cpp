// The compiler replaces a data directory whole: killed at any rename it leaves the old set or the
// new set, never a mix; a second compiler of the same target is refused; stages of killed runs go;
// read-only and linked data files are refused as the program's other writers refuse them; the
// target's other files, folders and links stay.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "mkdata_fixture.h"
#include "tests/support/program_run.h"

namespace mkdata_test {
namespace {

namespace fs = std::filesystem;

// Each entry of a directory: a file's bytes, a link's target, or what else it is.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink())
      files[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      files[name] = tarvik::test::ReadWhole(e.path());
    else
      files[name] = "not a file";
  }
  return files;
}

// What is beside a directory besides it: the compiler's stages.
std::vector<std::string> Beside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.parent_path()))
    if (e.path().filename().string().find(".mkdata-") != std::string::npos) names.push_back(e.path().filename());
  return names;
}

class DataSetSwitchTest : public CompilerTest {
 protected:
  // Two sets of the same target: the old one of places Alpha and Beta, the new one of Alpha and
  // Gamma on a longer road.
  std::vector<std::string> Old() const {
    return {Road({{1000, 1000}, {1100, 1000}}, R"("class":2)"), Place(1000, 1000, R"("name":"Alpha")"),
            Place(1100, 1000, R"("name":"Beta")")};
  }
  std::vector<std::string> New() const {
    return {Road({{1000, 1000}, {1300, 1000}}, R"("class":3)"), Place(1000, 1000, R"("name":"Alpha")"),
            Place(1300, 1000, R"("name":"Gamma")")};
  }
};

TEST_F(DataSetSwitchTest, KilledAtAnyRenameTheTargetHoldsTheOldSetOrTheNewWhole) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace missing (scripts/deps.sh test)";
  ASSERT_EQ(0, Compile(New()));
  const auto fresh = Contents(out_);
  fs::remove_all(out_);
  ASSERT_EQ(0, Compile(Old()));
  const auto old = Contents(out_);
  const std::string sources = WriteText("new.geojson", Collection(New()));
  int kills = 0;
  for (const char* call : {"rename", "renameat", "renameat2"}) {
    for (int k = 1; k <= 64; ++k) {
      SCOPED_TRACE(std::string(call) + " number " + std::to_string(k));
      const tarvik::test::ProgramRun run = tarvik::test::RunProgram(
          "/usr/bin/strace", {"-f", "-o", "/dev/null", "-e", "trace=" + std::string(call), "-e",
                              "inject=" + std::string(call) + ":signal=SIGKILL:when=" + std::to_string(k),
                              tarvik::test::BinPath("tarvik-mkdata"), "--settings", (root_ / "settings.json").string(),
                              "--out", out_, sources});
      const auto now = Contents(out_);
      EXPECT_TRUE(now == old || now == fresh) << "a mix of the two sets, or neither";
      const tarvik::test::ProgramRun route =
          tarvik::test::RunProgram("tarvik-route", {out_, "Alpha", now == fresh ? "Gamma" : "Beta"});
      EXPECT_EQ(route.status, 0) << route.err;
      if (run.status == 0) {
        EXPECT_EQ(now, fresh);
        EXPECT_EQ(Beside(out_), std::vector<std::string>{}) << "a finished run leaves no stage";
        break;
      }
      ++kills;
      // Back to the old set for the next kill (a stage the kill left is the next run's to remove).
      ASSERT_EQ(0, Compile(Old()));
      ASSERT_EQ(Contents(out_), old);
      EXPECT_EQ(Beside(out_), std::vector<std::string>{}) << "the stages of killed runs are removed";
    }
  }
  EXPECT_GE(kills, 2) << "the compiler renames at least the staged files and the set";
}

TEST_F(DataSetSwitchTest, ASecondCompilerOfTheSameTargetIsRefused) {
  ASSERT_EQ(0, Compile(Old()));
  const auto old = Contents(out_);
  // The lock a running compiler holds.
  const int held = ::open(out_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  std::string error;
  EXPECT_EQ(-1, Compile(New(), &error));
  EXPECT_NE(error.find("another tarvik-mkdata is writing this data set"), std::string::npos) << error;
  EXPECT_EQ(Contents(out_), old);
  ::close(held);
  EXPECT_EQ(0, Compile(New(), &error)) << error;
  EXPECT_NE(Contents(out_), old);
}

TEST_F(DataSetSwitchTest, StagesOfKilledRunsGoAndOtherFilesOfTheTargetStay) {
  ASSERT_EQ(0, Compile(Old()));
  // A stage beside the target and one inside it (as earlier compilers made them), of processes
  // that are gone; a file of the user's in the target.
  const fs::path target(out_);
  const fs::path besideStage = target.parent_path() / ".out.mkdata-99999999";
  const fs::path innerStage = target / ".mkdata-99999999";
  fs::create_directories(besideStage);
  fs::create_directories(innerStage);
  std::ofstream(besideStage / "qivdata.ra") << "half";
  std::ofstream(target / "notes.txt") << "mine";
  fs::create_directories(target / "routes" / "2027");
  std::ofstream(target / "routes" / "2027" / "ankara.txt") << "route";
  fs::create_symlink("routes/2027", target / "latest");
  ASSERT_EQ(0, Compile(New()));
  EXPECT_FALSE(fs::exists(besideStage));
  EXPECT_FALSE(fs::exists(innerStage));
  EXPECT_EQ(tarvik::test::ReadWhole(target / "notes.txt"), "mine");
  EXPECT_EQ(tarvik::test::ReadWhole(target / "latest" / "ankara.txt"), "route");
  EXPECT_EQ(fs::read_symlink(target / "latest"), "routes/2027");
  EXPECT_EQ(Beside(target), std::vector<std::string>{});
}

TEST_F(DataSetSwitchTest, WhatTheWritersWouldNotReplaceIsRefusedAndKept) {
  const fs::path target(out_);
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a read-only data file", [&] { fs::permissions(target / "params.ra", fs::perms::owner_read); },
       "params.ra: is read-only"},
      {"a data file that is a link",
       [&] {
         fs::copy_file(target / "params.ra", elsewhere / "params.ra", fs::copy_options::overwrite_existing);
         fs::remove(target / "params.ra");
         fs::create_symlink(elsewhere / "params.ra", target / "params.ra");
       },
       "params.ra: is a symbolic link"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo((target / "fifo").c_str(), 0600), 0); },
       "fifo: is not a file, a folder or a link"},
      {"a read-only target", [&] { fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec); },
       "out: is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (fs::exists(target)) fs::permissions(target, fs::perms::owner_all);
    fs::remove_all(target);
    ASSERT_EQ(0, Compile(Old()));
    c.make();
    std::map<std::string, std::string> before = Contents(target);
    std::string error;
    EXPECT_EQ(-1, Compile(New(), &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(Contents(target), before);
    EXPECT_EQ(Beside(target), std::vector<std::string>{});
  }
  fs::permissions(target, fs::perms::owner_all);
}

TEST_F(DataSetSwitchTest, ATargetGivenAsALinkIsReplacedWhereItPoints) {
  const fs::path real = root_ / "sets" / "tr-2027";
  fs::create_directories(real.parent_path());
  out_ = real.string();
  ASSERT_EQ(0, Compile(Old()));
  const fs::path link = root_ / "current";
  fs::create_directory_symlink(real, link);
  out_ = link.string();
  ASSERT_EQ(0, Compile(New()));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), real);
  EXPECT_EQ(tarvik::test::RunProgram("tarvik-route", {link.string(), "Alpha", "Gamma"}).status, 0);
  EXPECT_EQ(Beside(real), std::vector<std::string>{});
}

}  // namespace
}  // namespace mkdata_test
