// The bash completion of tarvik-route completes place names from the data set the command would
// use, through the tool's own listing, in real bash with bash-completion loaded: names with spaces,
// commas and Turkish letters, typed with backslashes or in quotes, after options and the data
// directory; node numbers and options are left alone.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvik::test
