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

int ReadNetworkFileNodeCount(uint16_t* count) {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return -1;
  uint16_t n = 0;
  bool ok = DosRead(&n, sizeof n, 1, f) == 1;
  DosClose(f);
  if (ok && count) *count = n;
  return ok ? 0 : -1;
}

uint16_t NetworkFileNodeCount() {
  uint16_t count = 0;
  return ReadNetworkFileNodeCount(&count) == 0 ? count : 0xFFFF;
}

uint32_t NetworkFileLinkCount() {
  FILE* f = OpenDataFile(NETWORK_FILE, "rb");
  if (!f) return 0xFFFFFFFF;
  uint32_t count = 0;
  bool ok = DosSeek(f, 2, SEEK_SET) == 0 && DosRead(&count, sizeof count, 1, f) == 1;
  DosClose(f);
  return ok ? count : 0xFFFFFFFF;
}
