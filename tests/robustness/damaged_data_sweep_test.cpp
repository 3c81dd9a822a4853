// Damaged and mismatched data directories: every file of the fixture's data set in turn replaced by
// the same file of another data set, zero-filled, filled with 0xFF, cut, grown, flipped byte by
// byte, a FIFO or a link to /dev/zero. Each directory must end in the data error, naming the file,
// or give routes between the right places along roads the intact network has: never a confident
// wrong route, never a hang.
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "presentation/route_query.h"
#include "robust_fixture.h"
#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace {

// The second data set: a 5 x 4 grid elsewhere, with some of the fixture's names at other nodes
// and more places and road names, so that a file swapped between the two sets fits nothing.
void WriteOtherDataSet(const fs::path& to) {
  fs::create_directories(to);
  NetworkBuilder b;
  constexpr int W = 5, H = 4;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.AddNode(static_cast<uint16_t>(3000 + x * 500), static_cast<uint16_t>(2000 + y * 400));
  uint16_t k = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x + 1 < W; ++x, ++k) b.AddRoad(y * W + x, y * W + x + 1, static_cast<uint16_t>(1 + k % 6), 40 + k);
  for (int y = 0; y + 1 < H; ++y)
    for (int x = 0; x < W; ++x, ++k) b.AddRoad(y * W + x, (y + 1) * W + x, static_cast<uint16_t>(2 + k % 5), 30 + k);
  for (uint32_t i = 0; i < W * H; ++i) b.SetNodeLevel(i, static_cast<uint8_t>((i + 1) % 4));
  std::string error;
  ASSERT_EQ(b.Write(to.c_str(), &error), 0) << error;
  const char* names[] = {"Samsun", "Van",  "Bolu",  "Yayladagi", "Ankara", "Hakkari", "Kars",   "Sinop",
                         "Mus",    "Agri", "Igdir", "Bitlis",    "Siirt",  "Batman",  "Mardin", "Tosya"};
  std::vector<PlaceNameInput> places;
  for (uint32_t n = 0; n < 16; ++n) places.push_back({names[n], {b.FileNode(n)}});
  NameTableWriterOptions options;
  options.blockSize = 32;
  ASSERT_TRUE(WritePlaceNameFiles(to.c_str(), places, W * H, options, &error)) << error;
  std::vector<RoadNameInput> roads;
  for (uint32_t r = 0; r < b.RoadCount(); ++r)
    roads.push_back({"E" + std::to_string(90 + r), {b.ForwardLink(r), b.BackwardLink(r)}});
  ASSERT_TRUE(WriteRoadNameFiles(to.c_str(), roads, static_cast<uint32_t>(2 * b.RoadCount()), options, &error))
      << error;
}

struct Query {
  const char* from;
  const char* to;
};
constexpr Query QUERIES[] = {{"Ankara", "Samsun"}, {"Bolu", "Sinop"}, {"Kastamonu", "Cerkes"}, {"Tosya", "Ilgaz"}};

class DamagedDataSweep : public RobustTest {
 protected:
  void SetUp() override {
    RobustTest::SetUp();
    workspace.network().paramsWriteBack = false;
    other = dir / "other";
    WriteOtherDataSet(other);
    // What the intact set answers: each place's node and the roads (owner, target) it has.
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
    for (const Query& q : QUERIES)
      for (const char* name : {q.from, q.to}) intactNode[name] = workspace.names().FindPlaceNode(name);
    const RoadNetwork& net = workspace.network();
    for (uint32_t n = 0; n < net.NodeCount(); ++n) {
      const LinkSpan span = net.LinkRange(static_cast<NodeIndex>(n));
      for (LinkIndex l = span.first; l < span.end; ++l) roads.insert({n, net.LinkTarget(l)});
    }
    LoadNetwork(workspace.network(), 0);
    workspace.Drop();
  }

  enum class Outcome { DATA_ERROR, ROUTES, WRONG };

