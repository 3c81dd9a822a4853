// The one allocation entry point for the program's own tables (links, labels, name blocks, queue
// blocks, overlays, route arrays, ...). Going through it lets the tests make the n-th allocation
// fail and check that every failure path frees what it obtained.
#pragma once

#include <cstddef>
#include <memory>

namespace tarvik {

void* TableAlloc(size_t bytes);                     // uninitialised; null on failure
void* TableAllocZeroed(size_t count, size_t size);  // zero-filled; null on failure or overflow
void* TableRealloc(void* block, size_t bytes);      // as realloc; null on failure (block kept)
void TableFree(void* block);                        // null is allowed

// Test switch: the n-th allocation from now (1-based) fails; with fromThenOn every later one too.
// n = 0 turns failures off. TableAllocCount tells how many allocations were asked for since the
// last reset, and TableLiveCount how many blocks obtained through this entry point are not freed.
void TableAllocFailAt(long n, bool fromThenOn);
void TableAllocReset();
long TableAllocCount();
long TableLiveCount();

// Owns a block from TableAlloc: the block goes back through TableFree when the owner goes, so the
// counters above see every release. Table<T> is an array of T owned that way.
struct TableRelease {
  void operator()(void* block) const { TableFree(block); }
};
template <class T>
using Table = std::unique_ptr<T[], TableRelease>;

// Takes ownership of a block from TableAlloc / TableAllocZeroed (null stays an empty table).
template <class T>
Table<T> AdoptTable(void* block) {
  return Table<T>(static_cast<T*>(block));
}

}  // namespace tarvik
