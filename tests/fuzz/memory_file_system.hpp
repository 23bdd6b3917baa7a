// A small in-memory file system for the fuzz targets that drive whole steps of
// a run (no test framework there): names match without regard to case, open
// files keep their bytes after a removal, as on POSIX.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_path.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::fuzzing {

// Keeps files as byte strings in a map from a normalised path to a shared node. Opening a path
// hands out a small handle with its own reference to the node, so a write through one handle is at
// once seen by the others and by FileSize. Remove and Rename change the map entry and leave the
// bytes alone, which is why handles opened earlier go on working. There is no locking inside, so
// one instance belongs to one thread at a time.
class MemoryFileSystem final : public platform::FileSystem {
 public:
  struct Node {
    std::string name;  // as spelled when created
    std::string bytes;
    platform::LocalDateTime modified{1995, 12, 21, 21, 45, 0};
  };

  // Puts a fresh node under the key instead of refilling the old one, so a handle opened before on
  // the same path keeps the earlier bytes. OpenOutput differs: it clears the node that open
  // handles share.
  void Create(const std::string& path, std::string bytes,
              platform::LocalDateTime modified = {1995, 12, 21, 21, 45, 0}) {
    auto node = std::make_shared<Node>();
    node->name = path;
    node->bytes = std::move(bytes);
    node->modified = modified;
    nodes_[Key(path)] = node;
  }
  // The pointer is borrowed. It dangles once the path is removed or created anew, unless an open
  // handle still holds the node.
  const Node* Find(std::string_view path) const {
    auto found = nodes_.find(Key(path));
    return found == nodes_.end() ? nullptr : found->second.get();
  }

