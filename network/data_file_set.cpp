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

void DataFileSet::Defer(const std::string& dataDirectory, const ManifestEntry& entry) {
  deferred_.push_back(Deferred{dataDirectory, entry, false, std::nullopt});
}

std::optional<ManifestMismatch> DataFileSet::Check(const std::string& file) const {
  for (Deferred& d : deferred_) {
    if (d.entry.file != file) continue;
    if (!d.checked) {
      d.checked = true;
      DataFileBytes bytes;
      d.refusal = CheckListedFile(d.directory, d.entry, &bytes);
      if (!d.refusal && bytes) files_.emplace_back(file, std::move(bytes));
    }
    return d.refusal;
  }
  return std::nullopt;
}

const ManifestMismatch* DataFileSet::Refusal(const std::string& file) const {
  for (const Deferred& d : deferred_)
    if (d.entry.file == file && d.refusal) return &*d.refusal;
  return nullptr;
}

DataFileBytes DataFileSet::Find(const std::string& file) const {
  Check(file);
  for (const auto& [name, kept] : files_)
    if (name == file) return kept;
  return nullptr;
}

DataFileBytes DataFileBytesFrom(const DataFileSet* files, const std::string& directory, const char* name, int* error) {
  *error = 0;
  if (files) {
    if (DataFileBytes bytes = files->Find(name)) return bytes;
    // A deferred file that does not belong is not read again from the directory.
    if (files->Refusal(name)) {
      *error = EIO;
      return nullptr;
    }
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
