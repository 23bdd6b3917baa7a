// Signal dispositions of the process.
#include "platform/signals.hpp"

#include <csignal>

namespace zorvikan::platform {

void KeepRunningPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

void KeepRunningOnClosedPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace zorvikan::platform
