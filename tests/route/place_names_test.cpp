// Place arguments of tarvik-route on the bundled Turkey data set: every form of a name that must find
// the same place, and every bad one that must be refused with its own answer instead of a silent
// pick of some place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

// The node the tool takes for a place (as FROM, to Konya), or -1 with the run kept in *run.
long NodeOf(const std::string& place, ProgramRun* run) {
  *run = RunProgram("tarvik-route", {"--format=json", DATA, place, "Konya"});
  if (run->status != 0) return -1;
  return json::parse(run->out)["from"]["node"].get<long>();
}

TEST(PlaceNames, EveryFormOfANameFindsItsPlace) {
  struct Case {
    const char* typed;
    const char* same;  // the plain name of the place it must find
  } cases[] = {
      {"Ankara", "Ankara"},
      {"ankara", "Ankara"},
      {"  Ankara  ", "Ankara"},         // trimmed
      {"Ankar", "Ankara"},              // a prefix of one name only
      {"\xC4\xB0stanbul", "Istanbul"},  // İstanbul: capital dotted I
      {"\xC4\xB0STANBUL", "Istanbul"},
      {"\xC4\xB1stanbul", "Istanbul"},  // ıstanbul: dotless i
      {"\xC5\x9E"
       "anl\xC4\xB1urfa",
       "Sanliurfa"},  // Şanlıurfa
      {"I\xC4\x9E"
       "DIR",
       "Igdir"},  // IĞDIR
      {"I\xC4\x9F"
       "d\xC4\xB1r",
       "Igdir"},                            // Iğdır
      {"Yenice, Ankara", "Yenice~Ankara"},  // the three ways to give a province
      {"Yenice~Ankara", "Yenice~Ankara"},
      {"Yenice Ankara", "Yenice~Ankara"},
      {"yenice , ankara", "Yenice~Ankara"},
      {"Alaca", "Alaca"},  // a whole name before Alacakaya and Alaçam, which it begins
      {"Igdir", "Igdir"},  // the capital before the villages +Igdir~Kastamonu and +Igdir~Tokat
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ProgramRun a, b;
    const long typed = NodeOf(c.typed, &a), same = NodeOf(c.same, &b);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_NE(typed, -1);
    EXPECT_EQ(typed, same);
  }
  // The qualified forms tell apart places that share a name.
  ProgramRun a, b;
  EXPECT_NE(NodeOf("Yenice, Ankara", &a), NodeOf("Yenice, Mersin", &b));
  // Two places of one name in one province: the second carries a number ("Yenice~Bursa 2"), and the
  // province alone finds the first, the whole name it is stored under, as the candidate list shows.
  const long second = NodeOf("Yenice~Bursa 2", &a);
  EXPECT_NE(second, -1) << a.err;
  for (const char* first : {"Yenice~Bursa", "Yenice, Bursa", "Yenice Bursa"}) {
    SCOPED_TRACE(first);
    const long node = NodeOf(first, &b);
    EXPECT_NE(node, -1) << b.err;
    EXPECT_NE(node, second);
  }
}

TEST(PlaceNames, BadNamesGetTheirOwnAnswer) {
  struct Case {
    std::string typed;
    int status;
    std::vector<std::string> said;  // each must be in standard error
  } cases[] = {
      {"", 2, {"tarvik-route: a place name is empty", "--help"}},
      {"   ", 2, {"tarvik-route: a place name is empty"}},
      {"/", 2, {"has no letter or digit"}},
      {"~", 2, {"has no letter or digit"}},
      {"\xC0\xAF", 2, {"is not valid UTF-8"}},         // an overlong "/"
      {"Ank\xE0\x80\xAF", 2, {"is not valid UTF-8"}},  // an overlong three-byte "/"
      {"\xED\xA0\x80", 2, {"is not valid UTF-8"}},     // a surrogate
      {"Ankara\xFF", 2, {"is not valid UTF-8"}},
      {"Istambul", 1, {"unknown place 'Istambul'; did you mean Istanbul?"}},
      {"Xqzwv", 1, {"unknown place 'Xqzwv'"}},
      {"Yenice", 1, {"is ambiguous", "Yenice, Ankara", "Yenice, Mersin"}},
      {"Alac", 1, {"is ambiguous", "Alaca, \xC3\x87orum", "Alacakaya"}},
      {"A", 1, {"is ambiguous", "  ..."}},
      {"Yenice, Nowhere", 1, {"unknown place"}},
      // Control and escape bytes are echoed escaped, never raw.
      {"Ank\x1B[2J", 1, {"'Ank\\x1B[2J'", "control character"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ProgramRun run = RunProgram("tarvik-route", {DATA, c.typed, "Konya"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    for (const std::string& s : c.said) EXPECT_NE(run.err.find(s), std::string::npos) << s << " in\n" << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    // Every line of standard error is the program's.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("tarvik-route: ", 0), 0u) << line;
  }
  // At most ten candidates are listed.
  ProgramRun run = RunProgram("tarvik-route", {DATA, "A", "Konya"});
  size_t listed = 0;
  for (size_t at = run.err.find("tarvik-route:   "); at != std::string::npos;
       at = run.err.find("tarvik-route:   ", at + 1))
    ++listed;
  EXPECT_EQ(listed, 11u) << run.err;  // ten names and the "..."
}

TEST(PlaceNames, NodesAndPositions) {
  ProgramRun ankara;
  const long node = NodeOf("Ankara", &ankara);
  ASSERT_EQ(ankara.status, 0);
  const json j = json::parse(ankara.out);
  char position[64];
  std::snprintf(position, sizeof position, "%.5f,%.5f", j["from"]["lat"].get<double>() + 0.002,
                j["from"]["lon"].get<double>() - 0.002);
  // A position a few hundred metres off snaps onto a road at Ankara's node, and says how far with
  // --verbose and in JSON.
  ProgramRun run = RunProgram("tarvik-route", {"--format=json", "--verbose", DATA, position, "Konya"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json from = json::parse(run.out)["from"];
  EXPECT_EQ(from["node"].get<long>(), node);
  ASSERT_TRUE(from.contains("snap")) << from.dump();
  EXPECT_GT(from["snap"]["distance_m"].get<double>(), 0);
  EXPECT_LT(from["snap"]["distance_m"].get<double>(), 400);
  EXPECT_NE(run.err.find(std::string(position) + " snaps onto the road at "), std::string::npos) << run.err;
  EXPECT_EQ(RunProgram("tarvik-route", {"--format=json", DATA, position, "Konya"}).err, "");

  run = RunProgram("tarvik-route", {"--nodes", "--format=json", DATA, std::to_string(node), "585"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["from"]["name"], "Ankara");
  EXPECT_EQ(RunProgram("tarvik-route", {"--nodes", DATA, "65000", "585"}).status, 1);
  EXPECT_EQ(RunProgram("tarvik-route", {DATA, "91.5,30", "Konya"}).status, 2);
}

}  // namespace
}  // namespace tarvik::test
