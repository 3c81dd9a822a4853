// The programs copied into an installed layout (bin/, share/tarvik/ with the font and the Turkey
// data set) and run from another folder with no data directory: they find their files relative to
// themselves, and the shipped routing parameters never change; the user's copy goes to the state
// directory and is read from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "network/cost_model.h"
#include "network/dataset_sidecar.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs program in folder with the tree's state directory and no Tarvik variables but `env`
// ("NAME=value" items); standard output is returned, standard error is dropped (or written to
// `err` when given).
Outcome RunIn(const fs::path& folder, const fs::path& state, const fs::path& program,
              const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const fs::path& err = {}) {
  std::string command = "cd " + Quoted(folder.string()) +
                        " && env -u TARVIK_DATA -u TARVIK_FONT_DIR XDG_STATE_HOME=" + Quoted(state.string());
  for (const auto& e : env) command += " " + Quoted(e);
  command += " " + Quoted(program.string());
  for (const auto& a : args) command += " " + Quoted(a);
  command += " </dev/null 2>" + (err.empty() ? std::string("/dev/null") : Quoted(err.string()));
  Outcome run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) run.out.append(buffer.data(), n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The last line of a --links answer: "<minutes> <tenths of km>".
std::string Totals(const std::string& links) {
  const size_t end = links.find_last_not_of('\n');
  const size_t start = links.rfind('\n', end);
  return links.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

class InstalledTree : public testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    const fs::path built = fs::path(BinDir()) / "../data/tr";
    ASSERT_TRUE(fs::exists(built / "qivdata.ra")) << "the Turkey data set is not built";
    fs::create_directories(root_ / "usr/bin");
    fs::create_directories(root_ / "usr/share/tarvik");
    for (const char* program : {"tarvik", "tarvik-route"})
      fs::copy_file(fs::path(BinDir()) / program, root_ / "usr/bin" / program);
    fs::copy_file(fs::path(BinDir()) / "helvb.fon", root_ / "usr/share/tarvik/helvb.fon");
    fs::copy(built, shipped());
    fs::create_directories(elsewhere());
  }
  fs::path shipped() const { return root_ / "usr/share/tarvik/tr"; }
  fs::path elsewhere() const { return root_ / "home/work"; }
  fs::path state() const { return root_ / "state"; }
  fs::path bin(const char* program) const { return root_ / "usr/bin" / program; }
  // The shipped data set's id, from its sidecar.
  std::string ShippedId() const {
    DataSetSidecar sidecar;
    std::string reason;
    EXPECT_EQ(ReadDataSetSidecar(shipped().string(), &sidecar, &reason), SidecarStatus::Loaded) << reason;
    return sidecar.id;
  }
  // Where the user's parameters of the shipped data set are kept.
  fs::path stateParams() const {
    return state() / "tarvik/data" / fs::weakly_canonical(shipped()).relative_path() / "params.ra";
  }
  const ScratchDir scratch_ = MakeTempDir();
  fs::path root_;
};

TEST_F(InstalledTree, PlannerRunsWithNoDataDirectoryAndKeepsTheShippedParameters) {
  const fs::path params = shipped() / "params.ra";
  const std::string before = ReadFile(params);
  struct stat was {};
  ASSERT_EQ(::stat(params.c_str(), &was), 0);

  const Outcome run = RunIn(elsewhere(), state(), bin("tarvik"),
                            {"--display=headless", "--keys={Enter}ank{Enter}ista{Enter}{F8}{Enter}{Esc}{Esc}Y"});
  EXPECT_EQ(run.status, 0) << run.out;
  // The route file goes to the current folder.
  const std::string listing = ReadFile(elsewhere() / "route.txt");
  EXPECT_NE(listing.find("Ankara"), std::string::npos) << listing;
  // The shipped file is the same file with the same bytes; the user's copy went to the state folder.
  struct stat is {};
  ASSERT_EQ(::stat(params.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_EQ(ReadFile(params), before);
  const std::string saved = ReadFile(stateParams());
  ASSERT_EQ(saved.size(), sizeof(RoutingParams));
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) {  // speed and preference of each class
    const size_t at = static_cast<size_t>(k) * sizeof(ClassParams);
    EXPECT_EQ(saved.substr(at, 2), before.substr(at, 2)) << "class " << k;
  }
  EXPECT_FALSE(fs::exists(elsewhere() / "params.ra"));
}

TEST_F(InstalledTree, SavedParametersAreReadInPlaceOfTheShippedOnesUnlessDamaged) {
  const std::vector<std::string> query = {"--links", shipped().string(), "Ankara", "Istanbul"};
  const Outcome plain = RunIn(elsewhere(), state(), bin("tarvik-route"), query);
  ASSERT_EQ(plain.status, 0);
  // Without DATADIR the tool finds the same data set by itself.
  EXPECT_EQ(RunIn(elsewhere(), state(), bin("tarvik-route"), {"--links", "Ankara", "Istanbul"}).out, plain.out);

  // Every class at half its speed: the same route takes longer.
  std::string slower = ReadFile(shipped() / "params.ra");
  ASSERT_EQ(slower.size(), sizeof(RoutingParams));
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) {
    auto& speed = reinterpret_cast<unsigned char&>(slower[static_cast<size_t>(k) * sizeof(ClassParams)]);
    speed = static_cast<unsigned char>(speed / 2 ? speed / 2 : 1);
  }
  WriteFile(stateParams(), slower);
  WriteFile(stateParams().parent_path() / "dataset-id", ShippedId() + "\n");
  const Outcome saved = RunIn(elsewhere(), state(), bin("tarvik-route"), query);
  ASSERT_EQ(saved.status, 0);
  EXPECT_NE(Totals(saved.out), Totals(plain.out)) << Totals(plain.out);

  // A cut state file is passed over for the shipped one.
  WriteFile(stateParams(), slower.substr(0, 10));
  const Outcome damaged = RunIn(elsewhere(), state(), bin("tarvik-route"), query);
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.out, plain.out);
}