  // Loads the data directory and asks every query. A wrong answer is a place found at another node
  // than in the intact set, or a route that does not drive from the start to the destination over
  // roads of the intact network. A place not found, or a destination not reached, is no answer,
  // not a wrong one.
  Outcome Try(const fs::path& data, std::string* why) {
    workspace.Fresh(data.c_str());
    workspace.network().paramsWriteBack = false;
    const RoadNetwork& net = workspace.network();
    Outcome outcome = Outcome::DATA_ERROR;
    if (LoadNetwork(workspace.network(), NET_ALL_PARTS)) {
      outcome = Outcome::ROUTES;
      for (const Query& q : QUERIES) {
        const NodeIndex s = workspace.names().FindPlaceNode(q.from), d = workspace.names().FindPlaceNode(q.to);
        if (s == NONODE || d == NONODE) continue;
        if (s != intactNode[q.from] || d != intactNode[q.to]) {
          *why = std::string(q.from) + " or " + q.to + " found at another node";
          outcome = Outcome::WRONG;
          break;
        }
        LinkIndex* route = ComputeReportedRoute(*workspace, s, d);
        if (!route) continue;
        NodeIndex at = s;
        bool drives = true;
        for (const LinkIndex* l = route; *l != NOROAD && drives; ++l) {
          const LinkSpan span = net.LinkRange(at);
          drives = *l >= span.first && *l < span.end && roads.count({at, net.LinkTarget(*l)}) == 1;
          at = net.LinkTarget(*l);
        }
        FreeRoute(route);
        if (!drives || at != d) {
          *why = std::string("the route ") + q.from + " - " + q.to + " leaves the roads";
          outcome = Outcome::WRONG;
          break;
        }
      }
    }
    LoadNetwork(workspace.network(), 0);
    workspace.Drop();
    return outcome;
  }

  fs::path other;
  std::map<std::string, NodeIndex> intactNode;
  std::set<std::pair<uint32_t, uint32_t>> roads;
};

// The facts that tie the files together are checked when the data is loaded, and the data error
// names the file that does not fit: a table of damaged files with the file and the reason.
TEST_F(DamagedDataSweep, CrossFileChecksNameTheFileThatDoesNotFit) {
  const fs::path work = dir / "work";
  auto reset = [&] {
    fs::remove_all(work);
    fs::create_directories(work);
    for (const std::string& name : DataFiles()) fs::copy_file(dir / name, work / name);
  };
  auto bytes = [&](const char* name) { return ReadBytes(dir / name); };
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const uint16_t n = GRID_W * GRID_H;
  struct Case {
    const char* what;
    const char* file;  // the file changed, and named by the error
    std::function<void()> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"index of another network", "ndind.ra",
       [&] { fs::copy_file(other / "ndind.ra", work / "ndind.ra", fs::copy_options::overwrite_existing); },
       "bytes long"},
      {"names of another set", "ndind.ra",
       [&] { fs::copy_file(other / "ndname.ra", work / "ndname.ra", fs::copy_options::overwrite_existing); },
       "does not belong"},
      {"index cut", "ndind.ra",
       [&] {
         auto b = bytes("ndind.ra");
         b.resize(b.size() - 2);
         WriteBytes(work / "ndind.ra", b);
       },
       "bytes long"},
      {"name leads outside the network", "ndind.ra",
       [&] {
         auto b = bytes("ndind.ra");
         put16(b, 4u * n, n);
         WriteBytes(work / "ndind.ra", b);
       },
       "leads to node 12; the network has 12"},
      {"name leads to a node of another name", "ndind.ra",
       [&] {
         auto b = bytes("ndind.ra");
         put16(b, 4u * n, static_cast<uint16_t>(b[4u * n + 2] | b[4u * n + 3] << 8));
         WriteBytes(work / "ndind.ra", b);
       },
       "which has another name"},
      {"node with a name the table lacks", "ndind.ra",
       [&] {
         auto b = bytes("ndind.ra");
         b[0] = 99;
         b[1] = b[2] = b[3] = 0;
         WriteBytes(work / "ndind.ra", b);
       },
       "has name 99"},
      {"road index of another network", "rdind.ra",
       [&] { fs::copy_file(other / "rdind.ra", work / "rdind.ra", fs::copy_options::overwrite_existing); },
       "4 x 34 links"},
      {"road with a name the table lacks", "rdind.ra",
       [&] {
         auto b = bytes("rdind.ra");
         b[0] = 200;
         b[1] = b[2] = b[3] = 0;
         WriteBytes(work / "rdind.ra", b);
       },
       "link 0 has name 200"},
      {"network grown by a byte", "qivdata.ra",
       [&] {
         auto b = bytes("qivdata.ra");
         b.push_back(0);
         WriteBytes(work / "qivdata.ra", b);
       },
       "bytes long; its counts"},
      {"network zero-filled", "qivdata.ra",
       [&] { WriteBytes(work / "qivdata.ra", std::vector<uint8_t>(bytes("qivdata.ra").size(), 0)); }, "bytes long"},
      {"network 0xFF-filled", "qivdata.ra",
       [&] { WriteBytes(work / "qivdata.ra", std::vector<uint8_t>(bytes("qivdata.ra").size(), 0xFF)); }, "bytes long"},
      {"nodes out of order", "qivdata.ra",
       [&] {
         auto b = bytes("qivdata.ra");
         put16(b, 6, 0x7000);
         WriteBytes(work / "qivdata.ra", b);
       },
       "ascending y"},
      {"bounds of another network", "minmax.ra",
       [&] { fs::copy_file(other / "minmax.ra", work / "minmax.ra", fs::copy_options::overwrite_existing); },
       "does not hold the network"},
      {"bounds zero-filled", "minmax.ra", [&] { WriteBytes(work / "minmax.ra", std::vector<uint8_t>(8, 0)); },
       "lies outside"},
      {"length unit 0xFF-filled", "unicorn.ra",
       [&] {
         WriteBytes(work / "unicorn.ra", {0xFF, 0xFF});
       },
       "length unit 65535"},
      {"parameters cut", "params.ra",
       [&] {
         auto b = bytes("params.ra");
         b.resize(69);
         WriteBytes(work / "params.ra", b);
       },
       "shorter than 70 bytes"},
      {"FIFO for the parameters", "params.ra",
       [&] {
         fs::remove(work / "params.ra");
         ::mkfifo((work / "params.ra").c_str(), 0644);
       },
       "not a regular file"},
      {"FIFO for the place names", "ndname.ra",
       [&] {
         fs::remove(work / "ndname.ra");
         ::mkfifo((work / "ndname.ra").c_str(), 0644);
       },
       "not a regular file"},
      {"road names zero-filled", "rdname.ra",
       [&] { WriteBytes(work / "rdname.ra", std::vector<uint8_t>(bytes("rdname.ra").size(), 0)); }, "not a name table"},
      {"missing road index", "rdind.ra", [&] { fs::remove(work / "rdind.ra"); }, "No such file"},
  };
  ::alarm(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.damage();
    workspace.Fresh(work.c_str());
    workspace.network().paramsWriteBack = false;
    EXPECT_FALSE(LoadNetwork(workspace.network(), NET_ALL_PARTS));
    const DataFault& fault = workspace.network().loadFault;
    EXPECT_EQ(fs::path(DosToHostPath(fault.file.c_str())).filename(), c.file) << fault.file << ": " << fault.reason;
    EXPECT_NE(fault.reason.find(c.reason), std::string::npos) << fault.reason;
    LoadNetwork(workspace.network(), 0);
    workspace.Drop();
  }
  ::alarm(0);
}

