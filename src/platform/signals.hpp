// The signals that a write may raise, turned into errors of the write, so
// that the program decides itself how a run ends.
#pragma once

namespace zorvikan::platform {

// A write past a file size limit (ulimit -f, systemd's LimitFSIZE=) fails
// with EFBIG instead of SIGXFSZ ending the process between two writes.
void KeepRunningPastFileSizeLimit();

// A write to a pipe that nobody reads any more fails with EPIPE instead of
// SIGPIPE ending the process.
void KeepRunningOnClosedPipe();

}  // namespace zorvikan::platform
