// Screenshots, and whole runs of the demonstration program through the platform: headless with a
// key script, a bad script, the script on standard input, and the SDL window under Xvfb.
#include "platform/display.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "tests/platform/test_paths.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

struct Png {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> px;  // one index a pixel
};

bool ReadPng(const std::string& path, Png* out) {
  *out = Png();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  out->bitDepth = png_get_bit_depth(png, info);
  out->colourType = png_get_color_type(png, info);
  png_colorp plte = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &plte, &n);
  for (int i = 0; i < n; ++i) out->palette.push_back((plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue);
  png_set_packing(png);
  png_read_update_info(png, info);
  out->px.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y)
    png_read_row(png, out->px.data() + static_cast<size_t>(y) * out->width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphics();
    dir = fs::temp_directory_path() / ("tarvik_display_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ResetGraphics();
    fs::remove_all(dir);
  }
  // Runs the demonstration program; returns its exit status, with its standard error in err.
  int Demo(const std::string& args, std::string* err = nullptr, const std::string& input = "",
           const std::string& env = "") {
    const fs::path errFile = dir / "stderr.txt", inFile = dir / "stdin.txt";
    std::ofstream(inFile) << input;
    const std::string cmd = "cd " + dir.string() + " && " + env + " " + BinDir() + "/tarvik-gfxdemo " + args + " < " +
                            inFile.string() + " > /dev/null 2> " + errFile.string();
    const int rc = std::system(cmd.c_str());
    if (err) *err = ReadText(errFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  fs::path dir;
};

TEST_F(DisplayTest, ScreenshotIsAnIndexedPngOfTheScreenInTheStandardColours) {
  const std::string path = (dir / "shot.png").string();
  EXPECT_EQ(WriteScreenshot(path.c_str()), -1) << "no picture before a graphics mode";
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  for (int c = 0; c < 16; ++c) {
    SetColor(static_cast<int16_t>(c));
    DrawRectangle(GFX_FILL, static_cast<int16_t>(c * 20), 0, static_cast<int16_t>(c * 20 + 19), 199);
  }
  SetColor(5);
  SetPixel(3, 7);
  ASSERT_EQ(WriteScreenshot(path.c_str()), 0);
  Png png;
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bitDepth, 4);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(png.palette[i], STANDARD_COLOURS[i]) << i;
  EXPECT_EQ(png.palette[14], 0xFFFF55u) << "yellow";
  EXPECT_EQ(png.palette[6], 0xAA5500u) << "brown";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(png.px[static_cast<size_t>(y) * 320 + x], GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)))
          << x << "," << y;
  // The two-colour mode gives a black and white 1-bit file.
  ASSERT_EQ(SetVideoMode(VIDEO_VGA_2), 30);
  SetPixel(1, 0);
  ASSERT_EQ(WriteScreenshot(path.c_str()), 0);
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_EQ(png.bitDepth, 1);
  EXPECT_EQ(png.palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_EQ(png.px[0], 0);
  EXPECT_EQ(png.px[1], 1);
  EXPECT_EQ(WriteScreenshot((dir / "no" / "dir.png").string().c_str()), -1);
}

TEST_F(DisplayTest, HeadlessRunTypesTheScriptTakesShotsAndEndsWithStatusZero) {
  std::string err;
  ASSERT_EQ(Demo("--display=headless '--keys=Ab{shot mid.png}{F7}' --screenshot=end.png", &err), 0) << err;
  Png mid, end;
  ASSERT_TRUE(ReadPng((dir / "mid.png").string(), &mid));
  ASSERT_TRUE(ReadPng((dir / "end.png").string(), &end));
  EXPECT_EQ(end.width, 640);
  EXPECT_EQ(end.height, 480);
  EXPECT_NE(mid.px, end.px) << "{F7} was typed after the mid shot";
  // The key line is the bottom text line; only it differs.
  size_t firstDiff = 0;
  while (firstDiff < mid.px.size() && mid.px[firstDiff] == end.px[firstDiff]) ++firstDiff;
  EXPECT_GE(firstDiff / 640, 480u - 30u);
}

