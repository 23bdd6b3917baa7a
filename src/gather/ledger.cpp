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

// Passes reads through, keeping the last byte read and counting the bytes.
class LastByteInput final : public platform::InputFile {
 public:
  explicit LastByteInput(platform::InputFile& file) : file_(file) {}
  platform::Result<size_t> Read(char* buffer, size_t size) override {
    platform::Result<size_t> got = file_.Read(buffer, size);
    if (got && *got > 0) {
      last_ = buffer[*got - 1];
      read_ += *got;
    }
    return got;
  }
  const std::string& path() const override { return file_.path(); }
  char last() const { return last_; }
  uint64_t read() const { return read_; }

 private:
  platform::InputFile& file_;
  char last_ = '\n';
  uint64_t read_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits as a number; -1 unless both are digits.
int TwoDigits(char tens, char ones) {
  if (!IsDigit(tens) || !IsDigit(ones)) return -1;
  return (tens - '0') * 10 + (ones - '0');
}

// What a listing line's key is built from.
struct ListedStamp {
  int year = 0;    // two digits, as listed
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour12 = 0;  // 1 to 12, as listed
  bool pm = false;
  int minute = 0;
  std::string size;  // digits only
};

// Columns 28-35 (mm-dd-yy), 38-43 (hh:mm and "a" or "p", the hour
// right-aligned) and 13-26 (the size, right-aligned, with thousands
// separators) of a listing line; nothing unless all three read.
std::optional<ListedStamp> ReadStamp(std::string_view line) {
  const std::string_view date = Mid(line, 28, 8);
  const std::string_view time = Mid(line, 38, 6);
  if (date.size() < 8 || time.size() < 6) return std::nullopt;
  ListedStamp stamp;
  stamp.month = TwoDigits(date[0], date[1]);
  stamp.day = TwoDigits(date[3], date[4]);
  stamp.year = TwoDigits(date[6], date[7]);
  if (date[2] != '-' || date[5] != '-' || stamp.month < 1 || stamp.month > 12 ||
      stamp.day < 1 || stamp.day > 31 || stamp.year < 0) {
    return std::nullopt;
  }
  stamp.hour12 = TwoDigits(time[0] == ' ' ? '0' : time[0], time[1]);
  stamp.minute = TwoDigits(time[3], time[4]);
  if (stamp.hour12 < 1 || stamp.hour12 > 12 || time[2] != ':' ||
      stamp.minute < 0 || stamp.minute > 59 ||
      (time[5] != 'a' && time[5] != 'p')) {
    return std::nullopt;
  }
  stamp.pm = time[5] == 'p';
  for (const char c : store::TrimSpaces(Mid(line, 13, 14))) {
    if (IsDigit(c)) {
      stamp.size += c;
    } else if (c != ',') {
      return std::nullopt;
    }
  }
  if (stamp.size.empty()) return std::nullopt;
  return stamp;
}

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<std::string> ListingKey(std::string_view listing_line) {
  const std::optional<ListedStamp> stamp = ReadStamp(listing_line);
  if (!stamp) return std::nullopt;
  // 12:05a is 0005, 12:00p is 1200, 9:45p is 2145.
  const int hour = stamp->hour12 % 12 + (stamp->pm ? 12 : 0);
  std::string key;
  key.reserve(11 + stamp->size.size());
  for (const int part :
       {stamp->year, stamp->month, stamp->day, hour, stamp->minute}) {
    AppendTwoDigits(key, part);
  }
  key += ' ';
  key += stamp->size;
  return key;
}

std::optional<std::string> SixCharacterKey(std::string_view listing_line) {
  const std::optional<ListedStamp> stamp = ReadStamp(listing_line);
  if (!stamp) return std::nullopt;
  std::string key;
  for (const int part : {stamp->day, stamp->hour12, stamp->minute})
    AppendTwoDigits(key, part);
  return key;
}

bool IsListingKey(std::string_view ledger_line) {
  const std::string_view key = store::TrimSpaces(ledger_line);
  if (key.size() < 12 || key[10] != ' ') return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (i != 10 && !IsDigit(key[i])) return false;
  }
  return true;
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
  // Opened at once: a ledger that is not there holds no key yet.
  auto file = fs_.OpenInput(path_);
  if (!file && file.error().number != platform::kFileNotFound)
    return file.error();
  if (file) {
    LastByteInput input(**file);
    platform::LineReader reader(input);
    for (;;) {
      auto line = reader.Next();
      if (!line) return line.error();
      if (!*line) break;
      const std::string_view key = store::TrimSpaces(**line);
      listing_keys_ = listing_keys_ || IsListingKey(key);
      keys_.emplace(key);
    }
    last_byte_ = input.last();
    length_ = input.read();
  }
  loaded_ = true;
  return platform::Status::Ok();
}

