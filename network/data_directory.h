// The data directory: where the network, name, boundary and colour files live. Paths are program
// paths (a '\' separates directories) and every file is opened through the DOS file layer.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/dos_file.h"

namespace tarvik {

// The data files of the network.
inline constexpr const char* NETWORK_FILE = "qivdata.ra";
inline constexpr const char* BOUNDS_FILE = "minmax.ra";
inline constexpr const char* LENGTH_UNIT_FILE = "unicorn.ra";
inline constexpr const char* PARAMS_FILE = "params.ra";
inline constexpr const char* LEVELS_FILE = "nlevels.ra";

// The data set a program uses when it is given no data directory: the directory named by the
// environment variable TARVIK_DATA; else the current directory (".") when it holds the network
// file; else the data set of the tree the running program belongs to: ../data/tr beside its bin/
// folder (the build tree), then ../share/tarvik/tr (an installed tree). "." when none is found, so
// that the missing network is reported there.
std::string DefaultDataDirectory();

// The routing parameters file of a data directory to read and the one to write back. In a data
// directory the user may change, both are its own "params.ra". A directory that is not writable,
// or that holds the data set shipped with an installed program, is left as it is: the parameters
// are kept in the user's state directory ($XDG_STATE_HOME/tarvik/data/<the directory's absolute
// path>/params.ra, see platform/install_paths.h), read from there once written, and the shipped
// file never changes. The write path is empty when there is nowhere to write (no state directory,
// or it cannot be made); the read path falls back to the directory's own file while the state file
// is missing.
std::string ParamsReadPath(const std::string& directory);
std::string ParamsWritePath(const std::string& directory);

// The user's saved parameters belong to one data set: beside them the state directory keeps the
// id of the set (the sidecar's) they were saved for, in "dataset-id". A saved file of another set
// (recompiled, or upgraded with its package) or of an unknown one is passed over for the set's own
// file, with a word on standard error; a data set without an id keeps the saved file.
bool SavedParamsFitTheDataSet(const std::string& directory, const std::string& savedParams);
// Records the data set's id beside the saved parameters just written.
void KeepDataSetIdWithSavedParams(const std::string& directory, const std::string& savedParams);

// Whether the data directory (a program path) names something that is there but is no directory
// (a plain file given in its place), which the programs refuse in those words.
bool IsPresentButNoDirectory(const std::string& directory);

// The directory, one '\', and the name.
std::string DataFilePath(const std::string& directory, const char* name);

// Opens DataFilePath(directory, name) with the given fopen mode; empty on failure. The DosFile
// closes it when it goes.
DosFile OpenDataFile(const std::string& directory, const char* name, const char* mode);

// What made a load of the data fail: the file (a program path) and what is wrong with it, in words
// for the user ("is 12 bytes long; its counts (5 nodes, 8 links) need 46"). An empty file: none.
struct DataFault {
  std::string file;
  std::string reason;
};
// Why a data file could not be opened, from the errno of DosOpen: "is not a regular file" (EINVAL),
// or "cannot be opened: " and the system's reason.
std::string OpenFailureReason(int error);
// "PATH: reason" with the host's separators, for standard error; for no fault, the directory and
// "the data cannot be read".
std::string DescribeDataFault(const DataFault& fault, const std::string& directory);
// The path that MSG_NO_NETWORK names: the faulty file, or the directory when none was noted; with the
// host's separators.
std::string DataFaultPath(const DataFault& fault, const std::string& directory);

// The node count (first u16) of the directory's network file; nullopt if it cannot be opened or
// read (a full network of 65,535 nodes is a count like any other).
std::optional<uint16_t> NetworkFileNodeCount(const std::string& directory);
// The link count (u32 at offset 2) of the directory's network file; nullopt if it cannot be read.
std::optional<uint32_t> NetworkFileLinkCount(const std::string& directory);

}  // namespace tarvik