// A screenshot that cannot be written leaves what was at its path as it was (a file, a FIFO, a
// device node), says why on standard error and makes the run end with a non-zero status.
TEST_F(DisplayTest, AFailedScreenshotKeepsWhatWasThereAndTheRunSaysSo) {
  std::ofstream(dir / "kept.png") << "old";
  fs::permissions(dir / "kept.png", fs::perms(0444));
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
  const bool device = ::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  EXPECT_EQ(WriteScreenshot((dir / "kept.png").string().c_str()), -1);
  EXPECT_EQ(ReadText(dir / "kept.png"), "old");

  struct Case {
    const char* args;
    const char* path;
  } cases[] = {
      {"'--keys=Ab{shot fifo.png}{F7}'", "fifo.png"},
      {"--keys=Ab --screenshot=kept.png", "kept.png"},
      {"'--keys=Ab{shot full}'", "full"},
  };
  for (const Case& c : cases) {
    if (!device && std::string(c.path) == "full") continue;
    SCOPED_TRACE(c.args);
    std::string err;
    EXPECT_EQ(Demo(std::string("--display=headless ") + c.args, &err), 1);
    EXPECT_NE(err.find(std::string("cannot write the screenshot ") + c.path + ": "), std::string::npos) << err;
  }
  EXPECT_EQ(ReadText(dir / "kept.png"), "old");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(dir / "full"));
  }
  std::string err;
  EXPECT_EQ(Demo("--display=headless '--keys=Ab{shot fine.png}'", &err), 0) << err;
}

