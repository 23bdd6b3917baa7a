// The file-system interface the program works through. Paths are the program's
// own DOS-style paths; an implementation resolves drives and letter case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace zorvikan::platform {

// A file opened for reading from its start.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; 0 means the end of the file.
  [[nodiscard]] virtual Result<size_t> Read(char* buffer, size_t size) = 0;
  virtual const std::string& path() const = 0;

  // The size of a regular file when it was opened; nothing when not known.
  [[nodiscard]] virtual std::optional<uint64_t> OpenedSize() const {
    return std::nullopt;
  }
  // The size of a file that several threads may read at once with ReadAt (a
  // regular file on disk); nothing for a file that is read in order only.
  [[nodiscard]] virtual std::optional<uint64_t> SharedSize() {
    return std::nullopt;
  }
  // Reads up to `size` bytes at `offset`, fewer only at the end of the file,
  // without moving the position Read goes on from. Safe from several threads
  // at once, but only for a file that has a SharedSize.
  [[nodiscard]] virtual Result<size_t> ReadAt(uint64_t /*offset*/,
                                              char* /*buffer*/,
                                              size_t /*size*/) {
    return MakeError(kBadFileNameOrNumber, path(), "not open for shared reads");
  }
};

// A file that is written to, as far as reaching the disk goes.
class SyncableFile {
 public:
  virtual ~SyncableFile() = default;
  // Returns once what was written is on disk (with the file's directory
  // entry, for a file that may have just been created).
  [[nodiscard]] virtual Status Sync() = 0;
  // Starts writing what was written out to the disk and returns at once, so
  // that a Sync after it has less to wait for. Makes nothing durable and
  // reports nothing by itself: the Sync does.
  virtual void StartWriteBack() {}
};

// A file opened for writing (replaced or appended to). Close() reports what
// flushing found; a file destroyed without Close() is closed quietly.
class OutputFile : public SyncableFile {
 public:
  [[nodiscard]] virtual Status Write(std::string_view bytes) = 0;
  [[nodiscard]] virtual Status Close() = 0;
  virtual const std::string& path() const = 0;
};

// A file opened for random access in whole bytes.
class RandomFile : public SyncableFile {
 public:
  [[nodiscard]] virtual Result<uint64_t> Size() = 0;
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  [[nodiscard]] virtual Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                              size_t size) = 0;
  [[nodiscard]] virtual Status WriteAt(uint64_t offset,
                                       std::string_view bytes) = 0;
  [[nodiscard]] virtual Status Truncate(uint64_t size) = 0;
  virtual const std::string& path() const = 0;
};

// Syncs each of `files`, giving what each sync found, in order. Every file's
// write-back is started before the first sync waits, so that the disk takes
// them in one go and the later syncs find their work done.
[[nodiscard]] std::vector<Status> SyncTogether(
    std::span<SyncableFile* const> files);

// A sync that was begun and is not waited for yet. Destroying it waits for it.
class PendingSync {
 public:
  virtual ~PendingSync() = default;
  // Waits for the sync; gives what it found, and then what closing the file
  // found.
  [[nodiscard]] virtual Status Wait() = 0;
};

// Syncs `file` and then closes it; gives what the first that failed found.
[[nodiscard]] Status SyncAndClose(OutputFile& file);

// ReadWriteNoLink: read and write a file of the program's own (the ledger),
// which is never reached through a symbolic link, as a file it appends to.
enum class Access { ReadOnly, ReadWrite, ReadWriteNoLink };

// One entry of the current directory, as the directory listing needs it.
struct DirEntry {
  std::string name;  // the host's name, as spelled on disk
  uint64_t size = 0;
  LocalDateTime modified;  // local time
  bool is_directory = false;
};

// Told once, with the host's name of the lock file, that a lock has been
// waited for a while (about a second).
using LockWaitNotice = std::function<void(const std::string& lock_file)>;

