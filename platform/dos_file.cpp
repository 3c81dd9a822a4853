#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

DosFaults faults;

// The fault counters are counted from every thread that reads (the route service plans on several);
// the settings are only written by a test while no other thread runs.
long Tick(long& counter) { return __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED); }

// True when the injected fault for the call numbered `count` (1-based) of one kind is due.
bool Due(long at, long count) {
  if (at <= 0) return false;
  return faults.sticky ? count >= at : count == at;
}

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

// The read cache behind DosReadAt, in the manner of a DOS disk cache: files opened for reading only
// keep the 4 KB pages that positioned reads have fetched, until they are closed. Tables that are
// read block by block at random places (the name tables) then cost one system call per page, not
// one per block. Files that can be written are never cached, so nothing stale is ever returned.
constexpr size_t CACHE_PAGE = 4096;
constexpr size_t CACHE_MAX_PAGES = 4096;  // 16 MB over all open files; beyond it reads go direct

struct CachedPage {
  char* bytes = nullptr;
  size_t valid = 0;  // bytes of the page that the file holds (less at its end)
};

// What the layer keeps of one open file: the cached pages of a file read from disk (behind the
// file's own lock, so that threads reading other files never wait for it), or the bytes of a file
// opened from memory (never changed while it is open).
struct FileState {
  std::mutex pagesLock;
  std::vector<CachedPage> pages;  // by page number; bytes == nullptr: not fetched yet
  std::shared_ptr<const std::vector<unsigned char>> memory;
};

// The open files the layer keeps state for. The table is locked only to find, add or remove a
// file's state; a state stays where it is until its file is closed.
struct FileTable {
  std::shared_mutex lock;
  std::unordered_map<FILE*, std::unique_ptr<FileState>> states;
};
FileTable& Files() {
  static FileTable* table = new FileTable();  // never destroyed: files may be closed at exit
  return *table;
}
std::atomic<size_t> cachedPages{0};

FileState* StateOf(FILE* file) {
  FileTable& table = Files();
  std::shared_lock<std::shared_mutex> lock(table.lock);
  auto it = table.states.find(file);
  return it == table.states.end() ? nullptr : it->second.get();
}

