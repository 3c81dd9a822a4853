// The data directory: where the network, name, boundary and colour files live. Paths are program
// paths (a '\' separates directories) and every file is opened through the DOS file layer.
#pragma once

#include <cstdio>
#include <string>

// The data files of the network.
inline constexpr const char* NETWORK_FILE = "qivdata.ra";
inline constexpr const char* BOUNDS_FILE = "minmax.ra";
inline constexpr const char* LENGTH_UNIT_FILE = "unicorn.ra";
inline constexpr const char* PARAMS_FILE = "params.ra";
inline constexpr const char* LEVELS_FILE = "nlevels.ra";

// The directory setting, "." at start.
const char* DataDirectory();
void SetDataDirectory(const char* path);
// Returns the setting to ".".
void ResetDataDirectory();

// The data set a program uses when it is given no data directory: the directory named by the
// environment variable TARVIK_DATA; else the current directory (".") when it holds the network
// file; else the data set of the tree the running program belongs to: ../data/tr beside its bin/
// folder (the build tree), then ../share/tarvik/tr (an installed tree). "." when none is found, so
// that the missing network is reported there.
std::string DefaultDataDirectory();

// The routing parameters file to read and the one to write back. In a data directory the user may
// change, both are its own "params.ra". A directory that is not writable, or that holds the data
// set shipped with an installed program, is left as it is: the parameters are kept in the user's
// state directory ($XDG_STATE_HOME/tarvik/data/<the directory's absolute path>/params.ra, see
// platform/install_paths.h), read from there once written, and the shipped file never changes.
// The write path is empty when there is nowhere to write (no state directory, or it cannot be
// made); the read path falls back to the directory's own file while the state file is missing.
std::string ParamsReadPath();
std::string ParamsWritePath();

// The directory, one '\', and the name.
std::string DataFilePath(const char* name);

// Opens DataFilePath(name) with the given fopen mode; null on failure.
FILE* OpenDataFile(const char* name, const char* mode);

// The node count (first u16) of the network file, 0xFFFF if it cannot be opened or read. A full
// network of 65,535 nodes gives 0xFFFF too; ReadNetworkFileNodeCount tells the two apart.
uint16_t NetworkFileNodeCount();
// The node count into *count; 0, or -1 if the file cannot be opened or read.
int ReadNetworkFileNodeCount(uint16_t* count);
// The link count (u32 at offset 2) of the network file, 0xFFFFFFFF if it cannot be opened or read.
uint32_t NetworkFileLinkCount();
