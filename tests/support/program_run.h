// Runs a program of the build with an argument vector (no shell in between) and collects its exit
// status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace tarvik::test {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program of the build by its name, or any program by its absolute path.
inline std::string BinPath(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  const char* bin = std::getenv("TARVIK_BIN");
  return std::string(bin ? bin : ".") + "/" + program;
}

// Runs BIN/program args...; stdoutPath replaces the captured standard output (e.g. "/dev/full").
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input = "", const std::string& stdoutPath = "") {
  const ScratchDir scratch("tarvik-run");
  const std::string dir = scratch.str();
  const std::string out = stdoutPath.empty() ? dir + "/out" : stdoutPath, err = dir + "/err", in = dir + "/in";
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string path = BinPath(program);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProgramRun run;
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutPath.empty()) run.out = ReadWhole(out);
  run.err = ReadWhole(err);
  return run;
}

}  // namespace tarvik::test