// An advisory lock held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Files are regular files: a FIFO, a device or a directory where a file is
// opened or sized is an error (kPathFileAccessError, "not a regular file"),
// met without blocking. A file that is created or emptied (OpenOutput,
// OpenAppend, a file that OpenRandom or Lock creates) is never reached
// through a symbolic link; one in its place is an error of the same number.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading; a missing file is error 53.
  [[nodiscard]] virtual Result<std::unique_ptr<InputFile>> OpenInput(
      std::string_view path) = 0;
  // Creates the file, or empties an existing one.
  [[nodiscard]] virtual Result<std::unique_ptr<OutputFile>> OpenOutput(
      std::string_view path) = 0;
  // Opens for appending at the end; a missing file is created empty.
  [[nodiscard]] virtual Result<std::unique_ptr<OutputFile>> OpenAppend(
      std::string_view path) = 0;
  // Opens for random access; a missing file is created empty.
  [[nodiscard]] virtual Result<std::unique_ptr<RandomFile>> OpenRandom(
      std::string_view path, Access access) = 0;
  // Opens an existing file for random access, for reading only; nothing (a
  // null file) when its directory holds no file of that name. Creates
  // nothing, so that a user who may only read the files can use them.
  [[nodiscard]] virtual Result<std::unique_ptr<RandomFile>> OpenRandomIfExists(
      std::string_view path);
  // The size of a file, or nothing when there is no such file. Creates nothing.
  [[nodiscard]] virtual Result<std::optional<uint64_t>> FileSize(
      std::string_view path) = 0;
  // Deletes a file, for good once it returns; a missing file is error 53.
  [[nodiscard]] virtual Status Remove(std::string_view path) = 0;
  // Deletes a file that is no worse for coming back after a power loss (a
  // listing, an empty configuration file), without waiting for the disk.
  [[nodiscard]] virtual Status Discard(std::string_view path) {
    return Remove(path);
  }
  // Syncs `file` and then closes it, as Sync() and Close() do, while the
  // caller goes on: on a thread of its own where the file system has one to
  // spare. Nothing else uses the file meanwhile. By default both are done
  // before this returns.
  [[nodiscard]] virtual std::unique_ptr<PendingSync> SyncAndCloseAside(
      std::unique_ptr<OutputFile> file);
  // Replaces `to` by `from` in one step.
  [[nodiscard]] virtual Status Rename(std::string_view from,
                                      std::string_view to) = 0;
  // The files and directories of the current directory, in no particular order.
  [[nodiscard]] virtual Result<std::vector<DirEntry>>
  ListCurrentDirectory() = 0;
  // The same, but only the entries whose names match one of `patterns` (DOS
  // wildcards, as DIR matches them) need be given.
  [[nodiscard]] virtual Result<std::vector<DirEntry>>
  ListCurrentDirectoryMatching(std::span<const std::string_view> patterns);
  // The names in directory `path`, as spelled there, in no particular order;
  // an error where it cannot be listed (or the file system lists only the
  // current directory).
  [[nodiscard]] virtual Result<std::vector<std::string>> ListDirectory(
      std::string_view path);
  // The host's path of a program path, for messages; nothing where the
  // program's paths are the only ones there are.
  virtual std::optional<std::string> HostPathOf(std::string_view /*path*/) {
    return std::nullopt;
  }
  // The current directory's name as a listing heading shows it.
  virtual std::string CurrentDirectoryName() = 0;
  // Takes an exclusive advisory lock on `path` (created if missing), waiting at
  // most `wait_ms` milliseconds; error kLockTimeout when it stays taken. A
  // wait of about a second is told to `waiting` (when set), once. The lock
  // stays with the file that `path` names while it is held: deleting the
  // file then does not let a second lock be taken.
  [[nodiscard]] virtual Result<std::unique_ptr<FileLock>> Lock(
      std::string_view path, int wait_ms, const LockWaitNotice& waiting) = 0;
};

}  // namespace zorvikan::platform
