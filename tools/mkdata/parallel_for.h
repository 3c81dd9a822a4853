// Independent pieces of the map compiler's work spread over the processor cores it may run on: each
// piece writes only its own result, so the output is the same whatever the number of threads and
// whichever thread takes which piece.
#pragma once

#include <cstddef>
#include <functional>

namespace tarvik {

// The number of cores this process may run on (its CPU affinity, which `taskset` narrows), at
// least 1.
unsigned UsableCores();

// Calls work(i) for every i in [0, count): on the calling thread and up to UsableCores() - 1 more
// (none for fewer than minPerThread pieces a thread), each taking the next piece in turn. Returns
// when every piece is done; an exception from a piece is thrown here once all threads have ended
// (the pieces not yet taken then are not done). Without a thread to be had it does all on the
// calling one.
void ParallelFor(size_t count, const std::function<void(size_t)>& work, size_t minPerThread = 1);

}  // namespace tarvik
