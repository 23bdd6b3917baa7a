// Returning freed memory with the C library's allocator.
#include "platform/memory.hpp"

#include <malloc.h>

namespace zorvikan::platform {

void SetUpHeap() {
  // The heaps grow in large steps, and large blocks come from them too: each
  // step, and each block mapped and unmapped on its own, takes the address
  // space's lock, and every thread counting a big log that touches a new
  // page waits for it.
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // One heap for all threads: the threads that count a log of millions of
  // distinct names allocate their dictionaries and the calling thread frees
  // them, which with a heap per thread leaves each thread's heap holding
  // freed memory that the others could have used.
  mallopt(M_ARENA_MAX, 1);
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace zorvikan::platform
