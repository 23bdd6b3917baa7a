// A rollback journal that makes the appends of a gathering run all-or-nothing.
// Before the first append it records how long the three statistics files and
// the ledger were (and the bytes of any damaged partial record at a file's
// end); once the ledger update is on disk it is removed. A run that finds a
// journal puts the files back as they were before the unfinished run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/statistics_files.hpp"

namespace zorvikan::gather {

class RunJournal {
 public:
  RunJournal(platform::FileSystem& fs, std::string journal_path,
             std::string ledger_path)
      : fs_(fs),
        journal_path_(std::move(journal_path)),
        ledger_path_(std::move(ledger_path)) {}

  // Rolls an unfinished run back, when a complete journal is present; a
  // journal that was never completed is discarded (nothing was appended
  // under it). Gives whether a rollback took place.
  [[nodiscard]] platform::Result<bool> Recover(store::StatisticsFiles& files);

  // Writes and syncs the journal. Call before the first append.
  [[nodiscard]] platform::Status Begin(store::StatisticsFiles& files);
  // Writes the journal and starts its sync, which goes on while the caller
  // does (counting); Written() waits for it. Nothing may be appended before
  // Written() succeeds.
  [[nodiscard]] platform::Status Start(store::StatisticsFiles& files);
  // Waits for the journal that Start wrote to be on disk; gives what its
  // sync found (an error when none was started).
  [[nodiscard]] platform::Status Written();

  // Removes the journal: the run's appends stand.
  [[nodiscard]] platform::Status Commit();

  // The size of `file` (one of the statistics files) that the journal last
  // written holds; nothing before one is written.
  std::optional<uint64_t> RecordedSize(const platform::RandomFile& file) const;

  // The journal's text for the given state (for tests).
  struct FileState {
    std::string name;
    std::optional<uint64_t> length;  // nothing: the file did not exist
    std::string tail;                // bytes of a partial last record
  };
  static std::string Format(const std::vector<FileState>& states);
  static std::optional<std::vector<FileState>> Parse(std::string_view text);

 private:
  platform::FileSystem& fs_;
  std::string journal_path_;
  std::string ledger_path_;
  // The statistics files' sizes that the journal holds, once it is on disk.
  std::vector<std::pair<const platform::RandomFile*, uint64_t>> recorded_;
  // The sizes of the journal whose sync is under way, and that sync.
  std::vector<std::pair<const platform::RandomFile*, uint64_t>> syncing_;
  std::unique_ptr<platform::PendingSync> sync_;
};

}  // namespace zorvikan::gather
