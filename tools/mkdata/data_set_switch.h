// How the map compiler replaces a data directory: whole, in one step. The new set is written into
// a stage beside the target (".NAME.mkdata-PID" in the same parent folder), and one
// renameat2(RENAME_EXCHANGE) swaps the two directories, so the target's path names the old set
// whole or the new set whole at every instant, also when the compiler is killed; the old set is
// removed afterwards from under the stage's name. What else the target holds (files, folders,
// links that are not part of a data set) is kept: mirrored into the stage with hard links.
//
// A second compiler writing the same target is refused while the first holds its lock (flock on
// the target directory). A stage left by a compiler that was killed is removed by the next run. A
// target given as a symbolic link is replaced where it points, and the link stays. As the program's
// other writers (DosReplaceFile) do, a data file the user took the write bits from is not replaced,
// and a data file that is a symbolic link is not replaced by a plain file: both are refused.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {

class DataSetSwitch {
 public:
  // Takes the target `dir` (made when missing), locks it, removes stale stages beside it and makes
  // a fresh stage. Refuses (compiler_refusal.h), naming the target, what it cannot do.
  explicit DataSetSwitch(const std::string& dir);
  // A stage that was not switched in is removed, and a target that this run made is removed again.
  ~DataSetSwitch();
  DataSetSwitch(const DataSetSwitch&) = delete;
  DataSetSwitch& operator=(const DataSetSwitch&) = delete;

  // Where the new set's files are written.
  const std::filesystem::path& Stage() const { return stage_; }

  // Checks the target against the staged files, keeps its other files, makes the stage durable and
  // swaps it in; then removes the old set. Refuses, changing nothing, when the target holds a
  // read-only or linked data file, or a pipe or a device.
  void SwitchIn();

 private:
  std::string dir_;               // as the user named it (for messages)
  std::filesystem::path target_;  // the directory itself (a link resolved)
  std::filesystem::path stage_;
  int lock_ = -1;
  bool madeTarget_ = false;
  bool switched_ = false;
};

}  // namespace tarvik
