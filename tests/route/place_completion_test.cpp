// The bash completion of tarvik-route completes place names from the data set the command would
// use, through the tool's own listing, in real bash with bash-completion loaded: names with spaces,
// commas and Turkish letters, typed with backslashes or in quotes, after options and the data
// directory; node numbers and options are left alone.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

const std::string DATA = TARVIK_DATA_TR;
const char* const BASH_COMPLETION = "/usr/share/bash-completion/bash_completion";

// The replies of the completion function for the command line `words` (the last word is the one
// completed), one a line as COMPREPLY holds them.
ProgramRun Complete(const std::vector<std::string>& words) {
  const char* src = std::getenv("TARVIK_SRC");
  const std::string script = std::string(src ? src : ".") + "/dist/tarvik.bash-completion";
  std::vector<std::string> args = {"--norc",
                                   "--noprofile",
                                   "-c",
                                   "source " + std::string(BASH_COMPLETION) + R"( || exit 9
source "$1" || exit 9; shift
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
fn=$(complete -p tarvik-route | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
printf '%s\n' "${COMPREPLY[@]}")",
                                   "_",
                                   script};
  args.insert(args.end(), words.begin(), words.end());
  return RunProgram("/bin/bash", args);
}

TEST(PlaceCompletion, NamesOfTheDataSetInRealBash) {
  if (!std::filesystem::exists(BASH_COMPLETION)) GTEST_SKIP() << "bash-completion is not installed";
  const std::string route = BinPath("tarvik-route");
  struct Case {
    std::vector<std::string> words;
    std::string replies;  // each on its own line
  } cases[] = {
      {{route, DATA, "sanl"},
       "\xC5\x9E"
       "anl\xC4\xB1urfa\n"},  // accents optional, the source's letters back
      {{route, DATA, "Ankara",
        "\xC5\x9E"
        "anl"},
       "\xC5\x9E"
       "anl\xC4\xB1urfa\n"},
      // A name with a comma and a space, typed with a backslash or after a quote.
      {{route, DATA, "yenice,\\ an"}, "Yenice, Ankara\n"},
      {{route, DATA, "'Yenice, Me"}, "Yenice, Mersin\n"},
      {{route, DATA, "\"yenice, m"}, "Yenice, Mersin\n"},
      // After options and their values, and after "--".
      {{route, "--format", "json", "--avoid=ferry", DATA, "Ankara", "Konya", "sanl"},
       "\xC5\x9E"
       "anl\xC4\xB1urfa\n"},
      {{route, DATA, "--", "sanl"},
       "\xC5\x9E"
       "anl\xC4\xB1urfa\n"},
      // No data directory given: the default data set (TARVIK_DATA here) answers.
      {{route, "sanl"},
       "\xC5\x9E"
       "anl\xC4\xB1urfa\n"},
      // Nothing to complete: node numbers, a text no name begins, options and their values as before.
      {{route, "--nodes", DATA, "12"}, "\n"},
      {{route, DATA, "Xqzw"}, "\n"},
      {{route, DATA, "--format=g"}, "geojson\ngpx\n"},
  };
  ::setenv("TARVIK_DATA", DATA.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const ProgramRun run = Complete(c.words);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.replies);
  }
  ::unsetenv("TARVIK_DATA");
  // A prefix many names share gets them all, each once, in one line each.
  const ProgramRun many = Complete({route, DATA, "Yenice"});
  std::istringstream lines(many.out);
  size_t count = 0, ankara = 0;
  for (std::string line; std::getline(lines, line); ++count) ankara += line == "Yenice, Ankara";
  EXPECT_GT(count, 5u) << many.out;
  EXPECT_EQ(ankara, 1u) << many.out;
}

// An interactive bash on a terminal of its own: what readline puts on the line when Tab completes
// a place, quoted as the shell needs it.
class InteractiveBash {
 public:
  InteractiveBash() {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      const std::string bin = BinPath("tarvik-route");
      const std::string path = bin.substr(0, bin.rfind('/')) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
      ::setenv("PATH", path.c_str(), 1);
      ::setenv("PS1", "$ ", 1);
      ::setenv("INPUTRC", "/dev/null", 1);
      ::setenv("TARVIK_DATA", DATA.c_str(), 1);
      ::execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~InteractiveBash() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool Started() const { return pid_ > 0 && master_ >= 0; }
  void Type(const std::string& text) { (void)!::write(master_, text.data(), text.size()); }
  // What the terminal shows until `until` appears (or 10 s pass).
  std::string ReadUntil(const std::string& until) {
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
    }
    return seen;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

TEST(PlaceCompletion, ReadlineQuotesTheCompletedNameOnTheLine) {
  if (!std::filesystem::exists(BASH_COMPLETION)) GTEST_SKIP() << "bash-completion is not installed";
  const char* src = std::getenv("TARVIK_SRC");
  InteractiveBash bash;
  ASSERT_TRUE(bash.Started());
  bash.Type(std::string("source ") + BASH_COMPLETION + "; source " + (src ? src : ".") +
            "/dist/tarvik.bash-completion; echo load''ed\n");
  ASSERT_NE(bash.ReadUntil("loaded\r\n").find("loaded\r\n"), std::string::npos);
  struct Case {
    std::string typed, shown;
  } cases[] = {
      {"tarvik-route yenice,\\ an", "Yenice\\,\\ Ankara "},
      {"tarvik-route 'Yenice, Me", "'Yenice, Mersin' "},
      {"tarvik-route Ankara sanl",
       "\xC5\x9E"
       "anl\xC4\xB1urfa "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    bash.Type(c.typed + "\t");
    const std::string seen = bash.ReadUntil(c.shown);
    EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
    bash.Type("\x15");  // the line killed, for the next case
  }
  bash.Type("exit\n");
}

}  // namespace
}  // namespace tarvik::test
