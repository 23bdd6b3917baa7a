// POSIX implementation of the file-system interface.
#include "platform/real_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/descriptor.hpp"
#include "platform/file_sync.hpp"

namespace zorvikan::platform {
namespace {

// Makes a file's creation or removal durable: syncs the directory that holds
// it.
void SyncDirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixInputFile final : public InputFile {
 public:
  // `size`: the size of a regular file when it was opened.
  PosixInputFile(int fd, std::string path, std::optional<uint64_t> size)
      : fd_(fd), path_(std::move(path)), size_(size) {}
  Result<size_t> Read(char* buffer, size_t size) override {
    if (at_end_) return size_t{0};
    for (;;) {
      ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) {
        offset_ += static_cast<uint64_t>(n);
        // A regular file read past the size it had gives less than asked
        // only at its end: the read that would find nothing is saved. (One
        // short in the middle, as some network file systems give, is not
        // taken for the end.)
        if (size_ && static_cast<size_t>(n) < size && offset_ >= *size_)
          at_end_ = true;
        return static_cast<size_t>(n);
      }
      if (errno != EINTR) return ErrorFromErrno(path_, errno, "cannot read");
    }
  }
  const std::string& path() const override { return path_; }
  std::optional<uint64_t> OpenedSize() const override { return size_; }
  // Only regular files are opened; the size is the one they had then.
  std::optional<uint64_t> SharedSize() override { return size_; }
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_.get(), buffer + done, size - done,
                                static_cast<off_t>(offset + done));
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFromErrno(path_, errno, "cannot read");
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  Descriptor fd_;
  std::string path_;
  std::optional<uint64_t> size_;
  uint64_t offset_ = 0;
  bool at_end_ = false;
};

class PosixOutputFile final : public OutputFile {
 public:
  // `new_entry`: the file may have just been created, so that a sync must
  // make its directory entry durable too.
  PosixOutputFile(int fd, std::string path, std::string host, bool new_entry)
      : fd_(fd),
        path_(std::move(path)),
        host_(std::move(host)),
        new_entry_(new_entry) {}
  Status Write(std::string_view bytes) override {
    if (fd_.get() < 0)
      return MakeError(kBadFileNameOrNumber, path_, "file is closed");
    return WriteAll(fd_.get(), path_, bytes, -1, "cannot write");
  }
  // Syncs the directory entry too when the file may be new, so that a file
  // just created survives a power loss along with its contents. The
  // directory comes second: the file's sync has most often taken its new
  // entry to disk already (one journal commit holds both), and a thread to
  // sync it beside the file saves nothing.
  Status Sync() override {
    if (fd_.get() >= 0 && ::fsync(fd_.get()) != 0) {
      return ErrorFromErrno(path_, errno, "cannot sync");
    }
    if (new_entry_) SyncDirectoryOf(host_);
    return Status::Ok();
  }
  void StartWriteBack() override { StartWritingOut(fd_.get()); }
  Status Close() override {
    int fd = fd_.Release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
      return ErrorFromErrno(path_, errno, "cannot close");
    }
    return Status::Ok();
  }
  const std::string& path() const override { return path_; }

 private:
  Descriptor fd_;
  std::string path_;
  std::string host_;
  bool new_entry_;
};

class PosixRandomFile final : public RandomFile {
 public:
  PosixRandomFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  Result<uint64_t> Size() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0)
      return ErrorFromErrno(path_, errno, "cannot stat");
    return static_cast<uint64_t>(st.st_size);
  }
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::pread(fd_.get(), buffer + done, size - done,
                          static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFromErrno(path_, errno, "cannot read");
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  Status WriteAt(uint64_t offset, std::string_view bytes) override {
    return WriteAll(fd_.get(), path_, bytes, static_cast<int64_t>(offset),
                    "cannot write");
  }
  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) {
      return ErrorFromErrno(path_, errno, "cannot truncate");
    }
    return Status::Ok();
  }
  Status Sync() override {
    if (::fsync(fd_.get()) != 0)
      return ErrorFromErrno(path_, errno, "cannot sync");
    return Status::Ok();
  }
  void StartWriteBack() override { StartWritingOut(fd_.get()); }
  const std::string& path() const override { return path_; }

 private:
  Descriptor fd_;
  std::string path_;
};

