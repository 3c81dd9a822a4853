// Helpers of the fuzz targets: a private scratch directory per process, and the container format in
// which one input carries several files of a data directory.
//
// Container: the input is cut at every "\n@@NAME\n" marker; the bytes after a marker, up to the next
// marker or the end, are the file NAME. Bytes before the first marker are ignored. Only the names a
// target lists are written; a listed file without a marker does not exist for that input, so the
// fuzzer also tries every combination of missing files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzfiles {

// A scratch directory made once per process under $TMPDIR (/tmp when it is not set; point it at
// /dev/shm for speed) and removed at exit. Files are written into it for each input.
inline const std::string& ScratchDir() {
  static std::string dir = [] {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/tarvik_fuzz_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    std::string d = made;
    static std::string removeAtExit;
    removeAtExit = d;
    std::atexit([] {
      std::string cmd = "rm -rf '" + removeAtExit + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    });
    return d;
  }();
  return dir;
}

inline std::string ScratchPath(const char* name) { return ScratchDir() + "/" + name; }

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

inline void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

struct Part {
  std::string name;
  std::string_view bytes;
};

// Splits a container input into its files (a name given twice: the last one counts).
inline std::vector<Part> SplitContainer(const uint8_t* data, size_t size) {
  std::vector<Part> parts;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  static constexpr std::string_view MARK = "\n@@";
  size_t pos = in.find(MARK);
  while (pos != std::string_view::npos) {
    size_t nameStart = pos + MARK.size();
    size_t nameEnd = in.find('\n', nameStart);
    if (nameEnd == std::string_view::npos) break;
    size_t next = in.find(MARK, nameEnd);
    size_t end = next == std::string_view::npos ? in.size() : next;
    parts.push_back(
        {std::string(in.substr(nameStart, nameEnd - nameStart)), in.substr(nameEnd + 1, end - nameEnd - 1)});
    pos = next;
  }
  return parts;
}

// Writes the listed files of a container into the scratch directory and removes the listed files
// that the input does not carry. Returns which listed names were written.
inline std::vector<bool> WriteContainer(const uint8_t* data, size_t size, const std::vector<const char*>& names) {
  std::vector<bool> present(names.size(), false);
  std::vector<Part> parts = SplitContainer(data, size);
  for (size_t i = 0; i < names.size(); ++i) {
    const Part* last = nullptr;
    for (const Part& p : parts)
      if (p.name == names[i]) last = &p;
    std::string path = ScratchPath(names[i]);
    if (last) {
      WriteFile(path, reinterpret_cast<const uint8_t*>(last->bytes.data()), last->bytes.size());
      present[i] = true;
    } else {
      RemoveFile(path);
    }
  }
  return present;
}

// Builds a container from named files (the seed writers use it).
inline std::string MakeContainer(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  for (const auto& [name, bytes] : files) out += "\n@@" + name + "\n" + bytes;
  return out;
}

// Stops the run as a finding when a promise of the code under test is broken.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

}  // namespace fuzzfiles
