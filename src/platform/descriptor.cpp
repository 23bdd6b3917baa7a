// An open file descriptor, and writing to one.
#include "platform/descriptor.hpp"

#include <unistd.h>

#include <cerrno>

namespace zorvikan::platform {

// The result of closing is dropped here; Close reports it.
void Descriptor::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// The member is emptied before closing, so the destructor does not close the same number again
// even when this fails. With nothing kept, the result is false.
bool Descriptor::Close() { return ::close(std::exchange(fd_, -1)) == 0; }

Status WriteAll(int fd, const std::string& path, std::string_view bytes,
                int64_t offset, const std::string& context) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0
                          ? ::write(fd, bytes.data(), bytes.size())
                          : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(path, errno, context);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    // pwrite leaves the file position alone, so the offset must advance by hand.
    if (offset >= 0) offset += n;
  }
  return Status::Ok();
}

}  // namespace zorvikan::platform
