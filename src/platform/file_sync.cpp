// Syncing a file by its host path.
#include "platform/file_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorvikan::platform {

Status SyncFileToDisk(const std::string& path) {
  // A descriptor opened for reading syncs the file's data as well as one
  // that wrote it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(path, errno, "cannot sync");
  const int synced = SyncDescriptor(fd);
  const int saved = errno;
  ::close(fd);
  if (synced != 0) return ErrorFromErrno(path, saved, "cannot sync");
  return Status::Ok();
}

int SyncDescriptor(int fd) {
  int synced = 0;
  do {
    synced = ::fsync(fd);
  } while (synced != 0 && errno == EINTR);
  return synced;
}

void StartWritingOut(int fd) {
  if (fd >= 0) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace zorvikan::platform
