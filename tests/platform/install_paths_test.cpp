// Shipped-file lookup in the build and installed layouts, the user's state directory and the rule
// that keeps an installed data set unchanged.
#include "platform/install_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_paths.h"

namespace fs = std::filesystem;
using namespace tarvik;

namespace {

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A temporary tree: root/bin (the programs), with files placed by the test.
class InstallTree : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("tarvik_paths_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Touch(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  std::string Bin() const { return (root_ / "bin").string(); }
  fs::path root_;
};

TEST_F(InstallTree, ShippedFilesAreFoundBesideTheProgramThenInTheSharedFolder) {
  const ScopedEnv noEnv("TARVIK_TEST_DIR", std::nullopt);
  const std::vector<std::string> candidates = {"", SHARE_FROM_BIN};
  // Nowhere yet.
  EXPECT_EQ(FindShippedDirectory("TARVIK_TEST_DIR", Bin(), candidates, "helvb.fon"), "");
  // Installed layout.
  Touch("share/tarvik/helvb.fon");
  EXPECT_EQ(fs::path(FindShippedDirectory("TARVIK_TEST_DIR", Bin(), candidates, "helvb.fon")),
            (root_ / "share/tarvik").lexically_normal());
  // Build layout: beside the program wins.
  Touch("bin/helvb.fon");
  EXPECT_EQ(FindShippedDirectory("TARVIK_TEST_DIR", Bin(), candidates, "helvb.fon"), Bin());
  // The environment wins over both, even naming a folder without the file; an empty value is unset.
  {
    const ScopedEnv env("TARVIK_TEST_DIR", "/elsewhere");
    EXPECT_EQ(FindShippedDirectory("TARVIK_TEST_DIR", Bin(), candidates, "helvb.fon"), "/elsewhere");
  }
  {
    const ScopedEnv env("TARVIK_TEST_DIR", "");
    EXPECT_EQ(FindShippedDirectory("TARVIK_TEST_DIR", Bin(), candidates, "helvb.fon"), Bin());
  }
  // A directory of the same name is not the file.
  fs::create_directories(root_ / "data/tr/qivdata.ra");
  EXPECT_EQ(FindShippedDirectory(nullptr, Bin(), {"../data/tr"}, "qivdata.ra"), "");
}

TEST(UserState, XdgStateHomeWhenAbsoluteElseHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/state", "/h", "/x/state/tarvik"},
      {"relative/state", "/h", "/h/.local/state/tarvik"},  // a relative value is ignored
      {"", "/h", "/h/.local/state/tarvik"},
      {std::nullopt, "/h", "/h/.local/state/tarvik"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "relative", ""},
  };
  for (const Case& c : cases) {
    const ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserStateDirectory(), c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST_F(InstallTree, InstalledDataIsNeverTheUsersToReplaceAndItsStateFileMirrorsItsPath) {
  fs::create_directories(root_ / "share/tarvik/tr");
  fs::create_directories(root_ / "work/tr");
  fs::create_directories(root_ / "share/tarvik-other");
  const std::string shipped = (root_ / "share/tarvik/tr").string();
  EXPECT_FALSE(IsUserWritableDirectory(shipped, Bin()));
  // The same folder reached through another spelling.
  EXPECT_FALSE(IsUserWritableDirectory((root_ / "bin/../share/./tarvik/tr/").string(), Bin()));
  EXPECT_TRUE(IsUserWritableDirectory((root_ / "work/tr").string(), Bin()));
  EXPECT_TRUE(IsUserWritableDirectory((root_ / "share/tarvik-other").string(), Bin()));  // only a prefix
  EXPECT_FALSE(IsUserWritableDirectory((root_ / "missing").string(), Bin()));
  // Seen from a program outside the tree, the folder is an ordinary writable one.
  EXPECT_TRUE(IsUserWritableDirectory(shipped, (root_ / "work/bin").string()));

  const ScopedEnv xdg("XDG_STATE_HOME", (root_ / "state").string());
  EXPECT_EQ(fs::path(StateFileFor(shipped, "params.ra")),
            root_ / "state/tarvik/data" / fs::weakly_canonical(shipped).relative_path() / "params.ra");
  const ScopedEnv noXdg("XDG_STATE_HOME", std::nullopt);
  const ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(StateFileFor(shipped, "params.ra"), "");
}

// Also for root (as CI runs), whom access() lets write anywhere: the missing write bits say no.
TEST_F(InstallTree, ReadOnlyFolderIsNotTheUsersToReplace) {
  fs::create_directories(root_ / "ro");
  fs::permissions(root_ / "ro", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(IsUserWritableDirectory((root_ / "ro").string(), Bin()));
  fs::permissions(root_ / "ro", fs::perms::owner_write, fs::perm_options::add);
}

TEST(ExecutableDirectory, IsTheFolderOfTheRunningTestProgram) {
  EXPECT_EQ(fs::canonical(ExecutableDirectory()), fs::canonical(BinDir()));
}

}  // namespace
