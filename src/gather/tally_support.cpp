// The choice of the logs a tally counts.
#include "gather/tally_support.hpp"

#include <memory>

namespace zorvikan::gather {
namespace {

// The log is open only for the length of the count and is closed on return.
[[nodiscard]] platform::Status OpenAndCount(platform::FileSystem& fs,
                                            const char* path,
                                            const CountLog& count) {
  auto log = fs.OpenInput(path);
  if (!log) return log.error();
  return count(**log);
}

}  // namespace

platform::Result<std::optional<std::vector<std::string>>> CountNewLogs(
    platform::FileSystem& fs, Ledger& ledger,
    const std::vector<std::string>& listing, const LogPair& logs,
    const CountLog& count) {
  std::vector<std::string> counted;
  auto first = fs.OpenInput(logs.first);
  if (!first) return first.error();
  auto first_seen = ledger.CountedBefore(listing, logs.first_key);
  if (!first_seen) return first_seen.error();
  if (!*first_seen) {
    if (platform::Status s = count(**first); !s) return s.error();
    counted.emplace_back(logs.first);
  }
  // Closes the first log before the second is looked up or opened.
  first->reset();
  auto second_seen = ledger.CountedBefore(listing, logs.second_key);
  if (!second_seen) return second_seen.error();
  if (*first_seen && *second_seen) {
    // An optional without a value means that both were counted before; it is not an empty list.
    return std::optional<std::vector<std::string>>();
  }
  if (!*second_seen) {
    // If the first log was skipped, the second is opened as second_alone, yet the list below still
    // gets logs.second.
    const char* path = *first_seen ? logs.second_alone : logs.second;
    // An error here can come after the first log's lines have already gone through `count`.
    if (platform::Status s = OpenAndCount(fs, path, count); !s) {
      return s.error();
    }
    counted.emplace_back(logs.second);
  }
  return std::optional<std::vector<std::string>>(std::move(counted));
}

}  // namespace zorvikan::gather
