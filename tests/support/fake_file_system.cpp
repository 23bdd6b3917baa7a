// The in-memory file system of the unit tests, fuzz targets and benchmarks.
#include "support/fake_file_system.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/dos_path.hpp"

namespace zorvikan::testing {
namespace {

using platform::Error;
using platform::MakeError;
using platform::Result;
using platform::Status;

// An open file shares its Node with the file system. It therefore sees bytes written through other
// handles, and can go on reading after Remove or Rename. The reference to the file system means
// that it must outlive its open files.
class FakeInput final : public platform::InputFile {
 public:
  FakeInput(FakeFileSystem& fs, std::shared_ptr<FakeFileSystem::Node> node,
            std::string path)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)) {}
  Result<size_t> Read(char* buffer, size_t size) override {
    if (Status s = fs_.Check("Read", path_); !s) return s.error();
    // Gives what is left when less than `size` remains: at offset 8 of 10 bytes, a read of 4 gives
    // 2, and the next gives 0, the end of the file.
    const size_t n = std::min(
        size, node_->bytes.size() - std::min(offset_, node_->bytes.size()));
    node_->bytes.copy(buffer, n, offset_);
    offset_ += n;
    return n;
  }
  const std::string& path() const override { return path_; }
  std::optional<uint64_t> OpenedSize() const override {
    return node_->bytes.size();
  }
  // Asks the file system's setting on every call. No size means that shared reading is off.
  std::optional<uint64_t> SharedSize() override {
    if (!fs_.shared_reads()) return std::nullopt;
    return node_->bytes.size();
  }
  // Leaves offset_ alone and does not go through Check, so these reads are not counted or recorded
  // and cannot meet a fault, hook or crash. An offset past the end gives 0 bytes.
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t size) override {
    const std::string& bytes = node_->bytes;
    const size_t at = std::min<size_t>(offset, bytes.size());
    const size_t n = std::min(size, bytes.size() - at);
    bytes.copy(buffer, n, at);
    return n;
  }

 private:
  FakeFileSystem& fs_;
  std::shared_ptr<FakeFileSystem::Node> node_;
  std::string path_;
  size_t offset_ = 0;
};

// Only ever appends; whether the file starts empty is settled by OpenOutput or OpenAppend. Bytes
// reach the node at once, so Sync and Close do nothing but give Check a chance to fail.
class FakeOutput final : public platform::OutputFile {
 public:
  FakeOutput(FakeFileSystem& fs, std::shared_ptr<FakeFileSystem::Node> node,
             std::string path)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)) {}
  Status Write(std::string_view bytes) override {
    // A failed write stores nothing, except at a torn crash, where the first half stays: 4 bytes
    // of 9.
    if (Status s = fs_.Check("Write", path_); !s) {
      if (fs_.TakeTornWrite())
        node_->bytes.append(bytes.substr(0, bytes.size() / 2));
      return s;
    }
    // Reached only when Check passed, so an injected fault does not use up a waiting cut.
    if (auto cut = fs_.TakeCut(path_, bytes)) {
      node_->bytes.append(*cut);
      return fs_.CutError();
    }
    node_->bytes.append(bytes);
    return Status::Ok();
  }
  Status Sync() override { return fs_.Check("Sync", path_); }
  Status Close() override { return fs_.Check("Close", path_); }
  const std::string& path() const override { return path_; }

 private:
  FakeFileSystem& fs_;
  std::shared_ptr<FakeFileSystem::Node> node_;
  std::string path_;
};

