// The heap room a query works in, made ready in one step when the tool starts.
//
// A query's data set, its indexes and the search's arrays are a few hundred kilobytes of heap, and
// each fresh page of it would otherwise be handed to the program by a fault of its own when it is
// first written (a few microseconds each on a virtual machine, a sixth of a query). The room is
// taken from the system at once and its pages populated by one call; what the query then allocates
// lies in pages already there. A larger query grows the heap past the room as usual.
#pragma once

#include <cstddef>

namespace tarvik {

// Grows the heap by `bytes` (at most 16 MB) and populates its pages; from then on the heap keeps
// what is freed while the tool runs. Does nothing where the C library or the kernel cannot (the
// tool then runs as before, page by page).
void PrepareHeapRoom(size_t bytes);

}  // namespace tarvik
