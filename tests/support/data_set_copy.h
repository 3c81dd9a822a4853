// A copy of a data directory's files in a folder of a test's own, for tests that damage or
// rewrite a data set (the build's own must stay as it was built).
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::test {

// Copies the plain files of `from` into `to`/tr and returns that folder.
inline std::string CopyDataSet(const std::string& from, const std::string& to) {
  const std::string dir = to + "/tr";
  std::filesystem::create_directories(dir);
  for (const auto& entry : std::filesystem::directory_iterator(from))
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
  return dir;
}

}  // namespace tarvik::test