// The sweep: every damage to every file, alone. None gives a wrong answer; the counts go to the log.
TEST_F(DamagedDataSweep, EveryDamagedDirectoryEndsInTheDataErrorOrCorrectRoutes) {
  const fs::path work = dir / "sweep";
  fs::create_directories(work);
  for (const std::string& name : DataFiles()) fs::copy_file(dir / name, work / name);
  long tried = 0, dataErrors = 0, routes = 0;
  std::vector<std::string> wrong;
  auto attempt = [&](const std::string& what) {
    std::string why;
    ++tried;
    switch (Try(work, &why)) {
      case Outcome::DATA_ERROR:
        ++dataErrors;
        break;
      case Outcome::ROUTES:
        ++routes;
        break;
      case Outcome::WRONG:
        wrong.push_back(what + ": " + why);
        break;
    }
  };
  ::alarm(600);
  for (const std::string& name : DataFiles()) {
    const std::vector<uint8_t> whole = ReadBytes(dir / name);
    const fs::path target = work / name;
    auto restore = [&] {
      fs::remove(target);
      WriteBytes(target, whole);
    };
    // Another data set's file in its place.
    fs::copy_file(other / name, target, fs::copy_options::overwrite_existing);
    attempt(name + " of another data set");
    // Filled with zeros, filled with 0xFF, cut in half, grown by one byte.
    WriteBytes(target, std::vector<uint8_t>(whole.size(), 0));
    attempt(name + " zero-filled");
    WriteBytes(target, std::vector<uint8_t>(whole.size(), 0xFF));
    attempt(name + " 0xFF-filled");
    WriteBytes(target, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    attempt(name + " cut in half");
    std::vector<uint8_t> grown = whole;
    grown.push_back(0x5A);
    WriteBytes(target, grown);
    attempt(name + " grown by a byte");
    // Not a regular file: a FIFO nobody writes, a link to an endless device.
    fs::remove(target);
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    attempt(name + " a FIFO");
    fs::remove(target);
    fs::create_symlink("/dev/zero", target);
    attempt(name + " a link to /dev/zero");
    // Every byte flipped, one at a time, in three ways.
    for (size_t i = 0; i < whole.size(); ++i) {
      for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> damaged = whole;
        damaged[i] ^= mask;
        fs::remove(target);
        WriteBytes(target, damaged);
        attempt(name + " byte " + std::to_string(i) + " ^ " + std::to_string(mask));
      }
    }
    restore();
  }
  // The pairs that belong together, swapped together: a name table with its index, the network
  // with its bounds.
  for (const std::vector<std::string>& pair :
       std::vector<std::vector<std::string>>{{"ndname.ra", "ndind.ra"},
                                             {"rdname.ra", "rdind.ra"},
                                             {"qivdata.ra", "minmax.ra"},
                                             {"qivdata.ra", "minmax.ra", "nlevels.ra"}}) {
    for (const std::string& name : pair) fs::copy_file(other / name, work / name, fs::copy_options::overwrite_existing);
    attempt(pair[0] + " and its partners of another data set");
    for (const std::string& name : pair) fs::copy_file(dir / name, work / name, fs::copy_options::overwrite_existing);
  }
  ::alarm(0);
  std::string intactWhy;
  ASSERT_EQ(Try(work, &intactWhy), Outcome::ROUTES) << "the restored directory routes again";
  std::cout << "damaged directories tried: " << tried << "; data error: " << dataErrors
            << "; loaded with correct routes or no answer: " << routes << "; wrong: " << wrong.size() << "\n";
  RecordProperty("damaged_directories", static_cast<int>(tried));
  std::string list;
  for (const std::string& w : wrong) list += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers:" << list;
}

