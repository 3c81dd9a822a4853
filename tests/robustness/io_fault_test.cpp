// I/O fault injection: damaged data files (cut at every length, single bytes of the head flipped)
// and failing file operations (the n-th open or read failing, short reads) must give the loader's
// failure and free everything, never a crash; the rewrite of "params.ra" must leave the old or the
// new 70 bytes whatever step of it fails, and also when the process is killed while it writes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <set>

#include "names/name_table.h"
#include "robust_fixture.h"

using namespace tarvik;

namespace {

using IoFaultTest = RobustTest;

// Loads all five parts and the levels into a workspace made anew for dir; on success reads every
// name once through the index, so that a damaged name file that opens is also decoded. Returns the
// LoadNetwork result. Leaves nothing loaded and checks that every table was given back.
int LoadAndRelease(TestWorkspace& workspace, const fs::path& dir, long baseline) {
  workspace.Fresh(dir.c_str());
  int r = PartsOrFailure(LoadNetwork(workspace.network(), NET_ALL_PARTS));
  LoadNodeLevels(workspace.network());
  if (r != -1) {
    for (uint32_t n = 0; n < workspace.network().NodeCount(); ++n)
      workspace.names().PlaceNameOfNode(static_cast<NodeIndex>(n));
    for (uint32_t l = 0; l < workspace.network().LinkCount(); ++l) workspace.names().RoadNameOf(l);
    for (int32_t i = 0; i < workspace.names().PlaceNameCount(); ++i) workspace.names().PlaceNameAt(i);
  }
  workspace.network().paramsWriteBack = false;
  LoadNetwork(workspace.network(), 0);
  workspace.network().paramsWriteBack = true;
  workspace.Drop();
  EXPECT_EQ(TableLiveCount(), baseline);
  return r;
}

// Offset of the last block of a name table file (blocks from there on may be cut short).
long LastBlockStart(const std::vector<uint8_t>& t) {
  auto w = [&](size_t i) { return static_cast<long>(t[i] | t[i + 1] << 8); };
  return (w(2) + w(4) - 1) * w(6);
}

TEST_F(IoFaultTest, EveryFileCutAtEveryLengthGivesTheLoadersFailure) {
  ASSERT_EQ(LoadAndRelease(workspace, dir, baseline), 0);
  for (const std::string& name : DataFiles()) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = ReadBytes(dir / name);
    ASSERT_FALSE(whole.empty());
    for (size_t length = 0; length < whole.size(); ++length) {
      WriteBytes(dir / name, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
      const int r = LoadAndRelease(workspace, dir, baseline);
      bool mustFail = true;
      if (name == "nlevels.ra" || name == "ndind.ra" || name == "rdind.ra") {
        mustFail = false;  // optional, or read only by the lookups (which then find no name)
      } else if (name == "ndname.ra" || name == "rdname.ra") {
        mustFail = static_cast<long>(length) <= LastBlockStart(whole);  // the last block may be cut short
      }
      if (mustFail) {
        ASSERT_EQ(r, -1) << "cut at " << length;
      }
    }
    fs::remove(dir / name);
    if (name != "nlevels.ra") {
      EXPECT_EQ(LoadAndRelease(workspace, dir, baseline), -1) << "file missing";
    }
    WriteBytes(dir / name, whole);
  }
  EXPECT_EQ(LoadAndRelease(workspace, dir, baseline), 0);
}

TEST_F(IoFaultTest, FlippedHeadBytesNeverCrash) {
  for (const std::string& name : DataFiles()) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = ReadBytes(dir / name);
    for (size_t i = 0; i < whole.size() && i < 16; ++i) {
      for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> damaged = whole;
        damaged[i] ^= mask;
        WriteBytes(dir / name, damaged);
        const int r = LoadAndRelease(workspace, dir, baseline);
        // The counts of the network file and the magic of a name table always make the load fail
        // (the other bytes may still describe a loadable file).
        const bool counts = name == "qivdata.ra" && i < 6;
        const bool magic = (name == "ndname.ra" || name == "rdname.ra") && i < 2 && mask != 0xFF;
        if (counts || magic) {
          EXPECT_EQ(r, -1) << "byte " << i << " ^ " << int(mask);
        }
      }
    }
    WriteBytes(dir / name, whole);
  }
}

struct FaultKind {
  const char* name;
  long DosFaults::*at;
  bool sticky;
};
const FaultKind FAULTS[] = {
    {"n-th read fails", &DosFaults::failReadAt, false},
    {"reads fail from the n-th on", &DosFaults::failReadAt, true},
    {"n-th read is short", &DosFaults::shortReadAt, false},
    {"n-th open fails", &DosFaults::failOpenAt, false},
    {"n-th seek fails", &DosFaults::failSeekAt, false},
    {"seeks fail from the n-th on", &DosFaults::failSeekAt, true},
};