TEST_F(InstalledTree, SavedParametersOfAnotherDataSetArePassedOver) {
  // The user's planner keeps its parameters for the shipped set, with the set's id.
  ASSERT_EQ(RunIn(elsewhere(), state(), bin("tarvik"), {"--display=headless", "--keys={Enter}{Esc}Y"}).status, 0);
  const fs::path idFile = stateParams().parent_path() / "dataset-id";
  const std::string oldId = ShippedId();
  EXPECT_EQ(ReadFile(idFile), oldId + "\n");
  // The set is compiled again (as a package upgrade would bring it), routing by distance.
  std::string settings = ReadFile(std::string(std::getenv("TARVIK_SRC")) + "/data/tr/src/settings.json");
  const size_t at = settings.find("\"routeType\": 0");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, 14, "\"routeType\": 1");
  WriteFile(root_ / "settings.json", settings);
  const std::string src = std::string(std::getenv("TARVIK_SRC")) + "/data/tr/src/";
  ASSERT_EQ(RunIn(elsewhere(), state(), fs::path(BinDir()) / "tarvik-mkdata",
                  {"--settings", (root_ / "settings.json").string(), "--out", shipped().string(),
                   src + "places.geojson", src + "roads.geojson", src + "boundaries.geojson"})
                .status,
            0);
  ASSERT_NE(ShippedId(), oldId) << "other parameters make another set";
  // The saved file is passed over with a word; the answer is the new set's, as with no saved file.
  const std::vector<std::string> query = {"--links", shipped().string(), "Ankara", "Istanbul"};
  const Outcome fresh = RunIn(elsewhere(), root_ / "no-state", bin("tarvik-route"), query);
  const Outcome user = RunIn(elsewhere(), state(), bin("tarvik-route"), query, {}, root_ / "err.txt");
  ASSERT_EQ(user.status, 0);
  EXPECT_EQ(user.out, fresh.out);
  EXPECT_NE(ReadFile(root_ / "err.txt")
                .find("tarvik-route: the saved routing parameters " + stateParams().string() +
                      " were kept for another data set (id " + oldId + ", this is " + ShippedId() +
                      "); the data set's own are used"),
            std::string::npos)
      << ReadFile(root_ / "err.txt");
  // The planner's next write keeps them for the new set, which then reads them again in silence.
  ASSERT_EQ(RunIn(elsewhere(), state(), bin("tarvik"), {"--display=headless", "--keys={Enter}{Esc}Y"}).status, 0);
  EXPECT_EQ(ReadFile(idFile), ShippedId() + "\n");
  EXPECT_EQ(RunIn(elsewhere(), state(), bin("tarvik-route"), query, {}, root_ / "err.txt").out, fresh.out);
  EXPECT_EQ(ReadFile(root_ / "err.txt"), "");
}

TEST_F(InstalledTree, FontAndDataFollowTheEnvironment) {
  // A font folder without the font: the message names the chosen place as a host path.
  const fs::path empty = root_ / "nofont";
  fs::create_directories(empty);
  Outcome run = RunIn(elsewhere(), state(), bin("tarvik"), {"--display=headless", "--keys={Enter}"},
                      {"TARVIK_FONT_DIR=" + empty.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "Can not find the font file (" + empty.string() + "/helvb.fon).\n");

  // A writable data set named by TARVIK_DATA keeps its parameters itself.
  const fs::path mine = root_ / "home/data";
  fs::copy(shipped(), mine);
  struct stat was {};
  ASSERT_EQ(::stat((mine / "params.ra").c_str(), &was), 0);
  run = RunIn(elsewhere(), state(), bin("tarvik"), {"--display=headless", "--keys={Enter}{Esc}Y"},
              {"TARVIK_DATA=" + mine.string()});
  EXPECT_EQ(run.status, 0);
  struct stat is {};
  ASSERT_EQ(::stat((mine / "params.ra").c_str(), &is), 0);
  EXPECT_NE(is.st_ino, was.st_ino);  // replaced by the write-back
  EXPECT_FALSE(fs::exists(state() / "tarvik"));
}

}  // namespace
