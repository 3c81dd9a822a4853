#include "platform/table_alloc.h"

#include <cstdlib>

namespace tarvik {

namespace {
long failAt = 0;
bool failOnwards = false;
long calls = 0;
long live = 0;

bool FailNow() {
  ++calls;
  if (failAt <= 0) return false;
  return failOnwards ? calls >= failAt : calls == failAt;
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
