// The ledger seen.dat of logs counted by earlier runs: one ListingKey per line,
// taken from a log's line in a directory listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::gather {

// Day of month, hour and minute of a listing line: "210945" for a log written
// at 9:45p on 12-21-95. Nothing for a line too short to hold a time.
std::optional<std::string> ListingKey(std::string_view listing_line);

// Whether a listing line names a log: its first two characters are "VF".
inline bool IsLogLine(std::string_view line) {
  return line.substr(0, 2) == "VF";
}

// The lines of a listing file; a missing listing is error 53.
[[nodiscard]] platform::Result<std::vector<std::string>> ReadListing(
    platform::FileSystem& fs, std::string_view path);

// The keys of seen.dat, read when first asked. A missing ledger reads as empty.
class Ledger {
 public:
  Ledger(platform::FileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Whether a key (compared without leading and trailing spaces) is recorded.
  [[nodiscard]] platform::Result<bool> Contains(std::string_view key);

  // Whether the listing holds a line that contains `log_name` (exactly, case
  // significant) and whose key the ledger holds.
  [[nodiscard]] platform::Result<bool> CountedBefore(
      const std::vector<std::string>& listing, std::string_view log_name);

  // Appends the key of every log line of the listings that is not recorded
  // yet, in listing order, each key at most once. Called again after it
  // failed, it first cuts off what the failed call left.
  [[nodiscard]] platform::Status Record(
      const std::vector<std::vector<std::string>>& listings);

 private:
  [[nodiscard]] platform::Status Load();
  [[nodiscard]] platform::Status CutFailedAppend();

  platform::FileSystem& fs_;
  std::string path_;
  bool loaded_ = false;
  char last_byte_ = '\n';  // of the ledger as loaded; a line end when empty
  uint64_t length_ = 0;    // bytes of the ledger that hold whole keys
  bool append_failed_ = false;
  std::unordered_set<std::string> keys_;
};

}  // namespace zorvikan::gather