class FakeRandom final : public platform::RandomFile {
 public:
  FakeRandom(FakeFileSystem& fs, std::shared_ptr<FakeFileSystem::Node> node,
             std::string path, bool writable)
      : fs_(fs),
        node_(std::move(node)),
        path_(std::move(path)),
        writable_(writable) {}
  // Does not go through Check, so asking for the size does not shift the operation numbers that
  // CrashAtOperation counts by.
  Result<uint64_t> Size() override {
    return static_cast<uint64_t>(node_->bytes.size());
  }
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t size) override {
    if (Status s = fs_.Check("ReadAt", path_); !s) return s.error();
    // Reading at or past the end is no error and gives 0 bytes. The test also keeps the
    // subtraction below from wrapping.
    if (offset >= node_->bytes.size()) return size_t{0};
    const size_t n = std::min<size_t>(size, node_->bytes.size() - offset);
    node_->bytes.copy(buffer, n, offset);
    return n;
  }
  Status WriteAt(uint64_t offset, std::string_view bytes) override {
    // Comes before Check, so a write refused here is neither counted nor recorded and uses up no
    // fault.
    if (!writable_)
      return MakeError(platform::kPermissionDenied, path_, "opened read-only");
    if (Status s = fs_.Check("WriteAt", path_); !s) {
      if (fs_.TakeTornWrite()) Put(offset, bytes.substr(0, bytes.size() / 2));
      return s;
    }
    if (auto cut = fs_.TakeCut(path_, bytes)) {
      Put(offset, *cut);
      return fs_.CutError();
    }
    Put(offset, bytes);
    return Status::Ok();
  }
  Status Truncate(uint64_t size) override {
    if (Status s = fs_.Check("Truncate", path_); !s) return s;
    // A larger size lengthens the file with zero bytes.
    node_->bytes.resize(size);
    return Status::Ok();
  }
  Status Sync() override { return fs_.Check("Sync", path_); }
  const std::string& path() const override { return path_; }

 private:
  // Overwrites in place and lengthens the file when needed. Two bytes at offset 5 of a 3-byte file
  // make it 7 long, with bytes 3 and 4 zero. The resize must come first, because replace throws
  // when the offset lies past the end.
  void Put(uint64_t offset, std::string_view bytes) {
    if (node_->bytes.size() < offset + bytes.size())
      node_->bytes.resize(offset + bytes.size());
    node_->bytes.replace(offset, bytes.size(), bytes);
  }

  FakeFileSystem& fs_;
  std::shared_ptr<FakeFileSystem::Node> node_;
  std::string path_;
  bool writable_;
};

// Holds nothing and excludes nobody: two locks on one path can exist together.
class FakeLock final : public platform::FileLock {};

}  // namespace

// Makes the different spellings of a path meet in one map entry: "./data/a.dat" becomes
// "DATA\A.DAT". Slashes are turned first, so that "./" is also seen as the prefix to drop. Just
// one such prefix is removed.
std::string FakeFileSystem::Key(std::string_view path) {
  std::string key = platform::AsciiUpper(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  if (key.rfind(".\\", 0) == 0) key.erase(0, 2);
  return key;
}

// Sets up a file without passing Check, so it does not count as an operation. An existing entry
// gets a new node, and files already open keep the old one. Parent directories need not exist.
void FakeFileSystem::Create(const std::string& path, std::string bytes,
                            platform::LocalDateTime modified) {
  auto node = std::make_shared<Node>();
  node->name = path;
  node->bytes = std::move(bytes);
  node->modified = modified;
  nodes_[Key(path)] = node;
}

void FakeFileSystem::CreateDirectory(const std::string& path) {
  auto node = std::make_shared<Node>();
  node->name = path;
  node->is_directory = true;
  nodes_[Key(path)] = node;
}

bool FakeFileSystem::Exists(const std::string& path) const {
  return Find(path) != nullptr;
}

// For the test's own look at the contents: it passes no Check and throws when the file is missing.
std::string FakeFileSystem::Read(const std::string& path) const {
  std::shared_ptr<Node> node = Find(path);
  if (!node) throw std::out_of_range("no file " + path);
  return node->bytes;
}

std::string FakeFileSystem::NameOf(const std::string& path) const {
  std::shared_ptr<Node> node = Find(path);
  return node ? node->name : std::string();
}

// Faults add up, and the first one that matches with `times` left is used. The path "*" matches
// any path.
void FakeFileSystem::FailOn(const std::string& op, const std::string& path,
                            int number, int times) {
  faults_.push_back(Fault{op, path, number, times});
}

// Finds something only while record_ is kOperations. Entries read "Write NAME", so the prefix
// "Write" also matches WriteAt, while "Write " with its space does not.
std::vector<std::string> FakeFileSystem::OperationsStartingWith(
    const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& op : operations_) {
    if (op.rfind(prefix, 0) == 0) out.push_back(op);
  }
  return out;
}

// `operation` must equal the recorded form exactly, operation, space and path, letter case
// included. The action runs once, just before the operation takes effect.
void FakeFileSystem::OnOperation(const std::string& operation,
                                 std::function<void()> action) {
  hooks_.push_back(Hook{operation, std::move(action), false});
}

// The action stays in place after running, so one that performs the same operation itself would
// set itself off again.
void FakeFileSystem::OnEveryOperation(const std::string& operation,
                                      std::function<void()> action) {
  hooks_.push_back(Hook{operation, std::move(action), true});
}

// Only one cut can wait; a second call replaces the first. The path must be spelled just as the
// file was opened.
void FakeFileSystem::CutNextWrite(const std::string& path, size_t keep,
                                  int number) {
  cut_ = Cut{path, keep, number};
}

std::optional<std::string_view> FakeFileSystem::TakeCut(
    const std::string& path, std::string_view bytes) {
  if (!cut_ || cut_->done || cut_->path != path) return std::nullopt;
  // Marked as done and not erased, because CutError still needs the path and number. Keeping 3 of
  // 10 bytes stores 3; keeping 20 stores all 10, and the write is still reported as failed.
  cut_->done = true;
  return bytes.substr(0, std::min(cut_->keep, bytes.size()));
}

