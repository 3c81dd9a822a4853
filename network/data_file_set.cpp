#include "network/data_file_set.h"

#include <cerrno>
#include <cstdint>

#include "network/data_directory.h"

namespace tarvik {

void DataFileSet::Keep(const std::string& file, DataFileBytes bytes) {
  for (auto& [name, kept] : files_) {
    if (name == file) {
      kept = std::move(bytes);
      return;
    }
  }
  files_.emplace_back(file, std::move(bytes));
}

DataFileBytes DataFileSet::Find(const std::string& file) const {
  for (const auto& [name, kept] : files_)
    if (name == file) return kept;
  return nullptr;
}

DataFileBytes DataFileBytesFrom(const DataFileSet* files, const std::string& directory, const char* name, int* error) {
  *error = 0;
  if (files) {
    if (DataFileBytes bytes = files->Find(name)) return bytes;
  }
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  *error = DosReadFile(DataFilePath(directory, name).c_str(), UINT64_MAX, bytes.get());
  if (*error != 0) return nullptr;
  return bytes;
}

DosFile OpenDataFileFrom(const DataFileSet* files, const std::string& directory, const char* name) {
  int error = 0;
  DataFileBytes bytes = DataFileBytesFrom(files, directory, name, &error);
  if (!bytes) {
    errno = error;
    return DosFile();
  }
  return DosFile(DosOpenBytes(std::move(bytes)));
}

}  // namespace tarvik
