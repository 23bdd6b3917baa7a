// Error numbers, their texts, and the mapping from host errors.
#include "platform/error.hpp"

#include <cerrno>
#include <cstring>

namespace zorvikan::platform {

// Maps host errno values to the program's error numbers and builds the text shown for an Error.
// ErrorFromErrno keeps the errno beside the mapped number while MakeError leaves it 0, and Message
// goes by that to choose the host's wording or ErrorNumberText. Describe adds the path in front.
int ErrorNumberFromErrno(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return kFileNotFound;
    case EIO:
      return kDeviceIoError;
    case ENOMEM:
      return kOutOfMemory;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return kBadFileName;
    case EBADF:
      return kBadFileNameOrNumber;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEDIUM:
      return kDiskNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    default:
      // An errno without a case above, such as EISDIR or EBUSY, ends up here.
      return kPathFileAccessError;
  }
}

const char* ErrorNumberText(int number) {
  switch (number) {
    case kOutOfMemory:
      return "Out of memory";
    case kBadFileNameOrNumber:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kBadFileName:
      return "Bad file name";
    case kDeviceUnavailable:
      return "Device unavailable";
    case kPermissionDenied:
      return "Permission denied";
    case kDiskNotReady:
      return "Disk not ready";
    case kPathFileAccessError:
      return "Path/File access error";
    case kLockTimeout:
      return "another gathering run is still working on these files";
    default:
      return "Unexpected error";
  }
}

// `host_errno` must be saved right after the failed call, before another call can change errno.
Error ErrorFromErrno(std::string path, int host_errno, std::string context) {
  return Error{ErrorNumberFromErrno(host_errno), std::move(path), host_errno,
               std::move(context)};
}

Error MakeError(int number, std::string path, std::string context) {
  return Error{number, std::move(path), 0, std::move(context)};
}

std::string Error::Message() const {
  // The host's text wins over the number's own: ENOENT with the context "cannot sync" reads
  // "cannot sync: No such file or directory", not "File not found".
  std::string reason =
      host_errno != 0 ? std::strerror(host_errno) : ErrorNumberText(number);
  if (context.empty()) return reason;
  return context + ": " + reason;
}

std::string Error::Describe() const {
  if (path.empty()) return Message();
  return path + ": " + Message();
}

}  // namespace zorvikan::platform
