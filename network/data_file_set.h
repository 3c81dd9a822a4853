// The bytes of a data directory's files as the manifest check read them (dataset_manifest.h), kept
// for the loaders: the part loader, the name index and the shape reader then parse the very bytes
// whose sizes and CRC-32s were checked, and no file is read twice. Its owner keeps it while it
// loads and drops it then; a file the set does not hold is read from the directory, whole.
//
// A file the check was told a run may not need is only looked at (regular, of the listed size)
// and left unread: the set notes its manifest entry, and the file is read and its CRC-32 checked
// when a loader first asks for it; a file that does not belong then is refused, never parsed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/dataset_manifest.h"
#include "platform/dos_file.h"

namespace tarvik {

using DataFileBytes = std::shared_ptr<const std::vector<unsigned char>>;

class DataFileSet {
 public:
  // Keeps the bytes of a file (its name as the manifest writes it), replacing what was kept of it.
  void Keep(const std::string& file, DataFileBytes bytes);
  // Notes a listed file of `dataDirectory` whose bytes are read and checked against its entry
  // when it is first asked for (Find, Check).
  void Defer(const std::string& dataDirectory, const ManifestEntry& entry);
  // The bytes kept of a file, or null: a deferred file is read and checked now (null when it does
  // not belong, with the reason kept for Refusal). Not for threads at once (the set's owner loads).
  DataFileBytes Find(const std::string& file) const;
  // Reads and checks a deferred file now: why it does not belong, or nothing (nothing too for a
  // file that was not deferred, or is absent).
  std::optional<ManifestMismatch> Check(const std::string& file) const;
  // Why a deferred file was refused when it was asked for, or null.
  const ManifestMismatch* Refusal(const std::string& file) const;
  bool Empty() const { return files_.empty() && deferred_.empty(); }
  void Clear() {
    files_.clear();
    deferred_.clear();
  }

 private:
  struct Deferred {
    std::string directory;
    ManifestEntry entry;
    bool checked = false;
    std::optional<ManifestMismatch> refusal;
  };
  mutable std::vector<std::pair<std::string, DataFileBytes>> files_;  // a dozen files: a list
  mutable std::vector<Deferred> deferred_;
};

// The bytes of a data file of a directory: the set's when it holds the file (no system call), else
// the file read whole now (DosReadFile). Null on failure, with DosReadFile's reason in *error.
DataFileBytes DataFileBytesFrom(const DataFileSet* files, const std::string& directory, const char* name, int* error);

// Opens a data file of a directory for reading, from the bytes DataFileBytesFrom gives: the loaders
// read each file with one read and parse it from memory. Empty on failure, with errno set (EINVAL:
// not a regular file; ENOENT: no such file; EIO: the read failed).
DosFile OpenDataFileFrom(const DataFileSet* files, const std::string& directory, const char* name);

}  // namespace tarvik
