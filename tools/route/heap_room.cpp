#include "tools/route/heap_room.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A sanitizer's allocator keeps a heap of its own (GCC says so by macro, clang by feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVIK_OWN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARVIK_OWN_HEAP 1
#endif
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 and later; older kernels refuse it (EINVAL)
#endif

namespace tarvik {

void PrepareHeapRoom(size_t bytes) {
#if defined(__GLIBC__) && !defined(TARVIK_OWN_HEAP)
  constexpr size_t HEAP_BLOCK_LIMIT = size_t(32) << 20;  // the C library's largest threshold
  if (bytes == 0 || bytes > HEAP_BLOCK_LIMIT / 2) return;
  // Blocks up to the limit come from the heap, not from a mapping of their own (faulted page by
  // page, unmapped when freed): where the C library's own threshold ends up after a few large
  // frees. And the heap keeps what is freed (the tool ends soon), the room freed below among it.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_BLOCK_LIMIT)) == 0) return;
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * HEAP_BLOCK_LIMIT)) == 0) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  // The block's pages, from the one it begins in to the last it fills whole.
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t offset = reinterpret_cast<uintptr_t>(block) & (page - 1);
  const size_t length = (offset + bytes) & ~(page - 1);
  if (length > 0) ::madvise(static_cast<char*>(block) - offset, length, MADV_POPULATE_WRITE);
  // Given back to the heap's top, populated, for the query's allocations.
  std::free(block);
#else
  (void)bytes;
#endif
}

}  // namespace tarvik
