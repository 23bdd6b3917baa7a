// ListingKey, the ledger lookups and the ledger update.
#include "gather/ledger.hpp"

#include "platform/line_reader.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {
namespace {

// BASIC's MID$: up to `length` characters from 1-based `start`.
std::string_view Mid(std::string_view text, size_t start, size_t length) {
  if (start > text.size()) return {};
  return text.substr(start - 1, length);
}

// Passes reads through and keeps the last byte read.
class LastByteInput final : public platform::InputFile {
 public:
  explicit LastByteInput(platform::InputFile& file) : file_(file) {}
  platform::Result<size_t> Read(char* buffer, size_t size) override {
    platform::Result<size_t> got = file_.Read(buffer, size);
    if (got && *got > 0) last_ = buffer[*got - 1];
    return got;
  }
  const std::string& path() const override { return file_.path(); }
  char last() const { return last_; }

 private:
  platform::InputFile& file_;
  char last_ = '\n';
};

}  // namespace

std::optional<std::string> ListingKey(std::string_view listing_line) {
  const std::string_view date = Mid(listing_line, 28, 8);
  const std::string_view time = Mid(listing_line, 38, 6);
  if (time.size() < 4) return std::nullopt;
  const std::string_view day = Mid(date, 4, 2);
  std::string hour(time.substr(0, time.size() - 4));
  const size_t first = hour.find_first_not_of(' ');
  const std::string_view trimmed = first == std::string::npos
                                       ? std::string_view{}
                                       : std::string_view(hour).substr(first);
  if (trimmed.size() == 1) hour = "0" + std::string(trimmed);
  const std::string_view minute = Mid(time, time.size() - 2, 2);
  return std::string(day) + hour + std::string(minute);
}

platform::Result<std::vector<std::string>> ReadListing(platform::FileSystem& fs,
                                                       std::string_view path) {
  auto file = fs.OpenInput(path);
  if (!file) return file.error();
  platform::LineReader reader(**file);
  std::vector<std::string> lines;
  for (;;) {
    auto line = reader.Next();
    if (!line) return line.error();
    if (!*line) break;
    lines.emplace_back(**line);
  }
  return lines;
}

platform::Status Ledger::Load() {
  if (loaded_) return platform::Status::Ok();
  auto size = fs_.FileSize(path_);
  if (!size) return size.error();
  if (size->has_value()) {
    auto file = fs_.OpenInput(path_);
    if (!file) return file.error();
    LastByteInput input(**file);
    platform::LineReader reader(input);
    for (;;) {
      auto line = reader.Next();
      if (!line) return line.error();
      if (!*line) break;
      keys_.emplace(store::TrimSpaces(**line));
    }
    last_byte_ = input.last();
    length_ = **size;
  }
  loaded_ = true;
  return platform::Status::Ok();
}

platform::Result<bool> Ledger::Contains(std::string_view key) {
  if (platform::Status loaded = Load(); !loaded) return loaded.error();
  return keys_.count(std::string(store::TrimSpaces(key))) > 0;
}

platform::Result<bool> Ledger::CountedBefore(
    const std::vector<std::string>& listing, std::string_view log_name) {
  for (const std::string& line : listing) {
    if (line.find(log_name) == std::string::npos) continue;
    std::optional<std::string> key = ListingKey(line);
    if (!key) continue;
    auto found = Contains(*key);
    if (!found) return found.error();
    if (*found) return true;
  }
  return false;
}

platform::Status Ledger::Record(
    const std::vector<std::vector<std::string>>& listings) {
  if (platform::Status loaded = Load(); !loaded) return loaded;
  std::string added;
  // Keys join keys_ only once they are on disk, so that a retry after a
  // failed append writes them again.
  std::unordered_set<std::string> adding;
  bool any_log_line = false;
  for (const std::vector<std::string>& listing : listings) {
    for (const std::string& line : listing) {
      if (!IsLogLine(line)) continue;
      any_log_line = true;
      std::optional<std::string> key = ListingKey(line);
      if (!key) continue;
      std::string trimmed(store::TrimSpaces(*key));
      if (keys_.count(trimmed) > 0 || !adding.insert(trimmed).second) continue;
      added += *key;
      added += "\r\n";
    }
  }
  if (!any_log_line) return platform::Status::Ok();
  if (platform::Status cut = CutFailedAppend(); !cut) return cut;
  // A ledger whose last line has no line end (an editor's doing, or a
  // Ctrl-Z) would swallow the first new key into that line, and its log
  // would be counted again: end the line first.
  if (!added.empty() && last_byte_ != '\n')
    added.insert(0, last_byte_ == '\r' ? "\n" : "\r\n");
  auto file = fs_.OpenAppend(path_);
  if (!file) return file.error();
  if (!added.empty()) {
    append_failed_ = true;
    if (platform::Status written = (*file)->Write(added); !written)
      return written;
    if (platform::Status synced = (*file)->Sync(); !synced) return synced;
  }
  if (platform::Status closed = (*file)->Close(); !closed) return closed;
  append_failed_ = false;
  length_ += added.size();
  if (!added.empty()) last_byte_ = '\n';
  keys_.merge(adding);
  return platform::Status::Ok();
}

// A write that fails part-way (a full disk) may have left part of a key,
// which the next key would be glued to: the ledger goes back to its length
// before the failed append.
platform::Status Ledger::CutFailedAppend() {
  if (!append_failed_) return platform::Status::Ok();
  auto file = fs_.OpenRandom(path_, platform::Access::ReadWrite);
  if (!file) return file.error();
  if (platform::Status cut = (*file)->Truncate(length_); !cut) return cut;
  if (platform::Status synced = (*file)->Sync(); !synced) return synced;
  append_failed_ = false;
  return platform::Status::Ok();
}

}  // namespace zorvikan::gather
