// Making a finished file durable before it is renamed into place, so that a
// crash leaves either the old file or the whole new one at its name.
#pragma once

#include <string>

#include "platform/error.hpp"

namespace zorvikan::platform {

// Waits until the contents of the host file `path` are on disk.
[[nodiscard]] Status SyncFileToDisk(const std::string& path);

// Syncs the open descriptor `fd`, again when a signal cut the wait short:
// 0, or -1 with errno set, as fsync gives.
int SyncDescriptor(int fd);

// Starts the write-back of a file's dirty pages without waiting for it.
// Only the write is asked for, never a wait: a wait would take the file's
// write-back error, which the sync after it must report.
void StartWritingOut(int fd);

}  // namespace zorvikan::platform
