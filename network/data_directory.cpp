#include "network/data_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "network/dataset_sidecar.h"
#include "platform/install_paths.h"

namespace tarvik {

std::string DataFilePath(const std::string& directory, const char* name) {
  std::string path;
  path.reserve(directory.size() + 1 + std::strlen(name));
  path.append(directory).push_back('\\');
  path.append(name);
  return path;
}

std::string DefaultDataDirectory() {
  const char* chosen = std::getenv("TARVIK_DATA");
  if (chosen && *chosen) return chosen;
  std::error_code error;
  if (std::filesystem::is_regular_file(NETWORK_FILE, error)) return ".";
  const std::string found =
      tarvik::FindShippedDirectory(nullptr, tarvik::ExecutableDirectory(),
                                   {"../data/tr", std::string(tarvik::SHARE_FROM_BIN) + "/tr"}, NETWORK_FILE);
  return found.empty() ? "." : found;
}

namespace {
// The state file of the routing parameters when the data directory is not the user's to change;
// empty when it is (or there is no state directory).
std::string ParamsStateFile(const std::string& dataDirectory) {
  const std::string directory = DosResolvePath(dataDirectory.c_str());
  if (tarvik::IsUserWritableDirectory(directory, tarvik::ExecutableDirectory())) return {};
  return tarvik::StateFileFor(directory, PARAMS_FILE);
}
}  // namespace

std::string ParamsReadPath(const std::string& dataDirectory) {
  const std::string state = ParamsStateFile(dataDirectory);
  std::error_code error;
  if (!state.empty() && std::filesystem::is_regular_file(state, error)) return HostToDosPath(state.c_str());
  return DataFilePath(dataDirectory, PARAMS_FILE);
}

std::string ParamsWritePath(const std::string& dataDirectory) {
  const std::string directory = DosResolvePath(dataDirectory.c_str());
  if (tarvik::IsUserWritableDirectory(directory, tarvik::ExecutableDirectory()))
    return DataFilePath(dataDirectory, PARAMS_FILE);
  const std::string state = tarvik::StateFileFor(directory, PARAMS_FILE);
  if (state.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(state).parent_path(), error);
  if (error) return {};
  return HostToDosPath(state.c_str());
}

namespace {
// The file beside the saved parameters that names the data set they were saved for.
std::string DataSetIdFileBeside(const std::string& savedParams) {
  return (std::filesystem::path(DosToHostPath(savedParams.c_str())).parent_path() / "dataset-id").string();
}

// The running program's name, for the message.
const char* ProgramName() {
#ifdef __EMSCRIPTEN__
  return "tarvik";
#else
  return program_invocation_short_name;
#endif
}

// The id of the data set in the directory (its sidecar's), "" when it has none.
std::string DataSetId(const std::string& directory) {
  DataSetSidecar sidecar;
  std::string reason;
  return ReadDataSetSidecar(directory, &sidecar, &reason) == SidecarStatus::Loaded ? sidecar.id : std::string();
}
}  // namespace

bool SavedParamsFitTheDataSet(const std::string& directory, const std::string& savedParams) {
  const std::string id = DataSetId(directory);
  if (id.empty()) return true;
  std::string kept;
  if (FILE* f = std::fopen(DataSetIdFileBeside(savedParams).c_str(), "rb")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, f)) kept = line;
    std::fclose(f);
  }
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
  if (kept == id) return true;
  std::fprintf(
      stderr, "%s: the saved routing parameters %s were kept for %s; the data set's own are used\n", ProgramName(),
      DosToHostPath(savedParams.c_str()).c_str(),
      kept.empty() ? "a data set of unknown id" : ("another data set (id " + kept + ", this is " + id + ")").c_str());
  return false;
}

void KeepDataSetIdWithSavedParams(const std::string& directory, const std::string& savedParams) {
  const std::string id = DataSetId(directory);
  if (id.empty()) return;
  const std::string text = id + "\n";
  const std::string file = HostToDosPath(DataSetIdFileBeside(savedParams).c_str());
  DosReplaceFile(file.c_str(), text.data(), text.size());
}

DosFile OpenDataFile(const std::string& directory, const char* name, const char* mode) {
  return DosOpenFile(DataFilePath(directory, name).c_str(), mode);
}

std::string OpenFailureReason(int error) {
  if (error == EINVAL) return "is not a regular file";
  return std::string("cannot be opened: ") + std::strerror(error ? error : EIO);
}

bool IsPresentButNoDirectory(const std::string& directory) {
  struct stat st;
  return ::stat(DosToHostPath(directory.c_str()).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string DescribeDataFault(const DataFault& fault, const std::string& directory) {
  if (fault.file.empty()) return DosToHostPath(directory.c_str()) + ": the data cannot be read";
  return DosToHostPath(fault.file.c_str()) + ": " + fault.reason;
}

std::string DataFaultPath(const DataFault& fault, const std::string& directory) {
  return DosToHostPath((fault.file.empty() ? directory : fault.file).c_str());
}

std::optional<uint16_t> NetworkFileNodeCount(const std::string& directory) {
  DosFile f = OpenDataFile(directory, NETWORK_FILE, "rb");
  uint16_t n = 0;
  if (!f || DosRead(&n, sizeof n, 1, f.get()) != 1) return std::nullopt;
  return n;
}

std::optional<uint32_t> NetworkFileLinkCount(const std::string& directory) {
  DosFile f = OpenDataFile(directory, NETWORK_FILE, "rb");
  uint32_t count = 0;
  if (!f || DosSeek(f.get(), 2, SEEK_SET) != 0 || DosRead(&count, sizeof count, 1, f.get()) != 1) return std::nullopt;
  return count;
}

}  // namespace tarvik