TEST_F(IoFaultTest, FailingFileOperationsAtEveryStepGiveTheLoadersFailure) {
  for (const FaultKind& kind : FAULTS) {
    SCOPED_TRACE(kind.name);
    long n = 1;
    int r = -1;
    for (; n < 2000; ++n) {
      DosFaultsReset();
      DosFaultControl().*kind.at = n;
      DosFaultControl().sticky = kind.sticky;
      r = PartsOrFailure(LoadNetwork(workspace.network(), NET_ALL_PARTS));
      const long calls = DosFaultControl().reads + DosFaultControl().opens + DosFaultControl().seeks;
      DosFaultsReset();
      if (r != -1) break;
      workspace.network().paramsWriteBack = false;
      LoadNetwork(workspace.network(), 0);
      workspace.network().paramsWriteBack = true;
      ASSERT_EQ(TableLiveCount(), baseline) << "n = " << n;
      ASSERT_GT(calls, 0);
    }
    EXPECT_GE(n, 5) << "the load made too few calls for the sweep to mean anything";
    ASSERT_EQ(r, 0);
    EXPECT_NE(workspace.names().FindPlaceNode("Samsun"), NONODE);
    workspace.network().paramsWriteBack = false;
    LoadNetwork(workspace.network(), 0);
    workspace.network().paramsWriteBack = true;
  }
}

// A read error or a short read while a name block is read: that lookup finds nothing, the next
// one (without the fault) finds the name again.
TEST_F(IoFaultTest, ReadFaultInANameLookupFindsNothingAndTheTableStaysUsable) {
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
  for (long DosFaults::*at : {&DosFaults::failReadAt, &DosFaults::shortReadAt}) {
    for (long n = 1; n <= 3; ++n) {
      SCOPED_TRACE(std::string(at == &DosFaults::failReadAt ? "failing" : "short") + " read " + std::to_string(n));
      LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES);  // the name index closed
      ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), NET_LINKS | NET_ROUTING | NET_NODES);
      DosFaultsReset();
      DosFaultControl().*at = n;
      const char* name = workspace.names().PlaceNameOfNode(Node(3, 2));
      DosFaultsReset();
      if (name) {
        EXPECT_STREQ(name, "Samsun");
      }
      const char* again = workspace.names().PlaceNameOfNode(Node(3, 2));
      ASSERT_NE(again, nullptr);
      EXPECT_STREQ(again, "Samsun");
      EXPECT_EQ(workspace.names().FindPlaceNode("Samsun"), Node(3, 2));
    }
  }
  workspace.network().paramsWriteBack = false;
}