platform::Result<bool> Ledger::Contains(std::string_view key) {
  if (platform::Status loaded = Load(); !loaded) return loaded.error();
  return keys_.count(std::string(store::TrimSpaces(key))) > 0;
}

platform::Result<bool> Ledger::Holds(std::string_view listing_line) {
  if (platform::Status loaded = Load(); !loaded) return loaded.error();
  const std::optional<std::string> key =
      listing_keys_ ? ListingKey(listing_line) : SixCharacterKey(listing_line);
  return key && keys_.count(*key) > 0;
}

platform::Result<bool> Ledger::CountedBefore(
    const std::vector<std::string>& listing, std::string_view log_name) {
  for (const std::string& line : listing) {
    if (line.find(log_name) == std::string::npos) continue;
    auto found = Holds(line);
    if (!found) return found.error();
    if (*found) return true;
  }
  return false;
}

platform::Status Ledger::Record(
    const std::vector<std::vector<std::string>>& listings) {
  auto file = Append(listings);
  if (!file) return file.error();
  if (*file == nullptr) return platform::Status::Ok();
  return Synced((*file)->Sync());
}

platform::Result<platform::SyncableFile*> Ledger::Append(
    const std::vector<std::vector<std::string>>& listings) {
  if (platform::Status loaded = Load(); !loaded) return loaded.error();
  // What an Append left unfinished is not on disk.
  if (appended_)
    (void)Synced(
        platform::MakeError(platform::kDeviceIoError, path_, "not synced"));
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
  if (!any_log_line) return nullptr;
  if (platform::Status cut = CutFailedAppend(); !cut) return cut.error();
  // A ledger whose last line has no line end (an editor's doing, or a
  // Ctrl-Z) would swallow the first new key into that line, and its log
  // would be counted again: end the line first.
  if (!added.empty() && last_byte_ != '\n')
    added.insert(0, last_byte_ == '\r' ? "\n" : "\r\n");
  auto file = fs_.OpenAppend(path_);
  if (!file) return file.error();
  if (added.empty()) {
    if (platform::Status closed = (*file)->Close(); !closed)
      return closed.error();
    return nullptr;
  }
  append_failed_ = true;
  if (platform::Status written = (*file)->Write(added); !written)
    return written.error();
  appended_ = std::move(*file);
  appended_length_ = added.size();
  appended_keys_ = std::move(adding);
  return appended_.get();
}

platform::Status Ledger::Synced(platform::Status synced) {
  std::unique_ptr<platform::OutputFile> file = std::move(appended_);
  if (!file) return synced;
  if (synced) synced = file->Close();
  if (!synced) return synced;
  append_failed_ = false;
  length_ += appended_length_;
  last_byte_ = '\n';
  // From now on only keys of the present form are compared.
  listing_keys_ = true;
  keys_.merge(appended_keys_);
  appended_keys_.clear();
  return platform::Status::Ok();
}

// A write that fails part-way (a full disk) may have left part of a key,
// which the next key would be glued to: the ledger goes back to its length
// before the failed append.
platform::Status Ledger::CutFailedAppend() {
  if (!append_failed_) return platform::Status::Ok();
  auto file = fs_.OpenRandom(path_, platform::Access::ReadWriteNoLink);
  if (!file) return file.error();
  if (platform::Status cut = (*file)->Truncate(length_); !cut) return cut;
  if (platform::Status synced = (*file)->Sync(); !synced) return synced;
  append_failed_ = false;
  return platform::Status::Ok();
}

}  // namespace zorvikan::gather
