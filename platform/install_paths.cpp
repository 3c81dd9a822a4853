// Shipped-file lookup and the user's state directory.
#include "platform/install_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarvik {

namespace fs = std::filesystem;

namespace {
// The absolute, normalised form of a path that may not exist (symbolic links resolved where they do).
fs::path Absolute(const std::string& path) {
  std::error_code error;
  fs::path p = fs::weakly_canonical(fs::path(path), error);
  if (error) p = fs::absolute(fs::path(path), error).lexically_normal();
  return p;
}

bool IsWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}
}  // namespace

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buffer, static_cast<size_t>(n))).parent_path().string();
}

std::string FindShippedDirectory(const char* envName, const std::string& exeDir,
                                 const std::vector<std::string>& candidates, const char* probe) {
  const char* chosen = envName ? std::getenv(envName) : nullptr;
  if (chosen && *chosen) return chosen;
  for (const std::string& candidate : candidates) {
    fs::path dir = fs::path(candidate).is_absolute() ? fs::path(candidate)
                   : candidate.empty()               ? fs::path(exeDir)
                                                     : fs::path(exeDir) / candidate;
    if (dir.empty()) dir = ".";
    std::error_code error;
    if (fs::is_regular_file(dir / probe, error)) return dir.lexically_normal().string();
  }
  return {};
}

std::string UserStateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return (fs::path(state) / "tarvik").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (fs::path(home) / ".local/state/tarvik").string();
  return {};
}

bool IsUserWritableDirectory(const std::string& directory, const std::string& exeDir) {
  // A folder without any write bit was protected on purpose: root, whom access() always lets
  // write, keeps out of it too (as DosReplaceFile keeps out of such a file).
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0 ||
      ::access(directory.c_str(), W_OK) != 0)
    return false;
  if (exeDir.empty()) return true;
  std::error_code error;
  const fs::path share = fs::path(exeDir) / SHARE_FROM_BIN;
  if (!fs::is_directory(share, error)) return true;
  return !IsWithin(Absolute(directory), Absolute(share.string()));
}

std::string StateFileFor(const std::string& directory, const char* name) {
  const std::string state = UserStateDirectory();
  if (state.empty()) return {};
  return (fs::path(state) / "data" / Absolute(directory).relative_path() / name).string();
}

}  // namespace tarvik
