// An in-memory file system for the unit tests, the fuzz targets and the
// benchmarks: files are path -> bytes, names match without regard to case,
// open files keep their bytes after a removal (as on POSIX), every operation
// is recorded in order, and chosen operations can be made to fail with a
// chosen error number. No test framework is needed to use it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace zorvikan::testing {

class FakeFileSystem final : public platform::FileSystem {
 public:
  // Whether the operations are kept for a test to compare. Fuzz targets and
  // benchmarks, which run a great many, keep none; faults, crashes and hooks
  // work the same either way.
  enum class Record { kOperations, kNothing };

  explicit FakeFileSystem(Record record = Record::kOperations)
      : record_(record) {}

  struct Node {
    std::string name;  // as spelled when created
    std::string bytes;
    platform::LocalDateTime modified{1995, 12, 21, 21, 45, 0};
    bool is_directory = false;
  };

  // Puts a file in place (current directory when the path has no separator).
  void Create(const std::string& path, std::string bytes,
              platform::LocalDateTime modified = {1995, 12, 21, 21, 45, 0});
  void CreateDirectory(const std::string& path);
  bool Exists(const std::string& path) const;
  // The bytes of a file; throws std::out_of_range when it does not exist,
  // which fails the test that asked.
  std::string Read(const std::string& path) const;
  // The name the file was created with.
  std::string NameOf(const std::string& path) const;

  // Makes the next `times` operations named `op` ("OpenInput", "Write", ...)
  // on `path` ("*" for any) fail with `number`.
  void FailOn(const std::string& op, const std::string& path, int number,
              int times = 1);

  // Runs `action` once, when the operation "Op path" (exactly as recorded)
  // next happens: another program changing files in the middle of a run.
  void OnOperation(const std::string& operation, std::function<void()> action);
  // Runs `action` each time the operation happens, before it takes effect.
  void OnEveryOperation(const std::string& operation,
                        std::function<void()> action);

  // The next write to `path` (exactly as opened), by Write or WriteAt, puts
  // down only its first `keep` bytes and then fails with `number`: a disk
  // that fills up in the middle of a write.
  void CutNextWrite(const std::string& path, size_t keep, int number);
  // Whether that write has happened.
  bool write_cut() const { return cut_ && cut_->done; }

  // From the operation with this index on (counting from 0 over all
  // operations recorded so far), every operation fails with 57: the program
  // was killed there. With `torn`, a write at that index puts half its bytes
  // down first, as a power loss in the middle of a write may.
  void CrashAtOperation(size_t index, bool torn = false);
  void Revive() { crash_at_.reset(); }

  // Files opened for reading from now on can be read at any offset by
  // several threads at once, as regular files on disk can; such reads are
  // not recorded and cannot be made to fail.
  void AllowSharedReads() { shared_reads_ = true; }
  bool shared_reads() const { return shared_reads_; }
  // Used by the open files: whether the failing write is to be torn.
  bool TakeTornWrite();
  // Used by the open files: the bytes of a write to `path` that reach the
  // file, when it is the write to cut short (nothing otherwise).
  std::optional<std::string_view> TakeCut(const std::string& path,
                                          std::string_view bytes);
  // The error the write cut short gives.
  platform::Error CutError() const;

  // Every operation so far, as "Op path", in order (none when the file
  // system records nothing).
  const std::vector<std::string>& operations() const { return operations_; }
  void ClearOperations() {
    operations_.clear();
    operation_count_ = 0;
  }
  // Operations whose text starts with `prefix`.
  std::vector<std::string> OperationsStartingWith(
      const std::string& prefix) const;

  platform::Result<std::unique_ptr<platform::InputFile>> OpenInput(
      std::string_view path) override;
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenOutput(
      std::string_view path) override;
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenAppend(
      std::string_view path) override;
  platform::Result<std::unique_ptr<platform::RandomFile>> OpenRandom(
      std::string_view path, platform::Access access) override;
  // Recorded as "OpenRandomIfExists <path>"; a missing file gives nothing.
  platform::Result<std::unique_ptr<platform::RandomFile>> OpenRandomIfExists(
      std::string_view path) override;
  platform::Result<std::optional<uint64_t>> FileSize(
      std::string_view path) override;
  platform::Status Remove(std::string_view path) override;
  platform::Status Rename(std::string_view from, std::string_view to) override;
  platform::Result<std::vector<platform::DirEntry>> ListCurrentDirectory()
      override;
  // Recorded as "List <path>": the files whose path is `path` and a name.
  platform::Result<std::vector<std::string>> ListDirectory(
      std::string_view path) override;
  std::string CurrentDirectoryName() override { return "C:\\VBBS"; }
  platform::Result<std::unique_ptr<platform::FileLock>> Lock(
      std::string_view path, int wait_ms,
      const platform::LockWaitNotice& waiting) override;

  // Used by the open files; records the operation and applies injected faults.
  platform::Status Check(const std::string& op, const std::string& path);

 private:
  struct Fault {
    std::string op;
    std::string path;
    int number;
    int times;
  };
  struct Hook {
    std::string operation;
    std::function<void()> action;
    bool every;
  };
  struct Cut {
    std::string path;
    size_t keep;
    int number;
    bool done = false;
  };

  static std::string Key(std::string_view path);
  std::shared_ptr<Node> Find(std::string_view path) const;
  std::shared_ptr<Node> FindOrCreate(std::string_view path);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  Record record_;
  bool shared_reads_ = false;
  std::vector<std::string> operations_;
  size_t operation_count_ = 0;  // since the last ClearOperations
  std::vector<Fault> faults_;
  std::optional<size_t> crash_at_;
  bool torn_crash_ = false;
  bool torn_pending_ = false;
  std::vector<Hook> hooks_;
  std::optional<Cut> cut_;
};

}  // namespace zorvikan::testing
