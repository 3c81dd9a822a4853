#include "network/data_file_set.h"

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

DosFile OpenDataFileFrom(const DataFileSet* files, const std::string& directory, const char* name) {
  if (files) {
    if (DataFileBytes bytes = files->Find(name)) return DosFile(DosOpenBytes(std::move(bytes)));
  }
  return OpenDataFile(directory, name, "rb");
}

}  // namespace tarvik
