// Writing a page's directory beside the old one and renaming it into place.
//
// The order of the steps is what keeps a crash from leaving half a page:
// 1. The new directory and its page are written beside the old one, and the
//    page's bytes, its entry in the new directory and the directory's mode
//    are on disk before anything else happens. Until then the old directory
//    is untouched, so a crash leaves it as it was (and at most a stray
//    ".tmp-" directory beside it).
// 2. One rename puts the new directory in the old one's place. The file
//    system makes a rename whole or not at all, so after a crash the name
//    holds either directory, and either is complete: the old one was never
//    changed, the new one was made durable in step 1.
// 3. The directory the rename changed is synced before the old page is
//    removed. Otherwise the removal could reach the disk first, and a crash
//    would leave the old directory in place without its page.
// The waits of step 1 are taken together; steps 2 and 3 each need the one
// before them on disk.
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
#include <utility>

#include "platform/descriptor.hpp"
#include "platform/file_sync.hpp"
#include "platform/worker_pool.hpp"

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
  ~ScratchDirectory() { Remove(); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }
  // Removes the directory and the page in it now.
  void Remove() {
    if (path_.empty()) return;
    ::unlink((path_ + "/" + file_).c_str());
    ::rmdir(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
  std::string file_;
};

Status SyncPath(const std::string& path) {
  const Descriptor dir(
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return HostError(path);
  if (SyncDescriptor(dir.get()) != 0) return HostError(path);
  return Status::Ok();
}

// A new directory is searchable by whoever may read the page in it (the
// page was created with the umask's mode): 0644 gives 0755.
Result<mode_t> ModeBeside(int page_fd, const std::string& page) {
  struct stat facts {};
  if (::fstat(page_fd, &facts) != 0) return HostError(page);
  const mode_t file = facts.st_mode & 0666;
  return static_cast<mode_t>(file | (file & 0444) >> 2);
}

// Syncs the page and its directory: the page's bytes, its entry and the
// directory's mode. The page's write-back is under way already; the page is
// synced on a thread of its own while the directory is synced here, so the
// two wait for the disk together (both here when no thread can be started).
// The directory's error is told first.
Status SyncPageAndDirectory(int page_fd, const std::string& page,
                            const std::string& scratch) {
  const Descriptor dir(
      ::open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return HostError(scratch);
  const int fds[] = {dir.get(), page_fd};
  int errnos[] = {0, 0};
  RunParts(2, true, [&fds, &errnos](size_t part) {
    if (SyncDescriptor(fds[part]) != 0) errnos[part] = errno;
  });
  const std::string* const paths[] = {&scratch, &page};
  for (size_t part = 0; part < 2; ++part) {
    if (errnos[part] != 0) {
      errno = errnos[part];
      return HostError(*paths[part]);
    }
  }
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

}  // namespace

struct PageDirectory::Place {
  Place(std::string pattern, std::string name)
      : file_name(std::move(name)),
        scratch(std::move(pattern), file_name),
        page(scratch.path() + "/" + file_name),
        file(-1) {}

  std::string dir;     // as given, for errors
  std::string target;  // the directory replaced, links followed
  std::string parent;
  std::string file_name;
  bool exists = false;
  ScratchDirectory scratch;
  std::string page;
  Descriptor file;
  Status failed;
};

PageDirectory::PageDirectory(std::unique_ptr<Place> place)
    : place_(std::move(place)) {}

PageDirectory::~PageDirectory() = default;

Result<std::unique_ptr<PageDirectory>> PageDirectory::Begin(
    const std::string& dir, std::string_view file_name) {
  std::string target = WithoutTrailingSlashes(dir);
  if (target.empty()) return MakeError(kBadFileName, dir);
  struct stat facts {};
  const bool exists = ::lstat(target.c_str(), &facts) == 0;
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
  std::string parent = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : target.substr(0, slash);
  std::string pattern = target + ".tmp-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return HostError(pattern);
  auto place =
      std::make_unique<Place>(std::move(pattern), std::string(file_name));
  place->dir = dir;
  place->target = std::move(target);
  place->parent = std::move(parent);
  place->exists = exists;
  const std::string& page = place->page;
  place->file.Reset(::open(page.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0666));
  if (place->file.get() < 0) return HostError(page);
  if (!mode) {
    Result<mode_t> beside = ModeBeside(place->file.get(), page);
    if (!beside) return beside.error();
    mode = *beside;
  }
  const std::string& scratch = place->scratch.path();
  if (::chmod(scratch.c_str(), *mode) != 0) return HostError(scratch);
  return std::unique_ptr<PageDirectory>(new PageDirectory(std::move(place)));
}

void PageDirectory::Append(std::string_view bytes) {
  Place& p = *place_;
  if (!p.failed || bytes.empty()) return;
  p.failed = WriteAll(p.file.get(), p.page, bytes, -1, {});
  // The sync in Commit then has less to wait for.
  if (p.failed) StartWritingOut(p.file.get());
}

Status PageDirectory::Commit() {
  Place& p = *place_;
  if (!p.failed) return p.failed;
  if (Status synced =
          SyncPageAndDirectory(p.file.get(), p.page, p.scratch.path());
      !synced)
    return synced;
  if (!p.file.Close()) return HostError(p.page);

  const std::string& scratch = p.scratch.path();
  // The directory the rename changes.
  const std::string* changed = &p.parent;
  if (!p.exists) {
    if (::rename(scratch.c_str(), p.target.c_str()) != 0)
      return HostError(p.dir);
    p.scratch.Release();
  } else if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, p.target.c_str(),
                         RENAME_EXCHANGE) == 0) {
    // The scratch path now names the old directory, which goes.
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // No exchange here: the page alone moves into the directory.
    const std::string in_place = p.target + "/" + p.file_name;
    if (::rename(p.page.c_str(), in_place.c_str()) != 0)
      return HostError(in_place);
    changed = &p.target;
  } else {
    return HostError(p.dir);
  }
  if (Status synced = SyncPath(*changed); !synced) return synced;
  p.scratch.Remove();
  return Status::Ok();
}

Status ReplaceDirectoryWithPage(const std::string& dir,
                                std::string_view file_name,
                                std::string_view bytes) {
  Result<std::unique_ptr<PageDirectory>> page =
      PageDirectory::Begin(dir, file_name);
  if (!page) return page.error();
  (*page)->Append(bytes);
  return (*page)->Commit();
}

}  // namespace zorvikan::platform
