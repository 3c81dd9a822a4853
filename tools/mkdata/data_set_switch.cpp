#include "tools/mkdata/data_set_switch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "tools/mkdata/compiler_refusal.h"

namespace tarvik {

namespace fs = std::filesystem;

namespace {

const char* const STAGE_MARK = ".mkdata-";

// The pid in a stage's name (".NAME.mkdata-PID" beside the target, or ".mkdata-PID" inside it, as
// earlier compilers made it), or 0 when the name is no stage of that name.
long StagePid(const std::string& entry, const std::string& prefix) {
  if (entry.rfind(prefix, 0) != 0 || entry.size() == prefix.size()) return 0;
  long pid = 0;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (entry[i] - '0');
  }
  return pid;
}

// Puts into dst what src holds, sharing the files (hard links; copies where a link cannot be made)
// and making the folders and symbolic links anew. Refuses what is none of these (a pipe, a device).
void MirrorInto(const fs::path& src, const fs::path& dst, const std::string& shown) {
  std::error_code ec;
  struct stat st {};
  if (::lstat(src.c_str(), &st) != 0) return;  // gone meanwhile
  if (S_ISREG(st.st_mode)) {
    if (::link(src.c_str(), dst.c_str()) == 0) return;
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  } else if (S_ISLNK(st.st_mode)) {
    fs::copy_symlink(src, dst, ec);
  } else if (S_ISDIR(st.st_mode)) {
    fs::create_directory(dst, ec);
    if (!ec) ::chmod(dst.c_str(), st.st_mode & 07777);
    for (auto it = fs::directory_iterator(src, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      MirrorInto(it->path(), dst / it->path().filename(), shown + "/" + it->path().filename().string());
  } else {
    Refuse(shown,
           "is not a file, a folder or a link; the data set is replaced whole, so give it a directory of its own");
  }
  if (ec) Refuse(shown, "cannot be kept in the new data set: " + ec.message());
}

bool ProcessGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Writes a file's or a directory's data through to the disk; false when it cannot.
bool Sync(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

DataSetSwitch::DataSetSwitch(const std::string& dir) : dir_(dir) {
  std::error_code ec;
  target_ = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec || target_.empty()) Refuse(dir, "cannot be found: " + ec.message());
  if (target_.filename().empty()) target_ = target_.parent_path();
  const fs::file_status status = fs::status(target_, ec);
  if (fs::exists(status) && !fs::is_directory(status)) Refuse(dir, "is not a directory");
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0))
    Refuse(dir, "is read-only (it has no write permission), so it is not replaced");
  if (!fs::exists(status)) {
    madeTarget_ = fs::create_directories(target_, ec);
    if (ec) Refuse(dir, "cannot be made: " + ec.message());
  }
  // The lock is the target directory's own: a second compiler of the same target is refused while
  // this one runs, and the lock goes with the process however it ends.
  lock_ = ::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ < 0) Refuse(dir, std::string("cannot be opened: ") + std::strerror(errno));
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(lock_);
    lock_ = -1;
    madeTarget_ = false;
    Refuse(dir, busy ? "another tarvik-mkdata is writing this data set; run again when it has finished"
                     : std::string("cannot be locked: ") + std::strerror(errno));
  }
  // Stages of compilers that were killed, beside the target, go now.
  const fs::path parent = target_.parent_path();
  const std::string prefix = "." + target_.filename().string() + STAGE_MARK;
  for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const long pid = StagePid(it->path().filename().string(), prefix);
    if (pid != 0 && ProcessGone(pid)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
  stage_ = parent / (prefix + std::to_string(static_cast<long>(::getpid())));
  fs::remove_all(stage_, ec);
  if (!fs::create_directory(stage_, ec))
    Refuse(dir, "cannot make a folder beside it (in " + parent.string() +
                    ") to write into: " + (ec ? ec.message() : std::string("it exists")));
}

DataSetSwitch::~DataSetSwitch() {
  std::error_code ec;
  if (!stage_.empty()) fs::remove_all(stage_, ec);         // the stage, or after the switch the old set
  if (!switched_ && madeTarget_) fs::remove(target_, ec);  // only when empty
  if (lock_ >= 0) ::close(lock_);
}

void DataSetSwitch::SwitchIn() {
  std::error_code ec;
  std::set<std::string> staged;
  for (const auto& entry : fs::directory_iterator(stage_)) staged.insert(entry.path().filename().string());

  // What the target holds besides: its data files are checked as DosReplaceFile checks the file it
  // replaces, and everything else (the user's files, folders and links) is kept in the new set.
  const std::string oldStage = STAGE_MARK;
  for (const auto& entry : fs::directory_iterator(target_)) {
    const std::string name = entry.path().filename().string();
    const std::string shown = (fs::path(dir_) / name).string();
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;  // gone meanwhile
    if (staged.count(name) != 0) {
      if (S_ISLNK(st.st_mode))
        Refuse(shown,
               "is a symbolic link; the data set is replaced whole, which would put a plain file in its place"
               " (give the directory it points into, or remove the link)");
      if (S_ISDIR(st.st_mode)) Refuse(shown, "is a directory");
      if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        Refuse(shown, "is read-only (it has no write permission), so it is not replaced");
      continue;
    }
    if (S_ISDIR(st.st_mode) && StagePid(name, oldStage) != 0) continue;  // an earlier compiler's stage
    MirrorInto(entry.path(), stage_ / name, shown);
  }

  // The new set on the disk before it is switched in, with the target's permissions.
  for (const std::string& name : staged)
    if (!Sync(stage_ / name)) Refuse(dir_, "cannot write " + name + " through to the disk: " + std::strerror(errno));
  struct stat dirStat {};
  if (::stat(target_.c_str(), &dirStat) == 0) ::chmod(stage_.c_str(), dirStat.st_mode & 07777);
  if (!Sync(stage_)) Refuse(dir_, std::string("cannot write the new data set to the disk: ") + std::strerror(errno));

  if (::renameat2(AT_FDCWD, stage_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS)
      Refuse(dir_, std::string("cannot be replaced by the new data set: ") + std::strerror(errno));
    // A file system without the exchange: the old set is moved aside and the new one put in its
    // place, two renames in a row (and put back when the second fails).
    const fs::path aside = stage_.string() + "-old";
    fs::remove_all(aside, ec);
    if (::rename(target_.c_str(), aside.c_str()) != 0)
      Refuse(dir_, std::string("cannot be replaced by the new data set: ") + std::strerror(errno));
    if (::rename(stage_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      ::rename(aside.c_str(), target_.c_str());
      Refuse(dir_, std::string("cannot be replaced by the new data set: ") + std::strerror(error));
    }
    stage_ = aside;
  }
  switched_ = true;
  Sync(target_.parent_path());
  fs::remove_all(stage_, ec);  // the old set
}

}  // namespace tarvik
