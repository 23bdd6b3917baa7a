// Returning freed memory with the C library's allocator.
#include "platform/memory.hpp"

#include <malloc.h>

namespace zorvikan::platform {

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace zorvikan::platform
