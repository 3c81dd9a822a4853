// The DOS file layer: the program names files the DOS way ("dir\name", any letter case); this layer
// maps such a path onto the host file system and is the only place that touches files. Every read,
// write, seek, flush and rename of the program's data goes through it, so that the tests can make
// any one of them fail (see DosFaults below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

// Turns a program path into a host path: every '\' becomes '/'. No case search.
std::string DosToHostPath(const char* dosPath);

// Turns a host path into the DOS form the program works with: every '/' becomes '\'.
std::string HostToDosPath(const char* hostPath);

// Resolves a program path to an existing host file or directory. Where the exact name does not
// exist, each component is looked up regardless of letter case. For a path that does not exist
// (a file about to be created) the directories are resolved and the last component is kept as
// given, unless a file of that name in another letter case exists. Returns the host path.
std::string DosResolvePath(const char* dosPath);

// fopen through the mapping above; modes as fopen ("rb", "wb", "wt", "ab", ...). Null on failure.
// A file opened for reading only ("rb", "r") must be a regular file: it is opened without blocking
// and checked before anything is read, so a FIFO, a device or a directory in its place gives null
// (errno EINVAL, or EISDIR) at once instead of a hang in open or an endless stream of bytes.
FILE* DosOpen(const char* dosPath, const char* mode);
// Reads a whole regular file (a program path, opened as DosOpen opens it for reading) into *bytes:
// one open, one look at its kind and size, one read, one close. The size it had when it was opened
// is read, all of it: a file that shrank meanwhile cannot be read whole. *size (when given)
// receives that size also when the file is refused for it. Returns 0, or why it could not be read
// whole (then *bytes is empty): ENOENT (no such file), EINVAL (not a regular file), EISDIR, EFBIG
// (more than maxBytes), ENOMEM, EIO (an open or a read failed, or the file shrank). Counts as a
// DosOpen and a DosRead for the fault injection below (a short read is a file that shrank).
int DosReadFile(const char* dosPath, uint64_t maxBytes, std::vector<unsigned char>* bytes, uint64_t* size = nullptr);
int DosReadFile(const char* dosPath, uint64_t maxBytes, std::string* bytes, uint64_t* size = nullptr);
// Opens bytes already read (DosReadFile) as a file for reading, which keeps them until it is
// closed: DosRead, DosSeek, DosTell and DosReadAt work on it as on the file they came from, without
// a system call. Counts as a DosOpen. Null when the open fails (or is made to fail).
FILE* DosOpenBytes(std::shared_ptr<const std::vector<unsigned char>> bytes);
// fopen for reading through the mapping above, of any kind of file (a key script may come from a
// pipe). Null on failure.
FILE* DosOpenStream(const char* dosPath);

// The stdio operations, each one a point where a fault can be injected. Threads may use their own
// files at once: the layer's shared state (which files are cached or held in memory, and the fault
// counters) is only held for the moment it is looked at.
size_t DosRead(void* buffer, size_t size, size_t count, FILE* file);
size_t DosWrite(const void* buffer, size_t size, size_t count, FILE* file);
int DosSeek(FILE* file, long offset, int whence);
// Reads up to `bytes` bytes at a file offset without moving the stream's position or using its
// buffer, for tables read block by block at random places. A file opened for reading only keeps
// the 4 KB pages fetched this way until it is closed (a disk cache: one system call per page, not
// per block); other files are read directly. Returns the bytes read; fewer at the end of the file,
// 0 on an error. Counts as a DosRead for the fault injection below.
size_t DosReadAt(FILE* file, long offset, void* buffer, size_t bytes);
long DosTell(FILE* file);
int DosFlush(FILE* file);
int DosClose(FILE* file);
// Renames (replacing the target) and removes, both with program paths.
int DosRename(const char* fromDosPath, const char* toDosPath);
int DosRemove(const char* dosPath);

// An open file that DosClose closes when its owner goes (so the close is counted and can fail like
// every other call below). DosOpenFile is DosOpen into such an owner.
struct DosFileClose {
  void operator()(FILE* file) const { DosClose(file); }
};
using DosFile = std::unique_ptr<FILE, DosFileClose>;
DosFile DosOpenFile(const char* dosPath, const char* mode);

// Replaces the file at dosPath with the given bytes as one step: the bytes go to a temporary file
// in the same directory ("NAME.tmpPID"), which is flushed and synced and then renamed over the old
// file. Either the old or the new content is left, never a part. The rename stays within what the
// user asked for:
//   - a symbolic link is followed to the file it names, which is replaced (the link stays);
//   - an existing file that is not writable (no write bit, or no access) is refused, errno EACCES;
//   - a target that is not a regular file (a device, a FIFO) is written directly without rename,
//     opened without blocking and given DOS_DEVICE_TIMEOUT_MS to take the bytes; a directory is
//     refused (EISDIR);
//   - a replaced file keeps its permission bits;
//   - temporary files of the same target left by processes that no longer run are removed first.
// Returns 0, or -1 with errno set (the old file is then untouched and the temporary file removed).
int DosReplaceFile(const char* dosPath, const void* data, size_t size);

// Removes the temporary files "NAME.tmpPID" beside dosPath whose process PID no longer runs (left
// by a process killed while it replaced the file). Returns how many were removed.
int DosRemoveStaleTemps(const char* dosPath);

// Opens a file or device for writing without ever blocking in open (a FIFO without a reader fails
// with ENXIO at once). The descriptor stays non-blocking; DosWriteBounded writes to it. Regular
// files are created when missing and written at their end with append, else from their start
// (truncate: emptied first); a regular file without write bits is refused (EACCES), also for root.
// Returns the descriptor, or -1 with errno set.
int DosOpenDevice(const char* dosPath, bool append, bool truncate);
// Writes all bytes to a non-blocking descriptor, waiting at most timeoutMs each time the device
// takes nothing. True when all were written; false on an error or when the time ran out (errno
// ETIMEDOUT). Counts as a DosWrite for the fault injection below.
bool DosWriteBounded(int fd, const void* data, size_t size, int timeoutMs);
inline constexpr int DOS_DEVICE_TIMEOUT_MS = 3000;

// Fault injection for tests. Counters count calls since the last DosFaultsReset; a value of 0 means
// "never". failReadAt = n makes the n-th DosRead read nothing and report an error; shortReadAt = n
// makes the n-th DosRead return half of what it would (rounded down, in whole items); the write,
// flush and rename settings fail the n-th call of their kind. With sticky set, every call from the
// n-th on fails.
struct DosFaults {
  long failReadAt = 0;
  long shortReadAt = 0;
  long failWriteAt = 0;
  long failFlushAt = 0;
  long failRenameAt = 0;
  long failOpenAt = 0;
  long failSeekAt = 0;  // the n-th DosSeek fails (returns -1, the position unchanged)
  bool sticky = false;
  // Calls made since the last reset, by kind.
  long reads = 0, writes = 0, flushes = 0, renames = 0, opens = 0, seeks = 0;
};
DosFaults& DosFaultControl();
void DosFaultsReset();

}  // namespace tarvik
