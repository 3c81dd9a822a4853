// The tests' scratch folder: made under $TMPDIR and removed with what it holds; a folder that cannot
// be made stops the test instead of leaving its files in the working folder.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// Sets TMPDIR for a scope and puts the old value back.
class TmpDirSetting {
 public:
  explicit TmpDirSetting(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TmpDirSetting() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TmpDirSetting(const TmpDirSetting&) = delete;
  TmpDirSetting& operator=(const TmpDirSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(ScratchDirTest, MadeUnderTmpDirAndRemovedWithItsFiles) {
  const ScratchDir root("tarvik-scratch-root");
  std::filesystem::path made;
  {
    const TmpDirSetting tmp(root.str());
    const ScratchDir dir("probe");
    made = dir.path();
    EXPECT_EQ(made.parent_path(), root.path());
    std::filesystem::create_directories(made / "sub");
    std::ofstream(dir / "sub/file") << "x";
    std::filesystem::permissions(made / "sub", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(ScratchDirTest, AFolderThatCannotBeMadeStopsTheTest) {
  const ScratchDir root("tarvik-scratch-root");
  const TmpDirSetting tmp(root / "not-there");
  EXPECT_THROW(ScratchDir("probe"), std::system_error);
}

}  // namespace