// To be called only after TakeCut gave a value, since it reads cut_ without testing it.
platform::Error FakeFileSystem::CutError() const {
  return MakeError(cut_->number, cut_->path, "cannot write");
}

// The index counts from 0, in the order in which operations reach Check.
void FakeFileSystem::CrashAtOperation(size_t index, bool torn) {
  crash_at_ = index;
  torn_crash_ = torn;
}

// Clears the mark as it reads it, so one crash tears at most one write.
bool FakeFileSystem::TakeTornWrite() {
  return std::exchange(torn_pending_, false);
}

// The gate that operations pass before they touch a node. The order matters: count, record, crash,
// hooks, name test, faults. An operation that fails is thus still counted and recorded, and after
// the crash no hook runs any more.
Status FakeFileSystem::Check(const std::string& op, const std::string& path) {
  const size_t index = operation_count_++;
  if (record_ == Record::kOperations) operations_.push_back(op + " " + path);
  // With crash_at_ at 3, operations 0 to 2 go on and all from 3 fail. Only number 3 can be torn:
  // if it is not a write, the next operation resets the mark.
  if (crash_at_ && index >= *crash_at_) {
    // The machine stopped: this and every later operation never happen.
    torn_pending_ = torn_crash_ && index == *crash_at_;
    return MakeError(platform::kDeviceIoError, path, "machine stopped");
  }
  const std::string text = hooks_.empty() ? std::string() : op + " " + path;
  for (Hook& hook : hooks_) {
    if (!hook.action || hook.operation != text) continue;
    if (hook.every) {
      hook.action();
    } else {
      // Moved out and cleared before it runs, so an action that performs the same operation does
      // not start itself again. The explicit null is needed because a moved-from std::function
      // need not be empty.
      std::function<void()> run = std::move(hook.action);
      hook.action = nullptr;
      run();
    }
  }
  // A name with a NUL inside is refused before the faults are looked at, so it uses none of them
  // up.
  if (path.find('\0') != std::string::npos)
    return MakeError(platform::kBadFileName, path);
  for (Fault& fault : faults_) {
    if (fault.times > 0 && fault.op == op &&
        (fault.path == "*" || platform::EqualsIgnoringCase(fault.path, path))) {
      --fault.times;
      return MakeError(fault.number, path, "injected fault");
    }
  }
  return Status::Ok();
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::Find(
    std::string_view path) const {
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? nullptr : it->second;
}

// The spelling given at creation stays: opening an existing file under another letter case does
// not rename it.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::FindOrCreate(
    std::string_view path) {
  std::shared_ptr<Node> node = Find(path);
  if (!node) {
    node = std::make_shared<Node>();
    node->name = std::string(path);
    nodes_[Key(path)] = node;
  }
  return node;
}

Result<std::unique_ptr<platform::InputFile>> FakeFileSystem::OpenInput(
    std::string_view path) {
  std::string p(path);
  // Check comes before the lookup here and in the other methods, so a hook can create, change or
  // remove the file just before it is opened.
  if (Status s = Check("OpenInput", p); !s) return s.error();
  std::shared_ptr<Node> node = Find(p);
  if (!node) return MakeError(platform::kFileNotFound, p);
  if (node->is_directory) return MakeError(platform::kPathFileAccessError, p);
  return std::unique_ptr<platform::InputFile>(
      std::make_unique<FakeInput>(*this, node, p));
}

Result<std::unique_ptr<platform::OutputFile>> FakeFileSystem::OpenOutput(
    std::string_view path) {
  std::string p(path);
  if (Status s = Check("OpenOutput", p); !s) return s.error();
  std::shared_ptr<Node> node = FindOrCreate(p);
  if (node->is_directory) return MakeError(platform::kPathFileAccessError, p);
  // Empties the shared node in place, so handles already open on the file see it empty too.
  node->bytes.clear();
  return std::unique_ptr<platform::OutputFile>(
      std::make_unique<FakeOutput>(*this, node, p));
}

Result<std::unique_ptr<platform::OutputFile>> FakeFileSystem::OpenAppend(
    std::string_view path) {
  std::string p(path);
  if (Status s = Check("OpenAppend", p); !s) return s.error();
  std::shared_ptr<Node> node = FindOrCreate(p);
  if (node->is_directory) return MakeError(platform::kPathFileAccessError, p);
  return std::unique_ptr<platform::OutputFile>(
      std::make_unique<FakeOutput>(*this, node, p));
}

