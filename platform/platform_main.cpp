// Running the program on the platform: options, key source, display, program path and program end.
#include "platform/platform_main.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

namespace tarvik {

namespace {

struct RunState {
  void (*shutdown)() = nullptr;
  bool shuttingDown = false;
  bool finished = false;
  bool atexitInstalled = false;
  std::string endScreenshot;
};

RunState& Run() {
  static RunState state;
  return state;
}

bool StartsWith(const char* s, const char* prefix, const char** rest) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(s, prefix, n) != 0) return false;
  *rest = s + n;
  return true;
}

// A key script is read whole before anything starts. Past this size the source is taken for an
// endless one (a pipe from `yes`, a link to a device): 64 MiB is the keys of over a million routes.
constexpr size_t KEY_SCRIPT_LIMIT = size_t{64} << 20;

// Reads a whole key script from a file (or standard input for null). On failure *error says why.
bool ReadKeyScript(const char* hostPath, std::string* out, std::string* error) {
  const std::string source =
      hostPath ? std::string("the key script ") + hostPath : "the key script from standard input";
  FILE* f = hostPath ? DosOpenStream(hostPath) : stdin;
  if (!f) return *error = "cannot read " + source, false;
  char buffer[4096];
  out->clear();
  size_t n;
  bool tooLong = false;
  while ((n = hostPath ? DosRead(buffer, 1, sizeof buffer, f) : std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (out->size() + n > KEY_SCRIPT_LIMIT) {
      tooLong = true;
      break;
    }
    out->append(buffer, n);
  }
  const bool failed = std::ferror(f);
  if (hostPath) DosClose(f);
  if (tooLong) return *error = source + " is longer than 64 MiB", false;
  if (failed) return *error = "cannot read " + source, false;
  return true;
}

void FinishAtExit() { FinishPlatform(); }

// Why no window can be had, for the messages.
const char* NoWindowReason() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (!x || !*x) && (!wl || !*wl) ? "DISPLAY and WAYLAND_DISPLAY are not set" : "the display cannot be used";
}

// The parser reads up to a NUL byte: a script holding one is refused, or the keys after it would be
// lost without a word.
bool ParseWholeScript(const std::string& script, KeyScript* steps, std::string* error) {
  const size_t nul = script.find('\0');
  if (nul != std::string::npos) {
    *error = "key script, byte " + std::to_string(nul + 1) + ": a NUL byte";
    return false;
  }
  return ParseKeyScript(script.c_str(), steps, error);
}

}  // namespace

bool ParsePlatformOptions(int argc, char** argv, PlatformOptions* options, std::vector<char*>* programArgs,
                          std::string* error) {
  programArgs->clear();
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = nullptr;
    if (i > 0 && std::strcmp(a, "--") == 0) {
      // The end of the options: "--" and everything after it belong to the program as they are.
      programArgs->insert(programArgs->end(), argv + i, argv + argc);
      break;
    }
    if (i == 0 || std::strncmp(a, "--", 2) != 0) {
      programArgs->push_back(argv[i]);
      continue;
    }
    if (StartsWith(a, "--display=", &v)) {
      options->displayGiven = true;
      if (std::strcmp(v, "window") == 0)
        options->display = DISPLAY_WINDOW;
      else if (std::strcmp(v, "headless") == 0)
        options->display = DISPLAY_HEADLESS;
      else
        return *error = std::string("--display takes window or headless, not '") + v + "'", false;
    } else if (StartsWith(a, "--scale=", &v)) {
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (!*v || *end || n < 1 || n > 16) return *error = "--scale takes a whole number from 1 to 16", false;
      options->scale = static_cast<int>(n);
    } else if (StartsWith(a, "--keys=", &v)) {
      options->keysGiven = true;
      options->keys = v;
    } else if (StartsWith(a, "--keys-file=", &v)) {
      if (!*v) return *error = "--keys-file needs a file name", false;
      options->keysFile = v;
    } else if (StartsWith(a, "--screenshot=", &v)) {
      if (!*v) return *error = "--screenshot needs a file name", false;
      options->screenshot = v;
    } else if (StartsWith(a, "--printer=", &v)) {
      if (!*v) return *error = "--printer needs a path", false;
      options->printer = v;
    } else {
      return *error = std::string("unknown option '") + a + "'", false;
    }
  }
  if (options->keysGiven && !options->keysFile.empty())
    return *error = "--keys and --keys-file exclude each other", false;
  return true;
}

