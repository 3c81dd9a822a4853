// The bytes of a data directory's files as the manifest check read them (dataset_manifest.h), kept
// for the loaders: the part loader, the name index and the shape reader then parse the very bytes
// whose sizes and CRC-32s were checked, and no file is read twice. Its owner keeps it while it
// loads and drops it then; a file the set does not hold is read from the directory, whole.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_file.h"

namespace tarvik {

using DataFileBytes = std::shared_ptr<const std::vector<unsigned char>>;

class DataFileSet {
 public:
  // Keeps the bytes of a file (its name as the manifest writes it), replacing what was kept of it.
  void Keep(const std::string& file, DataFileBytes bytes);
  // The bytes kept of a file, or null.
  DataFileBytes Find(const std::string& file) const;
  bool Empty() const { return files_.empty(); }
  void Clear() { files_.clear(); }

 private:
  std::vector<std::pair<std::string, DataFileBytes>> files_;  // a dozen files: a list
};

// The bytes of a data file of a directory: the set's when it holds the file (no system call), else
// the file read whole now (DosReadFile). Null on failure, with DosReadFile's reason in *error.
DataFileBytes DataFileBytesFrom(const DataFileSet* files, const std::string& directory, const char* name, int* error);

// Opens a data file of a directory for reading, from the bytes DataFileBytesFrom gives: the loaders
// read each file with one read and parse it from memory. Empty on failure, with errno set (EINVAL:
// not a regular file; ENOENT: no such file; EIO: the read failed).
DosFile OpenDataFileFrom(const DataFileSet* files, const std::string& directory, const char* name);

}  // namespace tarvik