  platform::Result<std::unique_ptr<platform::InputFile>> OpenInput(
      std::string_view path) override {
    auto node = Lookup(path);
    if (!node) return platform::MakeError(platform::kFileNotFound, Text(path));
    return std::unique_ptr<platform::InputFile>(
        std::make_unique<Input>(node, Text(path)));
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenOutput(
      std::string_view path) override {
    auto node = LookupOrCreate(path);
    // An existing node is emptied in place and keeps its name and modified time.
    node->bytes.clear();
    return std::unique_ptr<platform::OutputFile>(
        std::make_unique<Output>(node, Text(path)));
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenAppend(
      std::string_view path) override {
    return std::unique_ptr<platform::OutputFile>(
        std::make_unique<Output>(LookupOrCreate(path), Text(path)));
  }
  // The access mode plays no part: a missing path gets an empty node, and the handle can both read
  // and write.
  platform::Result<std::unique_ptr<platform::RandomFile>> OpenRandom(
      std::string_view path, platform::Access) override {
    return std::unique_ptr<platform::RandomFile>(
        std::make_unique<Random>(LookupOrCreate(path), Text(path)));
  }
  platform::Result<std::optional<uint64_t>> FileSize(
      std::string_view path) override {
    auto node = Lookup(path);
    // A missing file is a success holding an empty optional, so callers can tell it from an
    // existing file of 0 bytes.
    if (!node) return std::optional<uint64_t>();
    return std::optional<uint64_t>(node->bytes.size());
  }
  platform::Status Remove(std::string_view path) override {
    if (nodes_.erase(Key(path)) == 0)
      return platform::MakeError(platform::kFileNotFound, Text(path));
    return platform::Status::Ok();
  }
  platform::Status Rename(std::string_view from, std::string_view to) override {
    auto node = Lookup(from);
    if (!node) return platform::MakeError(platform::kFileNotFound, Text(from));
    // Erasing comes before inserting because both names may give the same key, as when only the
    // case changes; the other order would drop the file. The local pointer keeps the node alive in
    // between, and a file already at the target is replaced.
    nodes_.erase(Key(from));
    node->name = Text(to);
    nodes_[Key(to)] = node;
    return platform::Status::Ok();
  }
  platform::Result<std::vector<platform::DirEntry>> ListCurrentDirectory()
      override {
    std::vector<platform::DirEntry> entries;
    for (const auto& [key, node] : nodes_) {
      // Keys separate directories by backslashes, so one backslash is enough to rule a file out:
      // VFIDO1.TOS is listed, DATA\SEEN.DAT is not.
      if (key.find('\\') != std::string::npos) continue;
      entries.push_back(
          {node->name, node->bytes.size(), node->modified, false});
    }
    return entries;
  }
  std::string CurrentDirectoryName() override { return "C:\\VBBS"; }
  // The lock is granted at once, whatever the name, and the wait notice is not called.
  platform::Result<std::unique_ptr<platform::FileLock>> Lock(
      std::string_view, int, const platform::LockWaitNotice&) override {
    return std::unique_ptr<platform::FileLock>(
        std::make_unique<platform::FileLock>());
  }

 private:
  using NodePtr = std::shared_ptr<Node>;

  class Input final : public platform::InputFile {
   public:
    Input(NodePtr node, std::string path)
        : node_(std::move(node)), path_(std::move(path)) {}
    platform::Result<size_t> Read(char* buffer, size_t size) override {
      const std::string& bytes = node_->bytes;
      // The first test keeps the unsigned subtraction from wrapping when another handle has
      // shortened the file below this offset. With 10 bytes and offset 8, a request for 4 gives 2,
      // and the next one gives 0, the end of the file.
      const size_t n =
          offset_ >= bytes.size() ? 0 : std::min(size, bytes.size() - offset_);
      bytes.copy(buffer, n, offset_);
      offset_ += n;
      return n;
    }
    const std::string& path() const override { return path_; }

   private:
    NodePtr node_;
    std::string path_;
    size_t offset_ = 0;
  };

  class Output final : public platform::OutputFile {
   public:
    Output(NodePtr node, std::string path)
        : node_(std::move(node)), path_(std::move(path)) {}
    platform::Status Write(std::string_view bytes) override {
      // Goes to the present end of the node, as there is no position of its own; this lets
      // OpenOutput and OpenAppend share the class.
      node_->bytes.append(bytes);
      return platform::Status::Ok();
    }
    platform::Status Sync() override { return platform::Status::Ok(); }
    platform::Status Close() override { return platform::Status::Ok(); }
    const std::string& path() const override { return path_; }

   private:
    NodePtr node_;
    std::string path_;
  };

  class Random final : public platform::RandomFile {
   public:
    Random(NodePtr node, std::string path)
        : node_(std::move(node)), path_(std::move(path)) {}
    platform::Result<uint64_t> Size() override {
      return static_cast<uint64_t>(node_->bytes.size());
    }
    platform::Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                    size_t size) override {
      const std::string& bytes = node_->bytes;
      // Must precede the subtraction below, which would wrap for an offset past the end. Reading
      // there is a count of 0, not an error.
      if (offset >= bytes.size()) return size_t{0};
      const size_t n = std::min<size_t>(size, bytes.size() - offset);
      bytes.copy(buffer, n, offset);
      return n;
    }
    platform::Status WriteAt(uint64_t offset, std::string_view bytes) override {
      std::string& file = node_->bytes;
      // Grows the file first, since replace throws when the offset lies past the end. Writing 3
      // bytes at offset 6 of a 4-byte file resizes it to 9, leaves zeros at 4 and 5, and fills 6
      // to 8.
      if (file.size() < offset + bytes.size())
        file.resize(offset + bytes.size());
      file.replace(offset, bytes.size(), bytes);
      return platform::Status::Ok();
    }
    platform::Status Truncate(uint64_t size) override {
      // A size above the present one lengthens the file with zero bytes.
      node_->bytes.resize(size);
      return platform::Status::Ok();
    }
    platform::Status Sync() override { return platform::Status::Ok(); }
    const std::string& path() const override { return path_; }

   private:
    NodePtr node_;
    std::string path_;
  };

  static std::string Text(std::string_view path) { return std::string(path); }
  // Every access to the map must go through this, or one file could stand under two keys. It folds
  // case and slashes only: a path with a drive and the bare name stay two files.
  static std::string Key(std::string_view path) {
    std::string key(path);
    for (char& c : key) c = c == '/' ? '\\' : platform::AsciiUpper(c);
    return key;
  }
  NodePtr Lookup(std::string_view path) const {
    auto found = nodes_.find(Key(path));
    return found == nodes_.end() ? nullptr : found->second;
  }
  NodePtr LookupOrCreate(std::string_view path) {
    NodePtr node = Lookup(path);
    if (node) return node;
    node = std::make_shared<Node>();
    node->name = Text(path);
    nodes_[Key(path)] = node;
    return node;
  }

  // The sorted keys give directory listings a repeatable order, whatever order the files were
  // created in.
  std::map<std::string, NodePtr> nodes_;
};

}  // namespace zorvikan::fuzzing
