// Where the tests find the source tree and the built programs: TARVIK_SRC and TARVIK_BIN when the
// test runner sets them, otherwise the source tree two levels above the working directory (the
// tests run in their own source folder) and the folder of the test program itself.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

inline std::string SourceRoot() {
  if (const char* s = std::getenv("TARVIK_SRC"); s && *s) return s;
  char cwd[PATH_MAX];
  return std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/../..";
}

inline std::string BinDir() {
  if (const char* s = std::getenv("TARVIK_BIN"); s && *s) return s;
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : ".";
  return path.substr(0, path.rfind('/'));
}
