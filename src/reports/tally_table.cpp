// Summing tallies per name.
#include "reports/tally_table.hpp"

namespace zorvikan::reports {

void TallyTable::Add(std::string_view name_field, int64_t count) {
  const std::string_view key = store::TrimSpaces(name_field);
  total_ += count;
  if (auto found = index_.find(key); found != index_.end()) {
    entries_[found->second].count += count;
    return;
  }
  index_.emplace(std::string(key), entries_.size());
  entries_.push_back(TallyEntry{std::string(name_field), count});
}

}  // namespace zorvikan::reports
