// Writing a page's directory beside the old one and renaming it into place.
#include "platform/page_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

namespace zorvikan::platform {
namespace {

Error HostError(const std::string& path, std::string context = {}) {
  return ErrorFromErrno(path, errno, std::move(context));
}

// The directory being written, removed again unless it was renamed into
// place.
class ScratchDirectory {
 public:
  ScratchDirectory(std::string path, std::string file)
      : path_(std::move(path)), file_(std::move(file)) {}
  ~ScratchDirectory() {
    if (path_.empty()) return;
    ::unlink((path_ + "/" + file_).c_str());
    ::rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
  std::string file_;
};

Status SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HostError(path);
  const int synced = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  if (synced != 0) {
    errno = saved;
    return HostError(path);
  }
  return Status::Ok();
}

Status WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return HostError(path);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return HostError(path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return HostError(path);
  }
  if (::close(fd) != 0) return HostError(path);
  return Status::Ok();
}

// Whether the directory holds nothing but `file_name`.
Result<bool> HoldsOnly(const std::string& dir, std::string_view file_name) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()),
                                             ::closedir);
  if (!stream) return HostError(dir);
  errno = 0;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && name != file_name) return false;
  }
  if (errno != 0) return HostError(dir);
  return true;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A new directory is searchable by whoever may read the page in it (the
// page was created with the umask's mode): 0644 gives 0755.
Result<mode_t> ModeBeside(const std::string& page) {
  struct stat facts {};
  if (::stat(page.c_str(), &facts) != 0) return HostError(page);
  const mode_t file = facts.st_mode & 0666;
  return static_cast<mode_t>(file | (file & 0444) >> 2);
}

}  // namespace

Status ReplaceDirectoryWithPage(const std::string& dir,
                                std::string_view file_name,
                                std::string_view bytes) {
  std::string target = WithoutTrailingSlashes(dir);
  if (target.empty()) return MakeError(kBadFileName, dir);
  struct stat facts {};
  bool exists = ::lstat(target.c_str(), &facts) == 0;
  if (!exists && errno != ENOENT) return HostError(dir);
  if (exists && S_ISLNK(facts.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return HostError(dir);
    target = resolved;
    if (::lstat(target.c_str(), &facts) != 0) return HostError(dir);
  }
  std::optional<mode_t> mode;
  if (exists) {
    if (!S_ISDIR(facts.st_mode)) {
      return MakeError(kPathFileAccessError, dir, "not a directory");
    }
    Result<bool> only_page = HoldsOnly(target, file_name);
    if (!only_page) return only_page.error();
    if (!*only_page) {
      return MakeError(kPathFileAccessError, dir,
                       "holds files besides " + std::string(file_name) +
                           ", and the whole directory is replaced (give a "
                           "new or empty directory)");
    }
    mode = facts.st_mode & 07777;
  }

  const size_t slash = target.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                          : target.substr(0, slash);
  std::string pattern = target + ".tmp-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return HostError(pattern);
  ScratchDirectory scratch(pattern, std::string(file_name));
  const std::string page = scratch.path() + "/" + std::string(file_name);
  if (Status written = WriteWhole(page, bytes); !written) return written;
  if (!mode) {
    Result<mode_t> beside = ModeBeside(page);
    if (!beside) return beside.error();
    mode = *beside;
  }
  if (::chmod(scratch.path().c_str(), *mode) != 0)
    return HostError(scratch.path());
  if (Status synced = SyncPath(scratch.path()); !synced) return synced;

  if (!exists) {
    if (::rename(scratch.path().c_str(), target.c_str()) != 0)
      return HostError(dir);
    scratch.Release();
  } else if (::renameat2(AT_FDCWD, scratch.path().c_str(), AT_FDCWD,
                         target.c_str(), RENAME_EXCHANGE) == 0) {
    // The scratch path now names the old directory, which goes.
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // No exchange here: the page alone moves into the directory.
    const std::string in_place = target + "/" + std::string(file_name);
    if (::rename(page.c_str(), in_place.c_str()) != 0)
      return HostError(in_place);
  } else {
    return HostError(dir);
  }
  return SyncPath(parent);
}

}  // namespace zorvikan::platform