// The programs: a damaged file ends them with status 3, and standard error names the file and says
// what is wrong with it (the message used to name only the directory, or nothing at all).
TEST_F(DamagedDataSweep, TheProgramsNameTheFaultyFileOnStandardError) {
  const char* bin = std::getenv("TARVIK_BIN");
  const std::string programs = bin ? bin : ".";
  const fs::path work = dir / "work";
  fs::create_directories(work);
  for (const std::string& name : DataFiles()) fs::copy_file(dir / name, work / name);
  WriteBytes(work / "ndind.ra", std::vector<uint8_t>(ReadBytes(dir / "ndind.ra").size(), 0));
  fs::remove(work / "params.ra");
  ASSERT_EQ(::mkfifo((work / "params.ra").c_str(), 0644), 0);
  struct Case {
    std::string command;
    const char* says;
  } cases[] = {
      {programs + "/tarvik --display=headless '--keys={Enter}{Enter}' " + work.string(),
       "params.ra: is not a regular file"},
      {programs + "/tarvik-route " + work.string() + " Ankara Samsun", "params.ra: is not a regular file"},
  };
  auto run = [](const std::string& command, int* status) {
    std::string out;
    std::fflush(nullptr);
    FILE* p = ::popen(("timeout 20 " + command + " 2>&1 >/dev/null").c_str(), "r");
    char buffer[512];
    size_t n;
    while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int raw = p ? ::pclose(p) : -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    int status = 0;
    std::string err = run(c.command, &status);
    EXPECT_EQ(status, 3) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // With the parameters whole, the zero-filled place index is the fault named (through a short
  // path, so that MSG_NO_NETWORK has room for all of it).
  fs::remove(work / "params.ra");
  fs::copy_file(dir / "params.ra", work / "params.ra");
  const ScratchDir shortDir("tv");
  const fs::path shortPath = shortDir.path() / "d";
  fs::create_directory_symlink(work, shortPath);
  int status = 0;
  const std::string err =
      run(programs + "/tarvik --display=headless '--keys={Enter}{Enter}' " + shortPath.string(), &status);
  EXPECT_EQ(status, 3);
  EXPECT_NE(err.find("ndind.ra: name 1 leads to node 0, which has another name"), std::string::npos) << err;
  EXPECT_NE(err.find("Can not read the road network from '" + shortPath.string() + "/ndind.ra'."), std::string::npos)
      << "MSG_NO_NETWORK names the file: " << err;
}

}  // namespace