// The program itself: a damaged data file ends the start-up with the network message
// (MSG_NO_NETWORK, Severity::NetworkMissing), which is the exit status 3; the intact directory
// starts and quits with 0.
int RunTarvik(const fs::path& dataDir, const std::string& keys) {
  const char* bin = std::getenv("TARVIK_BIN");
  const std::string program = std::string(bin ? bin : ".") + "/tarvik";
  const std::string keyOption = "--keys=" + keys;
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execl(program.c_str(), program.c_str(), "--display=headless", keyOption.c_str(), dataDir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(IoFaultTest, DamagedDataEndsTheStartUpWithTheNetworkMessage) {
  const fs::path work = dir / "copy";
  fs::create_directories(work);
  for (const std::string& name : DataFiles()) fs::copy_file(dir / name, work / name);
  ASSERT_EQ(RunTarvik(work, "{Enter}{Esc}y"), 0) << "the intact data must start";
  struct Damage {
    const char* file;
    long cutAt;    // -1: not cut
    int flipByte;  // -1: none
  } damages[] = {{"qivdata.ra", 0, -1}, {"qivdata.ra", 7, -1}, {"qivdata.ra", -1, 1}, {"qivdata.ra", -1, 3},
                 {"minmax.ra", 5, -1},  {"unicorn.ra", 1, -1}, {"params.ra", 69, -1}, {"ndname.ra", 10, -1},
                 {"ndname.ra", -1, 0},  {"rdname.ra", -1, 1},  {"rdname.ra", 14, -1}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(std::string(d.file) + " cut " + std::to_string(d.cutAt) + " flip " + std::to_string(d.flipByte));
    std::vector<uint8_t> bytes = ReadBytes(dir / d.file);
    if (d.cutAt >= 0) bytes.resize(static_cast<size_t>(d.cutAt));
    if (d.flipByte >= 0) bytes[static_cast<size_t>(d.flipByte)] ^= 0x5A;
    WriteBytes(work / d.file, bytes);
    EXPECT_EQ(RunTarvik(work, "{Enter}{Enter}"), 3);
    fs::copy_file(dir / d.file, work / d.file, fs::copy_options::overwrite_existing);
  }
}

// ---- "params.ra" written back --------------------------------------------------------------------

class ParamsRewriteTest : public RobustTest {
 protected:
  // Loads the routing part and changes the multiplier words, so that the file written differs.
  void LoadChanged(uint16_t mark) {
    ASSERT_TRUE(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING));
    for (int c = 0; c < 16; ++c) workspace.network().classes[c].multiplier = static_cast<uint16_t>(mark + c);
  }
  std::vector<uint8_t> Expected(uint16_t mark) {
    std::vector<uint8_t> b = original;
    for (int c = 0; c < 16; ++c) {
      uint16_t m = static_cast<uint16_t>(mark + c);
      b[4 * c + 2] = static_cast<uint8_t>(m & 0xFF);
      b[4 * c + 3] = static_cast<uint8_t>(m >> 8);
    }
    return b;
  }
  size_t FilesInDir() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  void SetUp() override {
    RobustTest::SetUp();
    original = ReadBytes(dir / "params.ra");
    ASSERT_EQ(original.size(), 70u);
    files = FilesInDir();
  }
  std::vector<uint8_t> original;
  size_t files = 0;
};

TEST_F(ParamsRewriteTest, AFailureAtAnyStepLeavesTheOldFile) {
  const FaultKind faults[] = {
      {"open of the new file fails", &DosFaults::failOpenAt, false},
      {"write fails", &DosFaults::failWriteAt, false},
      {"flush fails", &DosFaults::failFlushAt, false},
      {"rename fails", &DosFaults::failRenameAt, false},
  };
  for (const FaultKind& kind : faults) {
    SCOPED_TRACE(kind.name);
    LoadChanged(0x1234);
    DosFaultsReset();
    DosFaultControl().*kind.at = 1;
    EXPECT_EQ(LoadNetwork(workspace.network(), 0), NET_LINKS | NET_ROUTING);  // not reported
    DosFaultsReset();
    EXPECT_EQ(ReadBytes(dir / "params.ra"), original);
    EXPECT_EQ(FilesInDir(), files) << "a temporary file was left behind";
  }
  LoadChanged(0x4321);
  LoadNetwork(workspace.network(), 0);
  EXPECT_EQ(ReadBytes(dir / "params.ra"), Expected(0x4321));
  EXPECT_EQ(FilesInDir(), files);
}

// A child process writes the file back again and again with two different contents; it is killed
// at a random moment. The file must then hold one whole content, never a mixture or a part.
TEST_F(ParamsRewriteTest, KilledWhileWritingLeavesOneWholeFile) {
  const std::set<std::vector<uint8_t>> allowed = {original, Expected(0x1000), Expected(0x2000)};
  unsigned seed = 12345;
  for (int round = 0; round < 25; ++round) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (uint16_t i = 0;; ++i) {
        LoadChanged(i % 2 ? 0x1000 : 0x2000);
        LoadNetwork(workspace.network(), 0);
      }
    }
    seed = seed * 1103515245u + 12345u;
    ::usleep(2000 + (seed >> 8) % 20000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::vector<uint8_t> now = ReadBytes(dir / "params.ra");
    ASSERT_EQ(now.size(), 70u) << "round " << round;
    ASSERT_TRUE(allowed.count(now)) << "round " << round << ": neither the old nor a new file";
    // A kill between creating and renaming the temporary file leaves it; it is never read.
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("params.ra.tmp", 0) == 0) fs::remove(e.path());
  }
}

// The write-back stays within what the user set up: a protected file is kept (and the failure is
// left for the program to tell), a link leads to the file it names, and the temporary file of a
// write-back killed half-way goes at the next write-back; a load that writes nothing leaves it.
TEST_F(ParamsRewriteTest, WriteBackKeepsProtectedFilesFollowsLinksAndClearsStaleTemps) {
  fs::permissions(dir / "params.ra", fs::perms(0444));
  LoadChanged(0x1234);
  LoadNetwork(workspace.network(), 0);
  EXPECT_EQ(ReadBytes(dir / "params.ra"), original);
  EXPECT_EQ(fs::path(DosToHostPath(workspace.network().saveFault.file.c_str())).filename(), "params.ra");
  EXPECT_NE(workspace.network().saveFault.reason.find("not writable"), std::string::npos)
      << workspace.network().saveFault.reason;
  fs::permissions(dir / "params.ra", fs::perms(0644));

  fs::rename(dir / "params.ra", dir / "mine.ra");
  fs::create_symlink("mine.ra", dir / "params.ra");
  LoadChanged(0x2000);
  LoadNetwork(workspace.network(), 0);
  EXPECT_TRUE(workspace.network().saveFault.file.empty()) << workspace.network().saveFault.reason;
  EXPECT_TRUE(fs::is_symlink(dir / "params.ra"));
  EXPECT_EQ(ReadBytes(dir / "mine.ra"), Expected(0x2000));

  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const fs::path stale = dir / ("mine.ra.tmp" + std::to_string(gone));
  WriteBytes(stale, original);
  workspace.network().paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING));
  LoadNetwork(workspace.network(), 0);
  EXPECT_TRUE(fs::exists(stale)) << "a reader of the data leaves it";
  workspace.network().paramsWriteBack = true;
  ASSERT_TRUE(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING));
  EXPECT_TRUE(fs::exists(stale)) << "the load writes nothing";
  LoadNetwork(workspace.network(), 0);
  EXPECT_FALSE(fs::exists(stale)) << "the write-back removes it";
  EXPECT_EQ(ReadBytes(dir / "mine.ra"), Expected(0x2000));
}

}  // namespace