// An output file's sync and close on a thread of their own.
class SyncOnThread final : public PendingSync {
 public:
  explicit SyncOnThread(std::unique_ptr<OutputFile> file)
      : file_(std::move(file)) {
    try {
      thread_ = std::jthread([this] { status_ = SyncAndClose(*file_); });
    } catch (const std::system_error&) {
      status_ = SyncAndClose(*file_);  // no thread to be had: synced here
    }
  }
  Status Wait() override {
    if (thread_.joinable()) thread_.join();
    return status_;
  }

 private:
  std::unique_ptr<OutputFile> file_;
  Status status_;
  std::jthread thread_;  // last: joined before the rest goes
};

// How long a lock is waited for before the wait is told.
constexpr int kLockNoticeMs = 1000;

// The lock file's lock, and its directory's where there is one. Closing a
// descriptor unlocks it.
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int file, int directory) : file_(file), directory_(directory) {}

 private:
  Descriptor file_;
  Descriptor directory_;
};

std::string DirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return host_path.substr(0, slash + 1);
}

// Whether `host_path` names the file that `opened` describes.
bool NamesFile(const std::string& host_path, const struct stat& opened) {
  struct stat named {};
  return ::stat(host_path.c_str(), &named) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// How reading a directory's names went.
struct NamesRead {
  int error = 0;        // errno; 0 when read to its end
  bool opened = false;  // whether the directory could be opened
};

// Reads the names in directory `dir` ("" for the current one), "." and ".."
// left out, into `names`: one descriptor and its getdents64 reads, with no
// stat of the directory such as opendir makes. A read that fails is an
// error, never taken for the end: a directory listed in part would lose
// files.
NamesRead ReadNames(const std::string& dir, std::vector<std::string>& names) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {errno, false};
  Descriptor guard(fd);
  constexpr size_t kBlock = 32768;
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  for (;;) {
    const ssize_t got = ::getdents64(fd, block.get(), kBlock);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {errno, true};
    }
    if (got == 0) return {0, true};
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.get() + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry->d_reclen;
    }
  }
}

// `name` in host directory `dir` ("" for the current one).
std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Only regular files are read and written: a FIFO would block the run in
// open() or read() for ever, a device such as /dev/zero would never end. The
// file is opened without blocking, checked, and only then read or written.
Error NotARegularFile(const std::string& path, const struct stat& st) {
  return S_ISDIR(st.st_mode)
             ? ErrorFromErrno(path, EISDIR, "not a regular file")
             : MakeError(kPathFileAccessError, path, "not a regular file");
}

// A file the program creates or empties is never reached through a symbolic
// link, which could point anywhere outside the board.
Error ASymbolicLink(const std::string& path) {
  return MakeError(kPathFileAccessError, path,
                   "a symbolic link, not followed to write a file");
}

