#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DosFaultsReset();
    dir = fs::temp_directory_path() / ("tarvik_dosfile_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Data");
    std::ofstream(dir / "Data" / "QIVDATA.RA") << "abc";
  }
  void TearDown() override {
    DosFaultsReset();
    fs::remove_all(dir);
  }
  std::string Dos(const std::string& rel) { return HostToDosPath((dir.string() + "/" + rel).c_str()); }
  fs::path dir;
};

TEST_F(DosFileTest, BackslashIsTheSeparatorAndCaseIsIgnoredWhenTheExactNameIsMissing) {
  for (const char* name : {"Data\\QIVDATA.RA", "data\\qivdata.ra", "DATA\\QivData.Ra"}) {
    FILE* f = DosOpen(Dos(name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    char buf[4] = {};
    EXPECT_EQ(DosRead(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    DosClose(f);
  }
  EXPECT_EQ(DosOpen(Dos("data\\missing.ra").c_str(), "rb"), nullptr);
}

TEST_F(DosFileTest, ANewFileIsCreatedInTheCaselessDirectoryUnderItsOwnName) {
  FILE* f = DosOpen(Dos("data\\route.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  DosClose(f);
  EXPECT_TRUE(fs::exists(dir / "Data" / "route.txt"));
}

TEST_F(DosFileTest, InjectedReadFaultsFailOnceOrFromThenOn) {
  FILE* f = DosOpen(Dos("Data\\QIVDATA.RA").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4];
  DosFaultControl().failReadAt = 2;
  EXPECT_EQ(DosRead(buf, 1, 1, f), 1u);
  EXPECT_EQ(DosRead(buf, 1, 1, f), 0u);
  EXPECT_EQ(DosRead(buf, 1, 1, f), 1u);
  DosFaultsReset();
  DosFaultControl().shortReadAt = 1;
  DosSeek(f, 0, SEEK_SET);
  EXPECT_EQ(DosRead(buf, 1, 3, f), 1u);
  DosClose(f);
}

TEST_F(DosFileTest, ReplaceFileLeavesTheOldContentWhenAnyStepFails) {
  std::string target = Dos("Data\\params.ra");
  ASSERT_EQ(DosReplaceFile(target.c_str(), "old", 3), 0);
  auto content = [&] {
    std::ifstream in(dir / "Data" / "params.ra");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(content(), "old");
  for (int step = 0; step < 3; ++step) {
    DosFaultsReset();
    if (step == 0) DosFaultControl().failWriteAt = 1;
    if (step == 1) DosFaultControl().failFlushAt = 1;
    if (step == 2) DosFaultControl().failRenameAt = 1;
    EXPECT_EQ(DosReplaceFile(target.c_str(), "new!", 4), -1) << step;
    EXPECT_EQ(content(), "old") << step;
  }
  DosFaultsReset();
  EXPECT_EQ(DosReplaceFile(target.c_str(), "new!", 4), 0);
  EXPECT_EQ(content(), "new!");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir / "Data")) ++files;
  EXPECT_EQ(files, 2);  // QIVDATA.RA and params.ra: no temporary file left behind
}

}  // namespace

namespace {

// Positioned reads of a read-only file come from the page cache: the same bytes as the file at any
// offset and length, across page boundaries and at the end, and nothing stale once the file is
// closed and opened again after a change.
TEST(DosReadAtCacheTest, CachedReadsMatchTheFileAcrossPagesAndReopens) {
  const ScratchDir scratch("tarvik-readat");
  const std::string path = scratch / "file";
  std::string bytes(3 * 4096 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  FILE* f = DosOpen(HostToDosPath(path.c_str()).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  struct Case {
    long offset;
    size_t length;
    size_t expected;
  };
  const Case cases[] = {{0, 96, 96},
                        {4000, 200, 200},
                        {4096, 4096, 4096},
                        {8190, 9000, 4096 + 123 + 2},
                        {static_cast<long>(bytes.size()) - 1, 8, 1},
                        {static_cast<long>(bytes.size()), 8, 0},
                        {100000, 8, 0},
                        {5, 0, 0}};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is served from cached pages
    for (const Case& c : cases) {
      std::string got(c.length, '\x55');
      ASSERT_EQ(DosReadAt(f, c.offset, got.data(), c.length), c.expected) << c.offset;
      EXPECT_EQ(got.substr(0, c.expected), bytes.substr(std::min<size_t>(c.offset, bytes.size()), c.expected))
          << c.offset;
    }
  }
  DosClose(f);
  bytes[10] = 'X';
  std::ofstream(path, std::ios::binary) << bytes;
  f = DosOpen(HostToDosPath(path.c_str()).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char c = 0;
  EXPECT_EQ(DosReadAt(f, 10, &c, 1), 1u);
  EXPECT_EQ(c, 'X');
  DosClose(f);
}

// ---- Odd files in the place of data files and of replaced files -------------------------------

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a device node like the system's (full: 1,7 takes no byte; null: 1,3 takes all); false where
// the test may not make one (not root).
bool MakeDevice(const fs::path& p, unsigned minor) {
  return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// A file opened for reading must be a regular file: a FIFO without a writer, a link to an endless
// device and a directory are refused at once (the alarm turns a hang into a failure).
TEST_F(DosFileTest, ReadingTakesOnlyRegularFilesAndNeverBlocks) {
  const fs::path d = dir / "Data";
  ASSERT_EQ(::mkfifo((d / "fifo.ra").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", d / "zero.ra");
  fs::create_symlink("QIVDATA.RA", d / "link.ra");
  fs::create_directories(d / "dir.ra");
  ::alarm(10);
  for (const char* name : {"fifo.ra", "zero.ra", "dir.ra"}) {
    errno = 0;
    EXPECT_EQ(DosOpen(Dos(std::string("Data\\") + name).c_str(), "rb"), nullptr) << name;
    EXPECT_NE(errno, 0) << name;
  }
  ::alarm(0);
  FILE* f = DosOpen(Dos("Data\\link.ra").c_str(), "rb");
  ASSERT_NE(f, nullptr) << "a link to a regular file is a regular file";
  char buf[4] = {};
  EXPECT_EQ(DosRead(buf, 1, 3, f), 3u);
  EXPECT_STREQ(buf, "abc");
  DosClose(f);
  // A stream for reading (a key script) may still be a pipe.
  f = DosOpenStream("/dev/null");
  ASSERT_NE(f, nullptr);
  DosClose(f);
}

// Replacing by rename keeps files whole, and stays within what was asked: every kind of target.
TEST_F(DosFileTest, ReplacingFollowsLinksRefusesProtectedFilesAndWritesDevicesDirectly) {
  const fs::path d = dir / "Data";
  const fs::path plain = d / "plain.txt", kept = d / "kept.txt", linked = d / "linked.txt";
  std::ofstream(plain) << "old";
  fs::permissions(plain, fs::perms(0640));
  std::ofstream(kept) << "old";
  fs::permissions(kept, fs::perms(0444));
  std::ofstream(linked) << "old";
  fs::create_symlink("linked.txt", d / "link.txt");
  fs::create_symlink("made.txt", d / "dangling.txt");
  ASSERT_EQ(::mkfifo((d / "fifo.txt").c_str(), 0644), 0);
  fs::create_directories(d / "dir.txt");
  const bool devices = MakeDevice(d / "full", 7) && MakeDevice(d / "null", 3);
  if (!devices) std::cerr << "not root: the device cases are left out\n";

  struct Case {
    const char* name;
    int result;
    int error;              // errno on failure
    const char* checkFile;  // the file whose content then says what happened ("" none)
    const char* content;
  } cases[] = {
      {"plain.txt", 0, 0, "plain.txt", "new!"},
      {"kept.txt", -1, EACCES, "kept.txt", "old"},
      {"link.txt", 0, 0, "linked.txt", "new!"},
      {"dangling.txt", 0, 0, "made.txt", "new!"},
      {"fifo.txt", -1, ENXIO, "", ""},  // no reader: refused at once
      {"dir.txt", -1, EISDIR, "", ""},
      {"full", -1, ENOSPC, "", ""},
      {"null", 0, 0, "", ""},
  };
  ::alarm(10);
  for (const Case& c : cases) {
    if (!devices && (std::string(c.name) == "full" || std::string(c.name) == "null")) continue;
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(DosReplaceFile(Dos(std::string("Data\\") + c.name).c_str(), "new!", 4), c.result);
    if (c.result != 0) {
      EXPECT_EQ(errno, c.error);
    }
    if (*c.checkFile) {
      EXPECT_EQ(Content(d / c.checkFile), c.content);
    }
  }
  ::alarm(0);
  EXPECT_EQ(fs::status(plain).permissions(), fs::perms(0640)) << "the replaced file keeps its mode";
  EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(d / "dangling.txt"));
  EXPECT_TRUE(fs::is_fifo(d / "fifo.txt"));
  if (devices) {
    EXPECT_TRUE(fs::is_character_file(d / "full"));
    EXPECT_TRUE(fs::is_character_file(d / "null"));
  }
  for (const auto& e : fs::directory_iterator(d))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A process killed between making its temporary file and the rename leaves "NAME.tmpPID"; the next
// replace (or DosRemoveStaleTemps at start) removes those of processes that are gone, and only those.
TEST_F(DosFileTest, StaleTemporaryFilesOfDeadProcessesAreRemoved) {
  const fs::path d = dir / "Data";
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  pid_t alive = ::fork();
  if (alive == 0) {
    ::pause();
    ::_exit(0);
  }
  const fs::path stale = d / ("params.ra.tmp" + std::to_string(gone));
  const fs::path running = d / ("params.ra.tmp" + std::to_string(alive));
  const fs::path other = d / ("route.txt.tmp" + std::to_string(gone));
  const fs::path notTemp = d / "params.ra.tmpx1";
  for (const fs::path& p : {stale, running, other, notTemp}) std::ofstream(p) << "x";
  EXPECT_EQ(DosRemoveStaleTemps(Dos("Data\\params.ra").c_str()), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running)) << "its process still writes it";
  EXPECT_TRUE(fs::exists(other)) << "another file's";
  EXPECT_TRUE(fs::exists(notTemp));
  std::ofstream(stale) << "x";
  ASSERT_EQ(DosReplaceFile(Dos("Data\\params.ra").c_str(), "abc", 3), 0);
  EXPECT_FALSE(fs::exists(stale)) << "a replace clears them too";
  ::kill(alive, SIGKILL);
  ::waitpid(alive, nullptr, 0);
}

}  // namespace

namespace {

// A whole file in one read: the bytes as the file holds them, under any letter case; the kinds that
// are refused, each with its reason; a file larger than allowed is refused unread, with its size.
TEST_F(DosFileTest, ReadFileTakesARegularFileWholeAndSaysWhyItCannot) {
  const fs::path d = dir / "Data";
  ASSERT_EQ(::mkfifo((d / "fifo.ra").c_str(), 0644), 0);
  fs::create_directories(d / "dir.ra");
  fs::create_symlink("nowhere.ra", d / "dangling.ra");
  std::ofstream(d / "empty.ra").close();
  ::alarm(10);
  struct Case {
    const char* name;
    uint64_t maxBytes;
    int error;
    const char* bytes;
  } cases[] = {{"Data\\QIVDATA.RA", 3, 0, "abc"},   {"data\\qivdata.ra", 100, 0, "abc"},
               {"Data\\empty.ra", 0, 0, ""},        {"Data\\QIVDATA.RA", 2, EFBIG, ""},
               {"Data\\missing.ra", 9, ENOENT, ""}, {"Data\\dangling.ra", 9, ENOENT, ""},
               {"Data\\fifo.ra", 9, EINVAL, ""},    {"Data\\dir.ra", 9, EISDIR, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes{'x'};
    uint64_t size = 99;
    EXPECT_EQ(DosReadFile(Dos(c.name).c_str(), c.maxBytes, &bytes, &size), c.error);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    if (c.error == 0 || c.error == EFBIG) {
      EXPECT_EQ(size, std::string(c.name).find("empty") == std::string::npos ? 3u : 0u);
    }
  }
  ::alarm(0);
  std::string text;
  EXPECT_EQ(DosReadFile(Dos("Data\\QIVDATA.RA").c_str(), 3, &text), 0);
  EXPECT_EQ(text, "abc");
}

// The whole-file read is an open and a read to the fault injection: a failed open or read is an
// error, and so is a short read (a file that shrank while it was read is not read whole).
TEST_F(DosFileTest, ReadFileFailsWhereTheFaultsAreInjected) {
  std::vector<unsigned char> bytes;
  DosFaultControl().failOpenAt = 1;
  EXPECT_EQ(DosReadFile(Dos("Data\\QIVDATA.RA").c_str(), 9, &bytes), EIO);
  EXPECT_TRUE(bytes.empty());
  DosFaultsReset();
  DosFaultControl().failReadAt = 1;
  EXPECT_EQ(DosReadFile(Dos("Data\\QIVDATA.RA").c_str(), 9, &bytes), EIO);
  EXPECT_TRUE(bytes.empty());
  DosFaultsReset();
  DosFaultControl().shortReadAt = 1;
  EXPECT_EQ(DosReadFile(Dos("Data\\QIVDATA.RA").c_str(), 9, &bytes), EIO);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(DosFaultControl().opens, 1);
  EXPECT_EQ(DosFaultControl().reads, 1);
}

// Bytes opened as a file read, seek, tell and read at offsets as the file they came from did, and
// stay valid while the file is open even when their first owner lets go of them.
TEST_F(DosFileTest, BytesOpenedAsAFileReadAsTheFile) {
  const std::string text = "0123456789abcdefghij";
  std::ofstream(dir / "Data" / "bytes.ra") << text;
  auto bytes = std::make_shared<std::vector<unsigned char>>(text.begin(), text.end());
  FILE* memory = DosOpenBytes(bytes);
  ASSERT_NE(memory, nullptr);
  bytes.reset();
  FILE* disk = DosOpen(Dos("Data\\bytes.ra").c_str(), "rb");
  ASSERT_NE(disk, nullptr);
  for (FILE* f : {memory, disk}) {
    SCOPED_TRACE(f == memory ? "bytes" : "file");
    char b[32] = {};
    EXPECT_EQ(DosRead(b, 1, 4, f), 4u);
    EXPECT_EQ(std::string(b, 4), "0123");
    EXPECT_EQ(DosReadAt(f, 15, b, 10), 5u);  // to the end, without moving the stream
    EXPECT_EQ(std::string(b, 5), "fghij");
    EXPECT_EQ(DosReadAt(f, 20, b, 4), 0u);
    EXPECT_EQ(DosReadAt(f, 400, b, 4), 0u);
    EXPECT_EQ(DosTell(f), 4);
    EXPECT_EQ(DosRead(b, 1, 2, f), 2u);
    EXPECT_EQ(std::string(b, 2), "45");
    ASSERT_EQ(DosSeek(f, 0, SEEK_END), 0);
    EXPECT_EQ(DosTell(f), 20);
    EXPECT_EQ(DosRead(b, 1, 1, f), 0u);
    ASSERT_EQ(DosSeek(f, -3, SEEK_END), 0);
    EXPECT_EQ(DosRead(b, 1, 8, f), 3u);
    EXPECT_EQ(std::string(b, 3), "hij");
  }
  DosClose(memory);
  DosClose(disk);
  FILE* empty = DosOpenBytes(std::make_shared<std::vector<unsigned char>>());
  ASSERT_NE(empty, nullptr);
  char c;
  EXPECT_EQ(DosRead(&c, 1, 1, empty), 0u);
  EXPECT_EQ(DosReadAt(empty, 0, &c, 1), 0u);
  DosClose(empty);
  DosFaultsReset();
  DosFaultControl().failOpenAt = 1;
  EXPECT_EQ(DosOpenBytes(std::make_shared<std::vector<unsigned char>>(3, 'x')), nullptr);
}

// Threads read their own files at once, from disk (through the page cache) and from memory: every
// read gives the file's bytes, and the counters count every call.
TEST_F(DosFileTest, ThreadsReadTheirOwnFilesAtOnce) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i) + ",";
  std::ofstream(dir / "Data" / "many.ra") << text;
  constexpr int THREADS = 6, ROUNDS = 200;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      FILE* f = t % 2 ? DosOpenBytes(std::make_shared<std::vector<unsigned char>>(text.begin(), text.end()))
                      : DosOpen(Dos("Data\\many.ra").c_str(), "rb");
      if (!f) {
        ++wrong;
        return;
      }
      char b[64];
      for (int r = 0; r < ROUNDS; ++r) {
        const size_t at = (static_cast<size_t>(r) * 997 + static_cast<size_t>(t) * 131) % (text.size() - sizeof b);
        if (DosReadAt(f, static_cast<long>(at), b, sizeof b) != sizeof b || text.compare(at, sizeof b, b, sizeof b))
          ++wrong;
      }
      DosClose(f);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(DosFaultControl().reads, THREADS * ROUNDS);
}

}  // namespace
