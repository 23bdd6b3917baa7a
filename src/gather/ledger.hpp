// The ledger seen.dat of logs counted by earlier runs: one ListingKey per line,
// taken from a log's line in a directory listing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::gather {

// The date and time of a listing line on the 24-hour clock as ten digits
// yymmddhhmm, a space and the size in bytes without thousands separators:
// "9512212145 1087" for a 1,087-byte log written at 9:45p on 12-21-95. The
// log's name stays out of it, so that a log the tosser renames keeps its key.
// Nothing for a line without a readable date, time or size: such a line
// matches nothing and is not recorded.
std::optional<std::string> ListingKey(std::string_view listing_line);

// The key that ledgers written before ListingKey took its present form hold:
// day of month, hour on the 12-hour clock and minute, "210945" for 9:45p on
// 12-21-95. Nothing where ListingKey gives nothing.
std::optional<std::string> SixCharacterKey(std::string_view listing_line);

// Whether a ledger line, spaces around it removed, has the form of a
// ListingKey: ten digits, a space, digits.
bool IsListingKey(std::string_view ledger_line);

// Whether a listing line names a log: its first two characters are "VF".
inline bool IsLogLine(std::string_view line) {
  return line.substr(0, 2) == "VF";
}

// The lines of a listing file; a missing listing is error 53.
[[nodiscard]] platform::Result<std::vector<std::string>> ReadListing(
    platform::FileSystem& fs, std::string_view path);

// The keys of seen.dat, read when first asked. A missing ledger reads as empty.
// A ledger that holds no key of the ListingKey form is one written before
// that form: its logs are looked up by their six-character keys until the
// first key of the present form is recorded.
class Ledger {
 public:
  Ledger(platform::FileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Whether a key (compared without leading and trailing spaces) is recorded.
  [[nodiscard]] platform::Result<bool> Contains(std::string_view key);

  // Whether the log of a listing line was counted before: the ledger holds
  // its key (its six-character key, in a ledger of that form).
  [[nodiscard]] platform::Result<bool> Holds(std::string_view listing_line);

  // Whether the listing holds a line that contains `log_name` (exactly, case
  // significant) and whose log was counted before.
  [[nodiscard]] platform::Result<bool> CountedBefore(
      const std::vector<std::string>& listing, std::string_view log_name);

  // Appends the key of every log line of the listings that is not recorded
  // yet, in listing order, each key at most once. Called again after it
  // failed, it first cuts off what the failed call left.
  [[nodiscard]] platform::Status Record(
      const std::vector<std::vector<std::string>>& listings);
  // Record without the sync, for a caller who syncs the ledger together
  // with other files: gives the ledger file, written and left open, to be
  // synced (null when no key had to be written, and nothing is left to do).
  // Synced() must then be told what that sync found.
  [[nodiscard]] platform::Result<platform::SyncableFile*> Append(
      const std::vector<std::vector<std::string>>& listings);
  // Ends an Append: once its sync has succeeded the keys are recorded and
  // the file closed (a close that fails is the error); after a sync that
  // failed they are not, and the next Record cuts off what was written.
  [[nodiscard]] platform::Status Synced(platform::Status synced);

 private:
  [[nodiscard]] platform::Status Load();
  [[nodiscard]] platform::Status CutFailedAppend();

  platform::FileSystem& fs_;
  std::string path_;
  bool loaded_ = false;
  char last_byte_ = '\n';  // of the ledger as loaded; a line end when empty
  uint64_t length_ = 0;    // bytes of the ledger that hold whole keys
  bool append_failed_ = false;
  // What an Append wrote and Synced has not ended yet.
  std::unique_ptr<platform::OutputFile> appended_;
  uint64_t appended_length_ = 0;
  std::unordered_set<std::string> appended_keys_;
  // Whether some line has the ListingKey form.
  bool listing_keys_ = false;
  std::unordered_set<std::string> keys_;
};

}  // namespace zorvikan::gather
