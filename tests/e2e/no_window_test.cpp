// The planner where no window can be had: asked for a window by name without a key script it
// refuses at once (with one it runs headless, tests/platform/display_test.cpp); by default
// in a terminal it says on standard error that it reads the keys from there; a window scaled past
// the screen is said to be.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "tests/support/program_run.h"

namespace {

class NoWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { dataDir_ = new ScratchDir(MakeFixtureData()); }
  static void TearDownTestSuite() {
    delete dataDir_;
    dataDir_ = nullptr;
  }
  static ScratchDir* dataDir_;
};
ScratchDir* NoWindow::dataDir_ = nullptr;

TEST_F(NoWindow, AWindowAskedForByNameIsRefusedWithStatusTwo) {
  const tarvik::test::ProgramRun run = tarvik::test::RunProgram(
      "/usr/bin/env",
      {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", BinDir() + "/tarvik", "--display=window", dataDir_->str()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "tarvik: --display=window: no window can be opened (DISPLAY and WAYLAND_DISPLAY are not set);"
            " --display=headless reads the keys from standard input\n");
}

// Runs the planner on a terminal of its own (a pseudo-terminal) without a display; returns what it
// wrote there up to `until` (or until it ends or 30 s pass), then ends its keys with Ctrl-D.
std::string OnATerminal(const std::vector<std::string>& args, const std::string& until, int* status) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string seen;
  if (pid < 0) return seen;
  for (int waited = 0; seen.find(until) == std::string::npos && waited < 300; ++waited) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  const char endOfKeys = 4;  // Ctrl-D
  if (::write(master, &endOfKeys, 1) != 1) ::kill(pid, SIGKILL);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  ::close(master);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return seen;
}

TEST_F(NoWindow, ByDefaultInATerminalItSaysThatTheKeysAreReadFromThere) {
  int status = -1;
  const std::string said = OnATerminal({BinDir() + "/tarvik", dataDir_->str()}, "Ctrl-D", &status);
  EXPECT_NE(said.find("tarvik: no window can be opened (DISPLAY and WAYLAND_DISPLAY are not set): running headless,"
                      " the keys are read from the terminal until Ctrl-D"),
            std::string::npos)
      << said;
  EXPECT_EQ(status, 0);
}

TEST_F(NoWindow, AScaleLargerThanTheScreenIsSaid) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const ScratchDir dir = MakeTempDir();
  const std::string err = dir / "err", shot = dir / "window.png";
  // The window system's libraries (dbus, the X libraries SDL loads) keep what they allocate until
  // exit, as in the other window tests; the leak check would report them, not the program.
  const std::string command =
      "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' '" +
      BinDir() + "/tarvik' --display=window --scale=2 '--keys={shot " + shot + "}{Enter}{Esc}Y' '" + dataDir_->str() +
      "' >/dev/null 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  const std::string said = tarvik::test::ReadWhole(err);
  if (!std::filesystem::exists(shot)) GTEST_SKIP() << "no window: " << said;
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said;
  EXPECT_NE(said.find("tarvik: --scale=2 makes a window of 1280x960, larger than the 1024x768 the screen has for it"),
            std::string::npos)
      << said;
}

}  // namespace