bool IsSymbolicLink(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens a regular file. `opened`, when given, is set to what the one fstat
// of the new descriptor found.
Result<int> OpenDescriptor(const std::string& host, const std::string& path,
                           int flags, struct stat* opened = nullptr) {
  const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int error = errno;
    // O_NOFOLLOW finds a link as ELOOP; with O_CREAT | O_EXCL, as EEXIST.
    if ((error == ELOOP && (flags & O_NOFOLLOW) != 0) ||
        (error == EEXIST && (flags & O_EXCL) != 0)) {
      if (IsSymbolicLink(host)) return ASymbolicLink(path);
    }
    // A FIFO opened for writing without blocking and without a reader; a
    // directory opened for writing.
    struct stat st {};
    if ((error == ENXIO || error == EISDIR) && ::stat(host.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode)) {
      return NotARegularFile(path, st);
    }
    return ErrorFromErrno(path, error, "cannot open");
  }
  Descriptor guard(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrorFromErrno(path, errno, "cannot stat");
  if (!S_ISREG(st.st_mode)) return NotARegularFile(path, st);
  // O_NONBLOCK stays: it changes nothing in reading and writing a regular
  // file, and a descriptor of anything else has been closed by now.
  if (opened != nullptr) *opened = st;
  return guard.Release();
}

// Opens an existing file (through a link, as sysops link files on purpose)
// or, when there is none, creates it, never through a link.
Result<int> OpenOrCreate(const std::string& host, const std::string& path,
                         int flags, struct stat* opened = nullptr) {
  for (int attempt = 0;; ++attempt) {
    Result<int> fd = OpenDescriptor(host, path, flags, opened);
    if (fd || fd.error().host_errno != ENOENT) return fd;
    fd = OpenDescriptor(host, path, flags | O_CREAT | O_EXCL, opened);
    // Created by someone else in between: opened as it is, once more.
    if (fd || fd.error().host_errno != EEXIST || attempt > 0) return fd;
  }
}

Result<std::unique_ptr<InputFile>> OpenInputAt(const std::string& host,
                                               std::string_view path) {
  struct stat st {};
  Result<int> fd = OpenDescriptor(host, std::string(path), O_RDONLY, &st);
  if (!fd) return fd.error();
  return std::unique_ptr<InputFile>(std::make_unique<PosixInputFile>(
      *fd, std::string(path), static_cast<uint64_t>(st.st_size)));
}

LocalDateTime ToLocal(time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace

RealFileSystem::RealFileSystem(DriveLookup drives)
    : drives_(std::move(drives)) {}

DriveLookup RealFileSystem::EnvironmentDrives() {
  return [](char drive) -> std::optional<std::string> {
    std::string name = "ZORVIKAN_DRIVE_";
    name += drive;
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

namespace {

// The host path of the first `count` components of `split`, spelled as the
// program spells them: "" for none of a relative path.
std::string SpelledPrefix(const SplitPath& split, size_t count) {
  std::string spelled = split.absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i)
    spelled = JoinHost(spelled, split.components[i]);
  return spelled;
}

// The host path whose components are spelled as the program spells them.
std::string Spelled(const SplitPath& split) {
  std::string spelled = SpelledPrefix(split, split.components.size());
  return spelled.empty() ? "." : spelled;
}

}  // namespace

const std::string* RealFileSystem::Listing::Find(std::string_view name) const {
  for (const std::string& entry : names) {
    if (entry == name) return &entry;
  }
  for (const std::string& entry : names) {
    if (EqualsIgnoringCase(entry, name)) return &entry;
  }
  return nullptr;
}

Result<std::string> RealFileSystem::SpelledHostPath(
    std::string_view path) const {
  return DosHostPath(path, drives_);
}

Result<RealFileSystem::Listing*> RealFileSystem::DirectoryListing(
    const std::string& spelled) {
  if (auto known = listings_.find(spelled); known != listings_.end())
    return &known->second;
  Listing listing;
  listing.host = spelled;
  NamesRead read = ReadNames(listing.host, listing.names);
  if (!read.opened && (read.error == ENOENT || read.error == ENOTDIR) &&
      !spelled.empty() && spelled != "/") {
    // Not there as spelled: the directory that holds it may have it in
    // another letter case.
    const size_t slash = spelled.rfind('/');
    const std::string holder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                            : spelled.substr(0, slash);
    const std::string_view name = std::string_view(spelled).substr(
        slash == std::string::npos ? 0 : slash + 1);
    if (name != "." && name != "..") {
      Result<Listing*> above = DirectoryListing(holder);
      if (!above) return above.error();
      const std::string* on_disk =
          (*above)->listed ? (*above)->Find(name) : nullptr;
      std::string host =
          JoinHost((*above)->host, on_disk != nullptr ? *on_disk : name);
      if (host != spelled) {
        listing.host = std::move(host);
        listing.names.clear();
        read = ReadNames(listing.host, listing.names);
      }
    }
  }
  if (read.opened && read.error != 0) {
    return ErrorFromErrno(listing.host.empty() ? "." : listing.host, read.error,
                          "cannot read the directory");
  }
  listing.error = read.error;
  listing.listed = read.error == 0;
  listing.exists = listing.listed;
  if (!listing.listed && read.error != ENOENT && read.error != ENOTDIR) {
    // There, but not to be read (a directory of mode 311, say).
    struct stat st {};
    listing.exists =
        ::stat(listing.host.empty() ? "." : listing.host.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode);
  }
  return &listings_.emplace(spelled, std::move(listing)).first->second;
}

Result<RealFileSystem::Resolved> RealFileSystem::Resolve(
    std::string_view path) {
  Result<SplitPath> split = SplitDosPath(path, drives_);
  if (!split) return split.error();
  Resolved resolved;
  if (split->components.empty()) {
    resolved.host = Spelled(*split);
    return resolved;
  }
  const std::string& name = split->components.back();
  const std::lock_guard lock(listings_mutex_);
  Result<Listing*> directory =
      DirectoryListing(SpelledPrefix(*split, split->components.size() - 1));
  if (!directory) return directory.error();
  const std::string* on_disk = nullptr;
  resolved.directory_exists = (*directory)->exists;
  if (name != "." && name != "..") {
    resolved.directory = *directory;
    if ((*directory)->listed) on_disk = (*directory)->Find(name);
  }
  resolved.name = on_disk != nullptr ? *on_disk : name;
  resolved.host = JoinHost((*directory)->host, resolved.name);
  return resolved;
}

void RealFileSystem::Created(const Resolved& file) {
  if (file.directory == nullptr) return;
  const std::lock_guard lock(listings_mutex_);
  std::vector<std::string>& names = file.directory->names;
  if (file.directory->listed &&
      std::find(names.begin(), names.end(), file.name) == names.end()) {
    names.push_back(file.name);
  }
}

void RealFileSystem::Removed(const Resolved& file) {
  if (file.directory == nullptr) return;
  const std::lock_guard lock(listings_mutex_);
  std::erase(file.directory->names, file.name);
}

Result<std::string> RealFileSystem::ResolveHostPath(std::string_view path) {
  Result<Resolved> resolved = Resolve(path);
  if (!resolved) return resolved.error();
  return std::move(resolved->host);
}

Result<std::unique_ptr<InputFile>> RealFileSystem::OpenInput(
    std::string_view path) {
  // A file that opens as spelled is the one the search would find.
  Result<std::string> spelled = SpelledHostPath(path);
  std::optional<Result<std::unique_ptr<InputFile>>> as_spelled;
  if (spelled) {
    as_spelled = OpenInputAt(*spelled, path);
    if (*as_spelled) return std::move(*as_spelled);
  }
  Result<std::string> host = ResolveHostPath(path);
  if (!host) return host.error();
  // The same path again would fail again.
  if (as_spelled && *host == *spelled) return std::move(*as_spelled);
  return OpenInputAt(*host, path);
}

Result<std::unique_ptr<OutputFile>> RealFileSystem::OpenOutput(
    std::string_view path) {
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  Result<int> fd = OpenDescriptor(file->host, std::string(path),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (!fd) return fd.error();
  Created(*file);
  return std::unique_ptr<OutputFile>(std::make_unique<PosixOutputFile>(
      *fd, std::string(path), file->host, true));
}

Result<std::unique_ptr<OutputFile>> RealFileSystem::OpenAppend(
    std::string_view path) {
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  // An existing file is opened as it is; only a missing one is created.
  // Neither is reached through a link.
  bool created = false;
  Result<int> fd = OpenDescriptor(file->host, std::string(path),
                                  O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (!fd && fd.error().host_errno == ENOENT) {
    created = true;
    fd = OpenDescriptor(file->host, std::string(path),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
  }
  if (!fd) return fd.error();
  Created(*file);
  return std::unique_ptr<OutputFile>(std::make_unique<PosixOutputFile>(
      *fd, std::string(path), file->host, created));
}

Result<std::unique_ptr<RandomFile>> RealFileSystem::OpenRandom(
    std::string_view path, Access access) {
  int flags = O_RDWR;
  if (access == Access::ReadOnly) flags = O_RDONLY;
  if (access == Access::ReadWriteNoLink) flags |= O_NOFOLLOW;
  // A file that opens as spelled is the one the search would find.
  if (Result<std::string> spelled = SpelledHostPath(path); spelled) {
    Result<int> fd = OpenDescriptor(*spelled, std::string(path), flags);
    if (fd) {
      return std::unique_ptr<RandomFile>(
          std::make_unique<PosixRandomFile>(*fd, std::string(path)));
    }
    if (fd.error().host_errno != ENOENT) return fd.error();
  }
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  Result<int> fd = OpenOrCreate(file->host, std::string(path), flags);
  if (!fd) return fd.error();
  Created(*file);
  return std::unique_ptr<RandomFile>(
      std::make_unique<PosixRandomFile>(*fd, std::string(path)));
}

Result<std::unique_ptr<RandomFile>> RealFileSystem::OpenRandomIfExists(
    std::string_view path) {
  // A file that opens as spelled is the one the search would find.
  Result<std::string> spelled = SpelledHostPath(path);
  std::optional<Result<int>> as_spelled;
  if (spelled) {
    as_spelled = OpenDescriptor(*spelled, std::string(path), O_RDONLY);
    if (*as_spelled) {
      return std::unique_ptr<RandomFile>(
          std::make_unique<PosixRandomFile>(**as_spelled, std::string(path)));
    }
    if (as_spelled->error().host_errno != ENOENT) return as_spelled->error();
  }
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  // The same path again would fail again.
  Result<int> fd =
      as_spelled && file->host == *spelled
          ? std::move(*as_spelled)
          : OpenDescriptor(file->host, std::string(path), O_RDONLY);
  if (!fd) {
    // Only the file itself may be missing: a directory that is not there is
    // the error it always was.
    if (fd.error().host_errno == ENOENT && file->directory_exists)
      return std::unique_ptr<RandomFile>();
    return fd.error();
  }
  return std::unique_ptr<RandomFile>(
      std::make_unique<PosixRandomFile>(*fd, std::string(path)));
}

Result<std::optional<uint64_t>> RealFileSystem::FileSize(
    std::string_view path) {
  const auto size_of =
      [&](const struct stat& st) -> Result<std::optional<uint64_t>> {
    if (!S_ISREG(st.st_mode)) return NotARegularFile(std::string(path), st);
    return std::optional<uint64_t>(static_cast<uint64_t>(st.st_size));
  };
  // A file found as spelled is the one the search would find.
  Result<std::string> spelled = SpelledHostPath(path);
  int error = 0;
  if (spelled) {
    struct stat st {};
    if (::stat(spelled->c_str(), &st) == 0) return size_of(st);
    error = errno;
  }
  Result<std::string> host = ResolveHostPath(path);
  if (!host) return host.error();
  // The same path again would not be found again.
  if (!spelled || *host != *spelled) {
    struct stat st {};
    if (::stat(host->c_str(), &st) == 0) return size_of(st);
    error = errno;
  }
  if (error == ENOENT) return std::optional<uint64_t>();
  return ErrorFromErrno(std::string(path), error, "cannot stat");
}

Status RealFileSystem::Remove(std::string_view path) {
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  if (::unlink(file->host.c_str()) != 0)
    return ErrorFromErrno(std::string(path), errno, "cannot delete");
  Removed(*file);
  SyncDirectoryOf(file->host);
  return Status::Ok();
}

std::unique_ptr<PendingSync> RealFileSystem::SyncAndCloseAside(
    std::unique_ptr<OutputFile> file) {
  return std::make_unique<SyncOnThread>(std::move(file));
}

Status RealFileSystem::Discard(std::string_view path) {
  Result<Resolved> file = Resolve(path);
  if (!file) return file.error();
  if (::unlink(file->host.c_str()) != 0)
    return ErrorFromErrno(std::string(path), errno, "cannot delete");
  Removed(*file);
  return Status::Ok();
}

Status RealFileSystem::Rename(std::string_view from, std::string_view to) {
  Result<Resolved> from_file = Resolve(from);
  if (!from_file) return from_file.error();
  Result<Resolved> to_file = Resolve(to);
  if (!to_file) return to_file.error();
  if (::rename(from_file->host.c_str(), to_file->host.c_str()) != 0) {
    return ErrorFromErrno(std::string(to), errno, "cannot rename");
  }
  Removed(*from_file);
  Created(*to_file);
  return Status::Ok();
}

Result<std::vector<std::string>> RealFileSystem::ListDirectory(
    std::string_view path) {
  Result<SplitPath> split = SplitDosPath(path, drives_);
  if (!split) return split.error();
  const std::lock_guard lock(listings_mutex_);
  Result<Listing*> listing =
      DirectoryListing(SpelledPrefix(*split, split->components.size()));
  if (!listing) return listing.error();
  if (!(*listing)->listed)
    return ErrorFromErrno(std::string(path), (*listing)->error, "cannot list");
  return (*listing)->names;
}

Result<std::vector<DirEntry>> RealFileSystem::ListHere(
    const std::span<const std::string_view>* patterns) {
  Listing here;
  const NamesRead read = ReadNames("", here.names);
  if (read.error != 0) {
    return ErrorFromErrno(".", read.error,
                          read.opened ? "cannot read the directory"
                                      : "cannot list the directory");
  }
  std::vector<DirEntry> entries;
  for (const std::string& name : here.names) {
    if (patterns != nullptr && !MatchesAnyWildcard(name, *patterns)) continue;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
      continue;  // a dangling link lists nothing
    entries.push_back(DirEntry{name, static_cast<uint64_t>(st.st_size),
                               ToLocal(st.st_mtime), S_ISDIR(st.st_mode)});
  }
  // The freshest listing of the current directory answers its lookups.
  here.listed = true;
  here.exists = true;
  const std::lock_guard lock(listings_mutex_);
  listings_.insert_or_assign(std::string(), std::move(here));
  return entries;
}

Result<std::vector<DirEntry>> RealFileSystem::ListCurrentDirectory() {
  return ListHere(nullptr);
}

Result<std::vector<DirEntry>> RealFileSystem::ListCurrentDirectoryMatching(
    std::span<const std::string_view> patterns) {
  return ListHere(&patterns);
}

std::optional<std::string> RealFileSystem::HostPathOf(std::string_view path) {
  Result<std::string> host = ResolveHostPath(path);
  if (!host) return std::nullopt;
  return *host;
}

std::string RealFileSystem::CurrentDirectoryName() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

// The lock is the lock file's, so that other tools (flock(1)) can hold it
// too; a run holds it only while the lock file's name still names the file
// it locked, and the directory that holds the lock file is locked as well.
// So a lock file deleted or replaced while a run waits for it, or while a
// run holds it, lets no second run in: a waiter that got the old file tries
// again on the new one, and every run also needs the directory.
Result<std::unique_ptr<FileLock>> RealFileSystem::Lock(
    std::string_view path, int wait_ms, const LockWaitNotice& waiting) {
  Result<Resolved> lock_file = Resolve(path);
  if (!lock_file) return lock_file.error();
  const std::string* const host = &lock_file->host;
  const std::string name(path);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(wait_ms);
  const auto notice_at = start + std::chrono::milliseconds(kLockNoticeMs);
  bool noticed = false;
  // Gives whether the wait is over.
  auto wait = [&]() -> bool {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return true;
    if (!noticed && now >= notice_at) {
      noticed = true;
      if (waiting) waiting(*host);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return false;
  };
  const std::string dir = DirectoryOf(*host);
  for (;;) {
    struct stat opened {};
    Result<int> fd = OpenOrCreate(*host, name, O_RDWR, &opened);
    if (!fd) return fd.error();
    Created(*lock_file);
    Descriptor file(*fd);
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR)
        return ErrorFromErrno(name, errno, "cannot lock");
      if (wait()) return MakeError(kLockTimeout, name);
    }
    if (!NamesFile(*host, opened)) {
      // Deleted or replaced before the lock came: lock what the name names
      // now.
      if (wait()) return MakeError(kLockTimeout, name);
      continue;
    }
    // A directory that cannot be opened for reading (mode 311), or a file
    // system that cannot lock a directory (NFS), leaves the lock file
    // alone to keep runs apart, as it always did.
    Descriptor directory(
        ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (directory.get() >= 0 &&
           ::flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        directory.Reset();
      } else if (wait()) {
        return MakeError(kLockTimeout, name);
      }
    }
    return std::unique_ptr<FileLock>(
        std::make_unique<PosixFileLock>(file.Release(), directory.Release()));
  }
}

}  // namespace zorvikan::platform
