// The route tool's heap room: what a query allocates within it finds its pages there, with no
// fault of its own per page.
#include "tools/route/heap_room.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARVIK_CLANG_SANITIZED 1
#endif
#endif
#ifndef TARVIK_CLANG_SANITIZED
#define TARVIK_CLANG_SANITIZED 0
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace tarvik {
namespace {

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

bool KernelPopulates() {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  void* probe = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const bool populates = ::madvise(probe, page, MADV_POPULATE_WRITE) == 0;
  ::munmap(probe, page);
  return populates;
}

TEST(HeapRoom, BlocksAllocatedWithinTheRoomNeedNoFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__) || TARVIK_CLANG_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps its own heap";
#endif
  if (!KernelPopulates()) GTEST_SKIP() << "the kernel cannot populate pages in one call";
  constexpr size_t ROOM = 2 << 20;
  PrepareHeapRoom(ROOM);
  // A query's mix: a few large buffers (the files, the sidecar's text, the search's arrays, some
  // over the C library's usual 128 KB mapping threshold) and many small ones, 1.5 MB in all, each
  // written whole as a read or a zeroing vector writes it.
  std::vector<size_t> sizes = {300 << 10, 200 << 10, 124 << 10, 106 << 10, 64 << 10};
  for (size_t i = 0; i < 2000; ++i) sizes.push_back(48 + (i % 7) * 40);
  for (size_t i = 0; i < 100; ++i) sizes.push_back(4096 + (i % 5) * 1000);
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(sizes.size());
  const long before = MinorFaults();
  for (size_t size : sizes) {
    blocks.emplace_back(new char[size]);
    std::memset(blocks.back().get(), 1, size);
  }
  const long faults = MinorFaults() - before;
  // Page by page these would be some 370 faults; a handful may come from elsewhere in the process.
  EXPECT_LT(faults, 16);
  // Freed, the blocks stay in the heap: allocated again, they are still there.
  blocks.clear();
  const long again = MinorFaults();
  std::unique_ptr<char[]> big(new char[1 << 20]);
  std::memset(big.get(), 2, 1 << 20);
  EXPECT_LT(MinorFaults() - again, 16);
}

}  // namespace
}  // namespace tarvik
