// Allocation failures in font registration. The font tables are standard containers, so this test
// program replaces the global operator new with one that can be told to fail the n-th allocation;
// registration must then answer FONT_NO_MEMORY, register nothing, keep the fonts registered before
// and give back what it took (the sanitizer build's leak check sees the last point).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/graphics.h"

using namespace tarvik;

namespace {
long newFailAt = 0;  // 0: never
bool newFailOnwards = false;
long newCalls = 0;
long newLive = 0;

void* Allocate(size_t size) {
  if (newFailAt > 0) {
    ++newCalls;
    if (newFailOnwards ? newCalls >= newFailAt : newCalls == newFailAt) throw std::bad_alloc();
  }
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  ++newLive;
  return p;
}
void Release(void* p) {
  if (!p) return;
  --newLive;
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

std::string FontPath() {
  const char* bin = std::getenv("TARVIK_BIN");
  return std::string(bin ? bin : ".") + "/helvb.fon";
}

// Counts the registered fonts by selecting them by number; the current font is chosen again after.
int FontsRegistered() {
  int n = 0;
  while (n < 1000) {
    const std::string option = "n" + std::to_string(n + 1);
    if (SetFont(option.c_str()) != 0) break;
    ++n;
  }
  SetFont("t'helv'h12b");
  return n;
}

struct Mode {
  const char* name;
  bool onwards;
};

TEST(FontAllocTest, RegistrationFailsCleanlyAtEveryAllocation) {
  ResetGraphics();
  ASSERT_GT(SetVideoMode(VIDEO_VGA_16), 0);
  const std::string path = FontPath();
  const int16_t perFile = RegisterFonts(path.c_str());
  ASSERT_GT(perFile, 0) << path;
  ASSERT_EQ(SetFont("t'helv'h12b"), 0);
  FontInfo before;
  ASSERT_EQ(GetFontInfo(&before), 0);
  const int16_t widthBefore = TextPixelWidth("Ankara");

  // The allocations one registration makes, counted on a run without failures.
  newCalls = 0;
  newFailAt = 1L << 40;
  ASSERT_EQ(RegisterFonts(path.c_str()), perFile);
  newFailAt = 0;
  const long total = newCalls;
  ASSERT_GT(total, 10);
  UnregisterFonts();
  ASSERT_EQ(RegisterFonts(path.c_str()), perFile);

  // Each failing allocation in turn (some, such as the file layer's read cache, are survived: the
  // registration then succeeds without them).
  for (const Mode mode : {Mode{"once", false}, Mode{"from then on", true}}) {
    SCOPED_TRACE(mode.name);
    long failures = 0;
    for (long n = 1; n <= total; ++n) {
      ASSERT_EQ(SetFont("t'helv'h12b"), 0);
      const long live = newLive;
      newCalls = 0;
      newFailOnwards = mode.onwards;
      newFailAt = n;
      const int16_t r = RegisterFonts(path.c_str());
      newFailAt = 0;
      if (r > 0) {
        ASSERT_EQ(r, perFile) << "n = " << n;
        ASSERT_EQ(FontsRegistered(), 2 * perFile) << "n = " << n;
        UnregisterFonts();
        ASSERT_EQ(RegisterFonts(path.c_str()), perFile);
        continue;
      }
      ++failures;
      ASSERT_EQ(r, FONT_NO_MEMORY) << "n = " << n;
      ASSERT_EQ(newLive, live) << "something obtained was not given back, n = " << n;
      ASSERT_EQ(FontsRegistered(), perFile) << "n = " << n;
      // The font chosen before is still current and draws the same.
      FontInfo info;
      ASSERT_EQ(GetFontInfo(&info), 0);
      ASSERT_EQ(info.pixHeight, before.pixHeight);
      ASSERT_EQ(TextPixelWidth("Ankara"), widthBefore);
    }
    EXPECT_GT(failures, total / 2) << "most allocations of a registration are needed";
  }
  UnregisterFonts();
  ResetGraphics();
}

}  // namespace
