#include "tools/route/heap_room.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 and later; older kernels refuse it (EINVAL)
#endif

namespace tarvik {

#if defined(__GLIBC__)
namespace {
constexpr size_t HEAP_BLOCK_LIMIT = size_t(32) << 20;  // the C library's largest threshold
}  // namespace
#endif

void PrepareHeapRoom(size_t bytes) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (bytes == 0 || bytes > HEAP_BLOCK_LIMIT) return;
  // Blocks up to the limit come from the heap, not from a mapping of their own (faulted page by
  // page, unmapped when freed): where the C library's own threshold ends up after a few large
  // frees. And the heap keeps what is freed (the tool ends soon), the room freed below among it.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_BLOCK_LIMIT)) == 0) return;
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * HEAP_BLOCK_LIMIT)) == 0) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  // Given back to the heap's top, populated, for the query's allocations.
  std::free(block);
#else
  (void)bytes;
#endif
}

}  // namespace tarvik
