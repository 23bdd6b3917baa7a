// The process's memory as the system sees it.
#pragma once

namespace zorvikan::platform {

// Sets the allocator up for a program whose threads count big logs: the
// heap grows in large steps, and one heap serves every thread.
void SetUpHeap();

// Hands the pages of freed memory back to the system, so that a step that
// frees a large table before the next one allocates keeps its peak low.
void ReturnFreeMemory();

}  // namespace zorvikan::platform
