// Making a finished file durable before it is renamed into place, so that a
// crash leaves either the old file or the whole new one at its name.
#pragma once

#include <string>

#include "platform/error.hpp"

namespace zorvikan::platform {

// Waits until the contents of the host file `path` are on disk.
[[nodiscard]] Status SyncFileToDisk(const std::string& path);

}  // namespace zorvikan::platform
