#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

DosFaults faults;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds a directory entry of dir whose name equals name regardless of letter case.
bool FindCaseless(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// True when the injected fault for the call numbered `count` (1-based) of one kind is due.
bool Due(long at, long count) {
  if (at <= 0) return false;
  return faults.sticky ? count >= at : count == at;
}

}  // namespace

std::string DosToHostPath(const char* dosPath) {
  std::string p = dosPath ? dosPath : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string HostToDosPath(const char* hostPath) {
  std::string p = hostPath ? hostPath : "";
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

std::string DosResolvePath(const char* dosPath) {
  std::string host = DosToHostPath(dosPath);
  if (host.empty() || Exists(host)) return host;
  // Walk the components, replacing each that does not exist by a caseless match.
  std::string resolved;
  size_t pos = 0;
  if (host[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= host.size()) {
    size_t slash = host.find('/', pos);
    std::string part = host.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    bool last = slash == std::string::npos;
    if (!part.empty()) {
      std::string dir = resolved.empty() ? "." : resolved;
      std::string candidate = resolved + part;
      std::string found;
      if (!Exists(candidate) && part != "." && part != ".." && FindCaseless(dir, part, found))
        candidate = resolved + found;
      resolved = candidate;
      if (!last) resolved += '/';
    } else if (!last && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    if (last) break;
    pos = slash + 1;
  }
  return resolved;
}

FILE* DosOpen(const char* dosPath, const char* mode) {
  ++faults.opens;
  if (Due(faults.failOpenAt, faults.opens)) return nullptr;
  if (!dosPath || !mode) return nullptr;
  std::string host = DosResolvePath(dosPath);
  if (host.empty()) return nullptr;
  return std::fopen(host.c_str(), mode);
}

size_t DosRead(void* buffer, size_t size, size_t count, FILE* file) {
  ++faults.reads;
  if (!file) return 0;
  if (Due(faults.failReadAt, faults.reads)) return 0;
  if (Due(faults.shortReadAt, faults.reads)) count /= 2;
  return std::fread(buffer, size, count, file);
}

size_t DosWrite(const void* buffer, size_t size, size_t count, FILE* file) {
  ++faults.writes;
  if (!file) return 0;
  if (Due(faults.failWriteAt, faults.writes)) return 0;
  return std::fwrite(buffer, size, count, file);
}

size_t DosReadAt(FILE* file, long offset, void* buffer, size_t bytes) {
  ++faults.reads;
  if (!file || offset < 0) return 0;
  if (Due(faults.failReadAt, faults.reads)) return 0;
  if (Due(faults.shortReadAt, faults.reads)) bytes /= 2;
  size_t done = 0;
  while (done < bytes) {
    ssize_t got = ::pread(::fileno(file), static_cast<char*>(buffer) + done, bytes - done,
                          static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

int DosSeek(FILE* file, long offset, int whence) { return file ? std::fseek(file, offset, whence) : -1; }

long DosTell(FILE* file) { return file ? std::ftell(file) : -1; }

int DosFlush(FILE* file) {
  ++faults.flushes;
  if (!file) return EOF;
  if (Due(faults.failFlushAt, faults.flushes)) return EOF;
  return std::fflush(file);
}

int DosClose(FILE* file) { return file ? std::fclose(file) : EOF; }

int DosRename(const char* fromDosPath, const char* toDosPath) {
  ++faults.renames;
  if (Due(faults.failRenameAt, faults.renames)) return -1;
  std::string from = DosResolvePath(fromDosPath);
  std::string to = DosResolvePath(toDosPath);
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int DosRemove(const char* dosPath) {
  std::string host = DosResolvePath(dosPath);
  return std::remove(host.c_str()) == 0 ? 0 : -1;
}

int DosReplaceFile(const char* dosPath, const void* data, size_t size) {
  std::string target = DosResolvePath(dosPath);
  if (target.empty()) return -1;
  std::string temp = target + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  std::string tempDos = HostToDosPath(temp.c_str());
  FILE* f = DosOpen(tempDos.c_str(), "wb");
  if (!f) return -1;
  bool ok = size == 0 || DosWrite(data, 1, size, f) == size;
  ok = DosFlush(f) == 0 && ok;
  ok = ok && ::fsync(::fileno(f)) == 0;
  ok = DosClose(f) == 0 && ok;
  if (ok) ok = DosRename(tempDos.c_str(), HostToDosPath(target.c_str()).c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok ? 0 : -1;
}

DosFaults& DosFaultControl() { return faults; }

void DosFaultsReset() { faults = DosFaults{}; }
