// Where the programs find the files they ship with (font, colours, the default data set) and where
// they keep what they write for the user, so that an installed tree works wherever it is moved.
//
// The layouts searched, relative to the directory of the running executable:
//   build tree:      bin/tarvik, bin/helvb.fon, data/tr/        (the font beside the program)
//   installed tree:  bin/tarvik, share/tarvik/helvb.fon, share/tarvik/tr/
// Paths here are host paths ('/' separators).
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// The shipped-files folder of an installed tree, relative to the executable's directory.
inline constexpr const char* SHARE_FROM_BIN = "../share/tarvik";

// The directory of the running executable, absolute, without a trailing '/'; empty when the
// system does not say.
std::string ExecutableDirectory();

// The first directory that holds the file `probe`: the value of the environment variable envName
// when it is set and not empty (taken as given, whether or not the file is there: the user chose
// it), else each of `candidates` in turn (relative ones are taken from exeDir; "" stands for exeDir
// itself). Empty when no candidate holds it.
std::string FindShippedDirectory(const char* envName, const std::string& exeDir,
                                 const std::vector<std::string>& candidates, const char* probe);

// The user's state directory of Tarvik: $XDG_STATE_HOME/tarvik when that is an absolute path, else
// $HOME/.local/state/tarvik; empty when neither is known.
std::string UserStateDirectory();

// Whether the files of a data directory are the user's to replace: the directory exists, has a
// write bit (root included: a folder without one was protected) and is writable, and it is not part of the shipped
// files of the installed tree that exeDir belongs to
// (<exeDir>/../share/tarvik and below; a root user could write there, but those files belong to the
// package).
bool IsUserWritableDirectory(const std::string& directory, const std::string& exeDir);

// Where a file of a data directory that may not be replaced (above) is kept for the user instead:
// <state directory>/data/<the directory's absolute path>/<name>. Empty when there is no state
// directory.
std::string StateFileFor(const std::string& directory, const char* name);

}  // namespace tarvik
