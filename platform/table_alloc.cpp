#include "platform/table_alloc.h"

#include <atomic>
#include <cstdlib>

namespace tarvik {

namespace {
// The counters are atomic: searches in several threads allocate at once (the fault injection
// itself is set and read by single-threaded tests).
std::atomic<long> failAt{0};
std::atomic<bool> failOnwards{false};
std::atomic<long> calls{0};
std::atomic<long> live{0};

bool FailNow() {
  const long call = calls.fetch_add(1, std::memory_order_relaxed) + 1;
  const long at = failAt.load(std::memory_order_relaxed);
  if (at <= 0) return false;
  return failOnwards.load(std::memory_order_relaxed) ? call >= at : call == at;
}
}  // namespace

void* TableAlloc(size_t bytes) {
  if (FailNow()) return nullptr;
  void* p = std::malloc(bytes ? bytes : 1);
  if (p) ++live;
  return p;
}

void* TableAllocZeroed(size_t count, size_t size) {
  if (FailNow()) return nullptr;
  if (count == 0 || size == 0) count = size = 1;
  void* p = std::calloc(count, size);
  if (p) ++live;
  return p;
}

void* TableRealloc(void* block, size_t bytes) {
  if (!block) return TableAlloc(bytes);
  if (FailNow()) return nullptr;
  return std::realloc(block, bytes ? bytes : 1);
}

void TableFree(void* block) {
  if (!block) return;
  --live;
  std::free(block);
}

void TableAllocFailAt(long n, bool fromThenOn) {
  failAt = n;
  failOnwards = fromThenOn;
  calls = 0;
}

void TableAllocReset() {
  failAt = 0;
  failOnwards = false;
  calls = 0;
}

long TableAllocCount() { return calls; }
long TableLiveCount() { return live; }

}  // namespace tarvik