std::string ProgramPathDos(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path;
  if (n > 0) {
    path.assign(buffer, static_cast<size_t>(n));
  } else {
    path = argv0 ? argv0 : "";
    if (path.empty() || path[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
  }
  return HostToDosPath(path.c_str());
}

void SetShutdownHandler(void (*handler)()) { Run().shutdown = handler; }

void SetEndScreenshot(const std::string& hostPath) { Run().endScreenshot = hostPath; }

void FinishPlatform() {
  RunState& r = Run();
  if (r.finished) return;
  r.finished = true;
  if (!r.endScreenshot.empty()) TakeScreenshot(r.endScreenshot.c_str());
  PrinterFlush();
  CloseDisplay();
  std::fflush(stdout);
}

int RunStatus(int status) { return status == 0 && ScreenshotFailed() ? EXIT_OUTPUT_FAILED : status; }

void PlatformExit(int status) {
  FinishPlatform();
  std::exit(RunStatus(status));
}

void EndProgram() {
  RunState& r = Run();
  if (r.shutdown && !r.shuttingDown) {
    r.shuttingDown = true;
    r.shutdown();
  }
  PlatformExit(0);
}

int RunPlatformProgram(int argc, char** argv, int (*programMain)(int argc, char** argv)) {
  // A file size limit (ulimit -f) must make a write fail, which is reported, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  PlatformOptions options;
  std::vector<char*> args;
  std::string error;
  if (!ParsePlatformOptions(argc, argv, &options, &args, &error)) {
    std::fprintf(stderr, "tarvik: %s\n", error.c_str());
    return 2;
  }
  DisplayKind kind = options.display;
  const bool windowPossible = kind == DISPLAY_WINDOW && WindowDisplayAvailable();
  if (!options.displayGiven) kind = windowPossible ? DISPLAY_WINDOW : DISPLAY_HEADLESS;

  // The key source: a script given, or standard input when headless; the window otherwise.
  bool haveScript = options.keysGiven || !options.keysFile.empty();
  if (options.displayGiven && kind == DISPLAY_WINDOW && !windowPossible && !haveScript) {
    // A window asked for by name that cannot be had would leave the keys to standard input, in
    // silence: refused. (With a key script the run goes on headless, with a notice.)
    std::fprintf(stderr,
                 "tarvik: --display=window: no window can be opened (%s); --display=headless reads the keys from"
                 " standard input\n",
                 NoWindowReason());
    return 2;
  }
  std::string script = options.keys;
  if (!options.keysFile.empty() && !ReadKeyScript(options.keysFile.c_str(), &script, &error)) {
    std::fprintf(stderr, "tarvik: %s\n", error.c_str());
    return 2;
  }
  // A window that cannot open falls back to headless, which reads its keys from standard input.
  if (kind == DISPLAY_WINDOW && !haveScript && !WindowDisplayAvailable()) kind = DISPLAY_HEADLESS;
  if (kind == DISPLAY_HEADLESS && !haveScript) {
    // Without a window the keys come from standard input: said at once when that is a terminal,
    // where the program would otherwise seem to hang.
    if (!options.displayGiven && ::isatty(STDIN_FILENO))
      std::fprintf(stderr,
                   "tarvik: no window can be opened (%s): running headless, the keys are read from the terminal"
                   " until Ctrl-D (see --keys=SCRIPT)\n",
                   NoWindowReason());
    if (!ReadKeyScript(nullptr, &script, &error)) {
      std::fprintf(stderr, "tarvik: %s\n", error.c_str());
      return 2;
    }
    haveScript = true;
  }
  KeyScript steps;
  if (haveScript && !ParseWholeScript(script, &steps, &error)) {
    std::fprintf(stderr, "tarvik: %s\n", error.c_str());
    return 2;
  }

  if (OpenDisplay(kind, options.scale) != DISPLAY_WINDOW && kind == DISPLAY_WINDOW && !haveScript) {
    // The window could not be had after all: the keys come from standard input instead.
    if (!ReadKeyScript(nullptr, &script, &error) || !ParseWholeScript(script, &steps, &error)) {
      std::fprintf(stderr, "tarvik: %s\n", error.c_str());
      return 2;
    }
    haveScript = true;
  }
  if (haveScript) SetScriptKeySource(std::move(steps));
  // The end of the keys ends the program: the keyboard reports it, the program's run acts on it.
  SetDefaultKeyEndHandler(EndProgram);
  if (!options.printer.empty()) SetPrinterPath(options.printer.c_str());
  SetEndScreenshot(options.screenshot);
  RunState& r = Run();
  r.finished = false;
  if (!r.atexitInstalled) {
    // The records the end work uses must outlive the atexit hook: make sure they exist first.
    ScreenBuffer(nullptr, nullptr, nullptr);
    CurrentDisplay();
    PrinterFlush();
    std::atexit(FinishAtExit);
    r.atexitInstalled = true;
  }

  // argv[0] becomes the program's own path in DOS form; the strings live until the process ends.
  static std::string programPath;
  programPath = ProgramPathDos(args.empty() ? nullptr : args[0]);
  if (args.empty()) args.push_back(nullptr);
  args[0] = programPath.data();
  std::vector<char*> programArgv = args;
  programArgv.push_back(nullptr);
  const int status = programMain(static_cast<int>(args.size()), programArgv.data());
  FinishPlatform();
  return RunStatus(status);
}

}  // namespace tarvik
