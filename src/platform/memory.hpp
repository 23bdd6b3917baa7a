// The process's memory as the system sees it.
#pragma once

namespace zorvikan::platform {

// Hands the pages of freed memory back to the system, so that a step that
// frees a large table before the next one allocates keeps its peak low.
void ReturnFreeMemory();

}  // namespace zorvikan::platform
