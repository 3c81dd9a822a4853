// The manifest of a data set: every data file the map compiler wrote, with its size and CRC-32, as
// the sidecar "dataset.json" lists it (dataset_sidecar.h), and the check that the files in a data
// directory are still those. Files are read through the DOS file layer (platform/dos_file.h): a
// FIFO or a device in a data file's place is refused at once, never waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

struct DataSetSidecar;
class DataFileSet;

struct ManifestEntry {
  std::string file;  // name in the data directory, as written
  uint64_t size = 0;
  std::optional<uint32_t> crc32;  // absent: the size alone is checked
};

// The CRC-32 (ISO 3309, as zip and PNG use it) of a regular file's bytes and its size; nullopt (with
// the reason) when it cannot be read or is no regular file (a FIFO or a device is never waited on).
std::optional<uint32_t> FileCrc32(const std::string& hostPath, uint64_t* size, std::string* reason);

// A manifest entry of a file, measured now; nullopt when it cannot be read. withCrc false: size only.
std::optional<ManifestEntry> MeasureDataFile(const std::string& hostDirectory, const std::string& file, bool withCrc);

// The id of a data set: 16 hex digits computed from its manifest.
std::string DataSetIdOf(const std::vector<ManifestEntry>& manifest);

// The first file of the manifest that does not belong: present in the directory but of another size
// or CRC-32. A listed file that is absent is left to the loader (some files are optional). Each file
// is read once; with `files`, the bytes of the files that belong are kept there for the loaders.
// With `files` and checkWhenUsed, a file for which it says true (one the run may not need) is
// looked at now (a regular file of the listed size) and read and checked only when a loader asks
// the set for it (DataFileSet::Defer).
struct ManifestMismatch {
  std::string file;
  std::string reason;  // "is 1024 bytes, the data set's is 51640" and the like
};
std::optional<ManifestMismatch> CheckManifest(const std::string& dataDirectory, const DataSetSidecar& sidecar,
                                              DataFileSet* files = nullptr,
                                              const std::function<bool(const std::string&)>& checkWhenUsed = {});

// Reads one listed file whole and checks its size and CRC-32: why it does not belong, or nothing
// with its bytes in *bytes (null when the file is absent).
std::optional<ManifestMismatch> CheckListedFile(const std::string& dataDirectory, const ManifestEntry& entry,
                                                std::shared_ptr<const std::vector<unsigned char>>* bytes);

// value as `digits` lower-case hex digits (zero-padded), as the sidecar writes CRCs and ids.
std::string HexDigits(uint64_t value, int digits);

// The host path of a data directory's file (the directory a program path, as the data directory is
// given).
std::string DataFileHostPath(const std::string& dataDirectory, const std::string& file);

// Reads a regular file through DosOpen, handing its bytes to consume piece by piece, at most its
// size at opening; false with the reason ("does not exist", "is not a regular file", "is too
// large": more than maxBytes, "cannot be read") when it cannot be read whole.
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, uint64_t* size, std::string* reason,
                     const std::function<void(const unsigned char*, size_t)>& consume);

}  // namespace tarvik