Result<std::unique_ptr<platform::RandomFile>> FakeFileSystem::OpenRandom(
    std::string_view path, platform::Access access) {
  std::string p(path);
  if (Status s = Check("OpenRandom", p); !s) return s.error();
  // A missing file is created empty, whatever the access asked for.
  std::shared_ptr<Node> node = FindOrCreate(p);
  if (node->is_directory) return MakeError(platform::kPathFileAccessError, p);
  return std::unique_ptr<platform::RandomFile>(std::make_unique<FakeRandom>(
      *this, node, p, access != platform::Access::ReadOnly));
}

Result<std::unique_ptr<platform::RandomFile>>
FakeFileSystem::OpenRandomIfExists(std::string_view path) {
  std::string p(path);
  if (Status s = Check("OpenRandomIfExists", p); !s) return s.error();
  std::shared_ptr<Node> node = Find(p);
  // A missing file is a success that holds a null pointer, so callers must test the pointer as
  // well as the result. A file that is found is opened read-only.
  if (!node) return std::unique_ptr<platform::RandomFile>();
  if (node->is_directory) return MakeError(platform::kPathFileAccessError, p);
  return std::unique_ptr<platform::RandomFile>(
      std::make_unique<FakeRandom>(*this, node, p, false));
}

Result<std::optional<uint64_t>> FakeFileSystem::FileSize(
    std::string_view path) {
  std::string p(path);
  if (Status s = Check("FileSize", p); !s) return s.error();
  std::shared_ptr<Node> node = Find(p);
  // A missing file gives an empty optional, not an error, which tells it apart from a file of 0
  // bytes.
  if (!node) return std::optional<uint64_t>();
  return std::optional<uint64_t>(node->bytes.size());
}

Status FakeFileSystem::Remove(std::string_view path) {
  std::string p(path);
  if (Status s = Check("Remove", p); !s) return s;
  auto it = nodes_.find(Key(p));
  if (it == nodes_.end()) return MakeError(platform::kFileNotFound, p);
  // Only the map entry goes. Open handles share the node and keep working on it.
  nodes_.erase(it);
  return Status::Ok();
}

Status FakeFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string f(from);
  // Faults, hooks and records see only the old name.
  if (Status s = Check("Rename", f); !s) return s;
  auto it = nodes_.find(Key(f));
  if (it == nodes_.end()) return MakeError(platform::kFileNotFound, f);
  std::shared_ptr<Node> node = it->second;
  // Taken out before the target is looked up. Otherwise a rename from "a.txt" to "A.TXT" would
  // find the file itself as the one replaced and keep the old spelling.
  nodes_.erase(it);
  // A file renamed over another takes that one's spelling, as on disk.
  const std::shared_ptr<Node> replaced = Find(to);
  node->name = replaced ? replaced->name : std::string(to);
  nodes_[Key(to)] = node;
  return Status::Ok();
}

Result<std::vector<std::string>> FakeFileSystem::ListDirectory(
    std::string_view path) {
  const std::string p(path);
  if (Status s = Check("List", p); !s) return s.error();
  // The ending backslash keeps "DATA" from matching "DATA2\X". A further backslash after it means
  // a deeper level: "DATA\A.DAT" is listed, "DATA\SUB\B.DAT" is not. An unknown directory gives an
  // empty list, not an error.
  const std::string prefix = Key(p) + "\\";
  std::vector<std::string> names;
  for (const auto& [key, node] : nodes_) {
    if (!key.starts_with(prefix) ||
        key.find('\\', prefix.size()) != std::string::npos)
      continue;
    const size_t slash = node->name.find_last_of("\\/");
    names.push_back(slash == std::string::npos ? node->name
                                               : node->name.substr(slash + 1));
  }
  return names;
}

Result<std::vector<platform::DirEntry>> FakeFileSystem::ListCurrentDirectory() {
  if (Status s = Check("List", "."); !s) return s.error();
  std::vector<platform::DirEntry> entries;
  for (const auto& [key, node] : nodes_) {
    // Names without a backslash or a drive colon count as lying in the current directory.
    if (key.find('\\') != std::string::npos ||
        key.find(':') != std::string::npos)
      continue;
    entries.push_back(
        {node->name, node->bytes.size(), node->modified, node->is_directory});
  }
  return entries;
}

// Never waits, so the time limit and the notice go unused. A lock that cannot be had is played by
// a fault on "Lock".
Result<std::unique_ptr<platform::FileLock>> FakeFileSystem::Lock(
    std::string_view path, int, const platform::LockWaitNotice&) {
  if (Status s = Check("Lock", std::string(path)); !s) return s.error();
  return std::unique_ptr<platform::FileLock>(std::make_unique<FakeLock>());
}

}  // namespace zorvikan::testing
