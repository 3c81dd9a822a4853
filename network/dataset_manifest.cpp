#include "network/dataset_manifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "network/data_directory.h"
#include "network/data_file_set.h"
#include "network/dataset_sidecar.h"
#include "platform/crc32.h"
#include "platform/dos_file.h"

namespace tarvik {

std::string HexDigits(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string DataFileHostPath(const std::string& dataDirectory, const std::string& file) {
  return DosResolvePath((dataDirectory + "\\" + file).c_str());
}

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, uint64_t* size, std::string* reason,
                     const std::function<void(const unsigned char*, size_t)>& consume) {
  errno = 0;
  DosFile file = DosOpenFile(path.c_str(), "rb");
  if (!file) {
    *reason = errno == ENOENT                      ? "does not exist"
              : errno == EINVAL || errno == EISDIR ? "is not a regular file"
                                                   : "cannot be opened";
    return false;
  }
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = "is not a regular file";
    return false;
  }
  const uint64_t expected = static_cast<uint64_t>(st.st_size);
  if (expected > maxBytes) {
    *reason = "is too large";
    return false;
  }
  unsigned char buffer[16384];
  uint64_t total = 0;
  while (total < expected) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, expected - total));
    const size_t got = DosRead(buffer, 1, want, file.get());
    if (got == 0) {
      // The end of a file that shrank since it was opened; anything else is a failed read.
      if (std::feof(file.get()) && !std::ferror(file.get())) break;
      *reason = "cannot be read";
      return false;
    }
    consume(buffer, got);
    total += got;
  }
  *size = total;
  return true;
}

std::optional<uint32_t> FileCrc32(const std::string& hostPath, uint64_t* size, std::string* reason) {
  uint32_t crc = 0;
  uint64_t total = 0;
  std::string why;
  if (!ReadRegularFile(hostPath, UINT64_MAX, &total, &why,
                       [&](const unsigned char* bytes, size_t count) { crc = Crc32(crc, bytes, count); })) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  if (size) *size = total;
  return crc;
}

std::optional<ManifestEntry> MeasureDataFile(const std::string& hostDirectory, const std::string& file, bool withCrc) {
  ManifestEntry entry;
  entry.file = file;
  std::optional<uint32_t> crc = FileCrc32(hostDirectory + "/" + file, &entry.size, nullptr);
  if (!crc) return std::nullopt;
  if (withCrc) entry.crc32 = crc;
  return entry;
}

std::string DataSetIdOf(const std::vector<ManifestEntry>& manifest) {
  // Two CRCs of the listed facts, one over them forwards and one with a different seed, make the id.
  std::string facts;
  for (const ManifestEntry& e : manifest)
    facts += e.file + ":" + std::to_string(e.size) + ":" + (e.crc32 ? HexDigits(*e.crc32, 8) : "-") + "\n";
  const auto* bytes = reinterpret_cast<const unsigned char*>(facts.data());
  const uint32_t a = Crc32(0, bytes, facts.size());
  const uint32_t b = Crc32(0x5441525655L & 0xFFFFFFFF, bytes, facts.size());
  return HexDigits((uint64_t(a) << 32) | b, 16);
}

namespace {

// Why a file could not be read whole, from DosReadFile's answer.
std::string ReadFailureReason(int error) {
  if (error == ENOENT) return "does not exist";
  if (error == EINVAL || error == EISDIR) return "is not a regular file";
  if (error == EIO || error == ENOMEM) return "cannot be read";
  return "cannot be opened";
}

ManifestMismatch SizeMismatch(const ManifestEntry& e, uint64_t size) {
  return ManifestMismatch{
      e.file, "is " + std::to_string(size) + " bytes; the data set's is " + std::to_string(e.size) + " bytes"};
}

}  // namespace

std::optional<ManifestMismatch> CheckListedFile(const std::string& dataDirectory, const ManifestEntry& e,
                                                std::shared_ptr<const std::vector<unsigned char>>* kept) {
  kept->reset();
  // The file is read once, whole: its size and CRC-32 are those of the bytes the loaders then
  // parse. A file larger than the manifest says is refused unread.
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  uint64_t size = 0;
  const int error = DosReadFile(DataFilePath(dataDirectory, e.file.c_str()).c_str(), e.size, bytes.get(), &size);
  if (error == ENOENT) {
    // Absent: the loader decides whether the set can do without the file (a link that leads
    // nowhere is there, and does not exist).
    struct stat st;
    if (::lstat(DataFileHostPath(dataDirectory, e.file).c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  }
  if (error != 0 && error != EFBIG) return ManifestMismatch{e.file, ReadFailureReason(error)};
  if (error == 0) size = bytes->size();
  if (size != e.size) return SizeMismatch(e, size);
  if (e.crc32) {
    const uint32_t crc = Crc32(0, bytes->data(), bytes->size());
    if (crc != *e.crc32)
      return ManifestMismatch{e.file,
                              "has CRC-32 " + HexDigits(crc, 8) + "; the data set's has " + HexDigits(*e.crc32, 8)};
  }
  *kept = std::move(bytes);
  return std::nullopt;
}

std::optional<ManifestMismatch> CheckManifest(const std::string& dataDirectory, const DataSetSidecar& sidecar,
                                              DataFileSet* files,
                                              const std::function<bool(const std::string&)>& checkWhenUsed) {
  for (const ManifestEntry& e : sidecar.manifest) {
    if (files && checkWhenUsed && checkWhenUsed(e.file)) {
      // Looked at now as a read would find it (the link followed), read when it is used.
      // The name as given first, then regardless of letter case, as a read opens it.
      struct stat st;
      std::string host = DosToHostPath(DataFilePath(dataDirectory, e.file.c_str()).c_str());
      int found = ::stat(host.c_str(), &st);
      if (found != 0 && errno == ENOENT) {
        host = DataFileHostPath(dataDirectory, e.file);
        found = ::stat(host.c_str(), &st);
      }
      if (found != 0) {
        const int error = errno;
        if (error == ENOENT && ::lstat(host.c_str(), &st) != 0 && errno == ENOENT) continue;
        return ManifestMismatch{e.file, ReadFailureReason(error)};
      }
      if (!S_ISREG(st.st_mode)) return ManifestMismatch{e.file, "is not a regular file"};
      if (static_cast<uint64_t>(st.st_size) != e.size) return SizeMismatch(e, static_cast<uint64_t>(st.st_size));
      files->Defer(dataDirectory, e);
      continue;
    }
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    if (std::optional<ManifestMismatch> mismatch = CheckListedFile(dataDirectory, e, &bytes)) return mismatch;
    if (files && bytes) files->Keep(e.file, std::move(bytes));
  }
  return std::nullopt;
}

}  // namespace tarvik