bool AddState(FILE* file, std::unique_ptr<FileState> state) {
  FileTable& table = Files();
  try {
    std::unique_lock<std::shared_mutex> lock(table.lock);
    table.states[file] = std::move(state);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void DropState(FILE* file) {
  std::unique_ptr<FileState> state;
  {
    FileTable& table = Files();
    std::unique_lock<std::shared_mutex> lock(table.lock);
    auto it = table.states.find(file);
    if (it == table.states.end()) return;
    state = std::move(it->second);
    table.states.erase(it);
  }
  for (CachedPage& p : state->pages) {
    if (p.bytes) cachedPages.fetch_sub(1, std::memory_order_relaxed);
    std::free(p.bytes);
  }
}

// Reads with pread until done, the end of the file or an error.
size_t PositionedRead(int fd, off_t offset, char* buffer, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t got = ::pread(fd, buffer + done, bytes - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// The page `index` of a cached file, fetched on first use (the caller holds the file's pagesLock);
// null when the page cannot be had (the caller then reads directly).
const CachedPage* CachePage(FileState& state, int fd, size_t index) {
  std::vector<CachedPage>& pages = state.pages;
  try {
    if (index >= pages.size()) pages.resize(index + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  CachedPage& page = pages[index];
  if (page.bytes) return &page;
  if (cachedPages.fetch_add(1, std::memory_order_relaxed) >= CACHE_MAX_PAGES) {
    cachedPages.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  char* bytes = static_cast<char*>(std::malloc(CACHE_PAGE));
  if (!bytes) {
    cachedPages.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  page.valid = PositionedRead(fd, static_cast<off_t>(index * CACHE_PAGE), bytes, CACHE_PAGE);
  page.bytes = bytes;
  return &page;
}

void StartCache(FILE* file, const char* mode) {
  if (std::strchr(mode, 'r') == nullptr || std::strpbrk(mode, "+wa") != nullptr) return;
  try {
    AddState(file, std::make_unique<FileState>());
  } catch (const std::bad_alloc&) {
  }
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

namespace {

bool ReadOnlyMode(const char* mode) { return mode[0] == 'r' && std::strchr(mode, '+') == nullptr; }

// Opens a host path for reading only if it is a regular file. The open itself does not block (a
// FIFO without a writer would wait for one for ever); the kind is checked on the open descriptor,
// so that nothing can be swapped in between the check and the reads. The descriptor stays
// non-blocking, which a regular file does not heed. Returns the descriptor, or -1 with errno set.
int OpenRegularDescriptor(const std::string& host, struct stat* st) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    const int error = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// OpenRegularDescriptor of a program path: the name as given first, and only when there is no such
// file, the name looked up regardless of letter case (DosResolvePath).
int OpenRegularDosPath(const char* dosPath, struct stat* st) {
  const std::string exact = DosToHostPath(dosPath);
  if (exact.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = OpenRegularDescriptor(exact, st);
  if (fd >= 0 || errno != ENOENT) return fd;
  const std::string resolved = DosResolvePath(dosPath);
  if (resolved == exact) {
    errno = ENOENT;
    return -1;
  }
  return OpenRegularDescriptor(resolved, st);
}

FILE* OpenRegularForReading(const char* dosPath, const char* mode) {
  struct stat st;
  const int fd = OpenRegularDosPath(dosPath, &st);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

// Reads a file whole into a byte container (std::vector<unsigned char> or std::string).
template <typename Bytes>
int ReadWholeFile(const char* dosPath, uint64_t maxBytes, Bytes* bytes, uint64_t* sizeOut) {
  bytes->clear();
  if (sizeOut) *sizeOut = 0;
  if (Due(faults.failOpenAt, Tick(faults.opens))) return EIO;
  if (!dosPath) return ENOENT;
  struct stat st;
  const int fd = OpenRegularDosPath(dosPath, &st);
  if (fd < 0) return errno ? errno : EIO;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeOut) *sizeOut = size;
  int result = 0;
  if (size > maxBytes || size > SIZE_MAX / 2) {
    result = EFBIG;
  } else {
    try {
      bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      result = ENOMEM;
    }
  }
  if (result == 0) {
    const long n = Tick(faults.reads);
    size_t want = bytes->size();
    if (Due(faults.failReadAt, n)) {
      result = EIO;
    } else {
      if (Due(faults.shortReadAt, n)) want /= 2;
      size_t done = 0;
      while (done < want) {
        const ssize_t got = ::read(fd, reinterpret_cast<char*>(bytes->data()) + done, want - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          result = errno ? errno : EIO;
          break;
        }
        if (got == 0) break;  // the end of a file that shrank since it was opened
        done += static_cast<size_t>(got);
      }
      // A file is read whole or not at all: one that shrank while it was read is not the file
      // whose size was looked at.
      if (result == 0 && done < bytes->size()) result = EIO;
    }
  }
  ::close(fd);
  if (result != 0) bytes->clear();
  return result;
}

}  // namespace

int DosReadFile(const char* dosPath, uint64_t maxBytes, std::vector<unsigned char>* bytes, uint64_t* size) {
  return ReadWholeFile(dosPath, maxBytes, bytes, size);
}

int DosReadFile(const char* dosPath, uint64_t maxBytes, std::string* bytes, uint64_t* size) {
  return ReadWholeFile(dosPath, maxBytes, bytes, size);
}

FILE* DosOpenBytes(std::shared_ptr<const std::vector<unsigned char>> bytes) {
  if (Due(faults.failOpenAt, Tick(faults.opens))) return nullptr;
  if (!bytes) return nullptr;
  std::unique_ptr<FileState> state;
  try {
    state = std::make_unique<FileState>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The stream only reads from the buffer; an empty file still needs a buffer to point at.
  static char empty[1];
  void* buffer = bytes->empty() ? static_cast<void*>(empty) : const_cast<unsigned char*>(bytes->data());
  FILE* file = ::fmemopen(buffer, bytes->size(), "r");
  if (!file) return nullptr;
  state->memory = std::move(bytes);
  if (!AddState(file, std::move(state))) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

FILE* DosOpen(const char* dosPath, const char* mode) {
  if (Due(faults.failOpenAt, Tick(faults.opens))) return nullptr;
  if (!dosPath || !mode) return nullptr;
  FILE* file = nullptr;
  if (ReadOnlyMode(mode)) {
    file = OpenRegularForReading(dosPath, mode);
  } else {
    const std::string host = DosResolvePath(dosPath);
    if (host.empty()) return nullptr;
    file = std::fopen(host.c_str(), mode);
  }
  if (file) StartCache(file, mode);
  return file;
}

FILE* DosOpenStream(const char* dosPath) {
  if (Due(faults.failOpenAt, Tick(faults.opens))) return nullptr;
  if (!dosPath) return nullptr;
  std::string host = DosResolvePath(dosPath);
  return host.empty() ? nullptr : std::fopen(host.c_str(), "rb");
}

size_t DosRead(void* buffer, size_t size, size_t count, FILE* file) {
  const long n = Tick(faults.reads);
  if (!file) return 0;
  if (Due(faults.failReadAt, n)) return 0;
  if (Due(faults.shortReadAt, n)) count /= 2;
  return std::fread(buffer, size, count, file);
}

size_t DosWrite(const void* buffer, size_t size, size_t count, FILE* file) {
  const long n = Tick(faults.writes);
  if (!file) return 0;
  if (Due(faults.failWriteAt, n)) return 0;
  return std::fwrite(buffer, size, count, file);
}

size_t DosReadAt(FILE* file, long offset, void* buffer, size_t bytes) {
  const long n = Tick(faults.reads);
  if (!file || offset < 0) return 0;
  if (Due(faults.failReadAt, n)) return 0;
  if (Due(faults.shortReadAt, n)) bytes /= 2;
  char* out = static_cast<char*>(buffer);
  FileState* state = StateOf(file);
  if (state && state->memory) {
    const std::vector<unsigned char>& memory = *state->memory;
    const size_t at = static_cast<size_t>(offset);
    if (at >= memory.size()) return 0;
    const size_t count = std::min(bytes, memory.size() - at);
    std::memcpy(out, memory.data() + at, count);
    return count;
  }
  const int fd = ::fileno(file);
  if (fd < 0) return 0;
  if (!state) return PositionedRead(fd, static_cast<off_t>(offset), out, bytes);
  std::lock_guard<std::mutex> lock(state->pagesLock);
  size_t done = 0;
  while (done < bytes) {
    size_t at = static_cast<size_t>(offset) + done;
    const CachedPage* page = CachePage(*state, fd, at / CACHE_PAGE);
    if (!page) return done + PositionedRead(fd, static_cast<off_t>(at), out + done, bytes - done);
    size_t within = at % CACHE_PAGE;
    if (within >= page->valid) break;  // the end of the file
    size_t count = std::min(page->valid - within, bytes - done);
    std::memcpy(out + done, page->bytes + within, count);
    done += count;
    if (page->valid < CACHE_PAGE) break;
  }
  return done;
}

int DosSeek(FILE* file, long offset, int whence) {
  const long n = Tick(faults.seeks);
  if (!file) return -1;
  if (Due(faults.failSeekAt, n)) return -1;
  return std::fseek(file, offset, whence);
}

long DosTell(FILE* file) { return file ? std::ftell(file) : -1; }

int DosFlush(FILE* file) {
  const long n = Tick(faults.flushes);
  if (!file) return EOF;
  if (Due(faults.failFlushAt, n)) return EOF;
  return std::fflush(file);
}

int DosClose(FILE* file) {
  if (!file) return EOF;
  DropState(file);
  return std::fclose(file);
}

int DosRename(const char* fromDosPath, const char* toDosPath) {
  if (Due(faults.failRenameAt, Tick(faults.renames))) return -1;
  std::string from = DosResolvePath(fromDosPath);
  std::string to = DosResolvePath(toDosPath);
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int DosRemove(const char* dosPath) {
  std::string host = DosResolvePath(dosPath);
  return std::remove(host.c_str()) == 0 ? 0 : -1;
}

namespace {

// Follows symbolic links from path to the first name that is not one (it may not exist yet: a
// link may name a file about to be made). False on a loop or an unreadable link.
bool FollowLinks(std::string* path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path->c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    std::string link(buffer, static_cast<size_t>(n));
    if (link[0] != '/') {
      const size_t slash = path->rfind('/');
      link = (slash == std::string::npos ? std::string() : path->substr(0, slash + 1)) + link;
    }
    *path = link;
  }
  errno = ELOOP;
  return false;
}

// A writing process is still there (or cannot be told to be gone).
bool ProcessRuns(long pid) {
  return pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

int RemoveStaleTempsOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!ProcessRuns(std::stol(digits))) stale.push_back(dir + "/" + name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& path : stale) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

// Writes the bytes straight into a device or FIFO (never renamed over: that would replace the node).
int WriteDirectly(const std::string& target, const void* data, size_t size) {
  const int fd = DosOpenDevice(HostToDosPath(target.c_str()).c_str(), false, false);
  if (fd < 0) return -1;
  bool ok = DosWriteBounded(fd, data, size, DOS_DEVICE_TIMEOUT_MS);
  const int error = errno;
  if (::close(fd) != 0 && ok) return -1;
  errno = error;
  return ok ? 0 : -1;
}

}  // namespace

int DosRemoveStaleTemps(const char* dosPath) {
  std::string target = DosResolvePath(dosPath);
  if (target.empty() || !FollowLinks(&target)) return 0;
  return RemoveStaleTempsOf(target);
}

int DosOpenDevice(const char* dosPath, bool append, bool truncate) {
  if (Due(faults.failOpenAt, Tick(faults.opens))) {
    errno = EIO;
    return -1;
  }
  const std::string host = DosResolvePath(dosPath);
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  // A regular file the user took the write bits from is kept, also for root (as DosReplaceFile
  // keeps it): looked at before the open, which could empty it, and again on the descriptor.
  struct stat st;
  const auto isProtected = [](const struct stat& s) { return S_ISREG(s.st_mode) && (s.st_mode & 0222) == 0; };
  if (::stat(host.c_str(), &st) == 0 && isProtected(st)) {
    errno = EACCES;
    return -1;
  }
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (append) flags |= O_APPEND;
  if (truncate) flags |= O_TRUNC;
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || isProtected(st)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool DosWriteBounded(int fd, const void* data, size_t size, int timeoutMs) {
  if (Due(faults.failWriteAt, Tick(faults.writes))) {
    errno = EIO;
    return false;
  }
  // A reader that went away must give EPIPE here, not end the process: SIGPIPE is held back during
  // the writes and a signal they raised is taken off again.
  sigset_t pipeSet, previous;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  int error = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      const int ready = ::poll(&pfd, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) error = ETIMEDOUT;
      if (ready > 0) continue;
      if (ready < 0) error = errno;
    } else {
      error = n < 0 ? errno : EIO;
    }
    ok = false;
    break;
  }
  if (!ok && error == EPIPE && !wasPending) {
    const timespec now{0, 0};
    ::sigtimedwait(&pipeSet, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!ok) errno = error;
  return ok;
}

int DosReplaceFile(const char* dosPath, const void* data, size_t size) {
  std::string target = DosResolvePath(dosPath);
  if (target.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (!FollowLinks(&target)) return -1;
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (!S_ISREG(st.st_mode)) return WriteDirectly(target, data, size);
    // A file the user took the write bits from (or may not write) is kept, also for root.
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      errno = EACCES;
      return -1;
    }
  }
  RemoveStaleTempsOf(target);
  std::string temp = target + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  std::string tempDos = HostToDosPath(temp.c_str());
  FILE* f = DosOpen(tempDos.c_str(), "wb");
  if (!f) return -1;
  if (exists) ::fchmod(::fileno(f), st.st_mode & 07777);
  bool ok = size == 0 || DosWrite(data, 1, size, f) == size;
  ok = DosFlush(f) == 0 && ok;
  ok = ok && ::fsync(::fileno(f)) == 0;
  ok = DosClose(f) == 0 && ok;
  if (ok) ok = DosRename(tempDos.c_str(), HostToDosPath(target.c_str()).c_str()) == 0;
  if (!ok) {
    const int error = errno;
    std::remove(temp.c_str());
    errno = error ? error : EIO;
  }
  return ok ? 0 : -1;
}

DosFaults& DosFaultControl() { return faults; }

void DosFaultsReset() { faults = DosFaults{}; }

DosFile DosOpenFile(const char* dosPath, const char* mode) { return DosFile(DosOpen(dosPath, mode)); }

}  // namespace tarvik
