#include "network/data_directory.h"

#include <cstdint>
#include <cstring>

#include "platform/dos_file.h"

namespace {
std::string dataDirectory = ".";
}

const char* DataDirectory() { return dataDirectory.c_str(); }
void ResetDataDirectory() {
  dataDirectory.clear();
  dataDirectory.push_back('.');
}
void SetDataDirectory(const char* path) {
  if (!path) return ResetDataDirectory();
  dataDirectory.assign(path, std::strlen(path));
}

std::string DataFilePath(const char* name) {
  std::string path;
  path.reserve(dataDirectory.size() + 1 + std::strlen(name));
  path.append(dataDirectory).push_back('\\');
  path.append(name);
  return path;
}

FILE* OpenDataFile(const char* name, const char* mode) {
  return DosOpen(DataFilePath(name).c_str(), mode);
}

uint16_t NetworkFileNodeCount() {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return 0xFFFF;
  uint16_t count = 0;
  bool ok = DosRead(&count, sizeof count, 1, f) == 1;
  DosClose(f);
  return ok ? count : 0xFFFF;
}

uint32_t NetworkFileLinkCount() {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return 0xFFFFFFFF;
  uint32_t count = 0;
  bool ok = DosSeek(f, 2, SEEK_SET) == 0 && DosRead(&count, sizeof count, 1, f) == 1;
  DosClose(f);
  return ok ? count : 0xFFFFFFFF;
}