TEST_F(DisplayTest, BadScriptOrOptionIsReportedBeforeAnythingStarts) {
  std::string err;
  EXPECT_EQ(Demo("--display=headless '--keys=a{Bogus}' --screenshot=end.png", &err), 2);
  EXPECT_NE(err.find("unknown key {Bogus}"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "end.png")) << "nothing ran";
  EXPECT_EQ(Demo("--display=headless --keys-file=missing.txt", &err), 2);
  EXPECT_NE(err.find("missing.txt"), std::string::npos) << err;
  EXPECT_EQ(Demo("--displya=headless", &err), 2);
  EXPECT_NE(err.find("unknown option"), std::string::npos) << err;
  // A NUL byte would end the script there without a word: the keys after it would be lost.
  std::ofstream(dir / "nul.txt", std::ios::binary) << std::string("Ab\0{F7}", 6);
  EXPECT_EQ(Demo("--display=headless --keys-file=nul.txt", &err), 2);
  EXPECT_NE(err.find("byte 3: a NUL byte"), std::string::npos) << err;
  EXPECT_EQ(Demo("--display=headless", &err, std::string("Ab\0{F7}", 6)), 2);
  EXPECT_NE(err.find("byte 3: a NUL byte"), std::string::npos) << err;
  // An endless standard input (here `yes`) is refused at the script's size limit, instead of being
  // read into memory for ever before anything starts.
  const std::string endless = "cd " + dir.string() + " && yes | timeout 120 " + BinDir() +
                              "/tarvik-gfxdemo --display=headless --screenshot=end.png > /dev/null 2> stderr.txt";
  const int rc = std::system(endless.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << "status " << rc;
  EXPECT_NE(ReadText(dir / "stderr.txt").find("standard input is longer than 64 MiB"), std::string::npos)
      << ReadText(dir / "stderr.txt");
  EXPECT_FALSE(fs::exists(dir / "end.png")) << "nothing ran";
}

TEST_F(DisplayTest, HeadlessWithoutKeysReadsTheScriptFromStandardInput) {
  std::string err;
  ASSERT_EQ(Demo("--display=headless --screenshot=a.png", &err, "Ab{F7}\n"), 0) << err;
  ASSERT_EQ(Demo("--display=headless --screenshot=b.png --keys=Ab{F7}", &err), 0) << err;
  ASSERT_EQ(Demo("--display=headless --screenshot=c.png", &err, "Ab{F8}\n"), 0) << err;
  EXPECT_EQ(ReadText(dir / "a.png"), ReadText(dir / "b.png"));
  EXPECT_NE(ReadText(dir / "a.png"), ReadText(dir / "c.png"));
  std::ofstream(dir / "keys.txt") << "Ab{F7}";
  ASSERT_EQ(Demo("--display=headless --screenshot=d.png --keys-file=keys.txt", &err), 0) << err;
  EXPECT_EQ(ReadText(dir / "a.png"), ReadText(dir / "d.png"));
}

TEST_F(DisplayTest, WindowWithoutADisplayFallsBackToHeadlessWithANotice) {
  std::string err;
  ASSERT_EQ(Demo("--display=window --keys=Ab{F7} --screenshot=w.png", &err, "", "env -u DISPLAY -u WAYLAND_DISPLAY"), 0)
      << err;
  EXPECT_NE(err.find("running headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
  ASSERT_EQ(Demo("--display=headless --keys=Ab{F7} --screenshot=h.png", &err), 0) << err;
  EXPECT_EQ(ReadText(dir / "w.png"), ReadText(dir / "h.png"));
}

// Starts Xvfb on a free display; returns its pid and display number, or -1.
pid_t StartXvfb(int* display) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) return -1;
  char buf[16] = {};
  ssize_t n = 0, got;
  while (n < static_cast<ssize_t>(sizeof buf - 1) && (got = ::read(fds[0], buf + n, sizeof buf - 1 - n)) > 0) {
    n += got;
    if (buf[n - 1] == '\n') break;
  }
  ::close(fds[0]);
  if (n <= 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  *display = std::atoi(buf);
  return pid;
}

TEST_F(DisplayTest, WindowUnderXvfbShowsWhatHeadlessShows) {
  int display = -1;
  const pid_t xvfb = StartXvfb(&display);
  if (xvfb < 0) GTEST_SKIP() << "Xvfb cannot start here (package xvfb); the window backend is not tested";
  std::string err;
  // SDL loads the X11 and D-Bus libraries at run time, and they keep some memory to the end of the
  // process; leak checking (in the sanitizer build) is left to the headless runs.
  const std::string env = "env DISPLAY=:" + std::to_string(display) +
                          " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
  const int rc =
      Demo("--display=window --scale=1 '--keys=Ankara{Enter}{F3}{shot w1.png}{Up}' --screenshot=w2.png", &err, "", env);
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(err.find("headless"), std::string::npos) << "the window opened: " << err;
  ASSERT_EQ(Demo("--display=headless '--keys=Ankara{Enter}{F3}{shot h1.png}{Up}' --screenshot=h2.png", &err), 0) << err;
  EXPECT_EQ(ReadText(dir / "w1.png"), ReadText(dir / "h1.png"));
  EXPECT_EQ(ReadText(dir / "w2.png"), ReadText(dir / "h2.png"));
  EXPECT_NE(ReadText(dir / "w1.png"), ReadText(dir / "w2.png"));
}

}  // namespace

namespace {

struct ScaleCase {
  int pictureWidth, pictureHeight, usableWidth, usableHeight, scale;
};

// The window's scale: the largest whole one that fits the display's usable area; a 1024 x 768
// screen (a task bar and a window frame take some of its height) shows 640 x 480 at 1, not 2.
TEST(WindowScale, TheLargestWholeScaleThatFitsTheUsableArea) {
  const ScaleCase cases[] = {
      {640, 480, 1024, 768 - 40 - 30, 1},   // 1024 x 768 with a task bar and a title bar
      {640, 480, 1280, 1024 - 40 - 30, 1},  // 960 rows would not leave room for the frame
      {640, 480, 1280, 960, 2},             // exactly twice
      {640, 480, 1279, 960, 1},             // a pixel short across
      {640, 480, 1920, 1080 - 48 - 30, 2},
      {640, 480, 2560, 1440 - 48 - 30, 2},
      {640, 480, 3840, 2160 - 48 - 30, 4},
      {640, 480, 800, 600, 1},
      {640, 480, 320, 240, 1},               // smaller than the picture: still 1
      {320, 200, 1920, 1080 - 48 - 30, 5},   // mode 13
      {640, 350, 1920, 1080 - 48 - 30, 2},   // mode 16: the height limits it to 2, not 3
      {1024, 768, 1920, 1080 - 48 - 30, 1},  // mode 260
      {640, 200, 1366, 768 - 40 - 30, 2},    // mode 14: the width limits it
      {640, 480, 20000, 20000, 16},          // no more than 16
      {0, 0, 1920, 1080, 1},
      {640, 480, 0, 0, 1},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(FittingWindowScale(c.pictureWidth, c.pictureHeight, c.usableWidth, c.usableHeight), c.scale)
        << c.pictureWidth << " x " << c.pictureHeight << " in " << c.usableWidth << " x " << c.usableHeight;
  }
}

}  // namespace
