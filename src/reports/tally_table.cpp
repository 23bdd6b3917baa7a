// Summing tallies per name.
#include "reports/tally_table.hpp"

#include <cstdint>

#include "store/types.hpp"

namespace zorvikan::reports {

void TallyTable::Add(std::string_view name_field, int64_t count) {
  const std::string_view name = store::TrimPaddedField(name_field);
  total_ += count;
  const store::NameKey key(name);
  const size_t at = index_.Find(
      key, name, [this](size_t entry) { return entries_[entry].trimmed(); });
  if (at != store::NameIndex::kNone) {
    entries_[at].count += count;
    return;
  }
  index_.Insert(key, entries_.size());
  entries_.push_back(
      TallyEntry{fields_.Keep(name_field), count,
                 static_cast<uint32_t>(name.data() - name_field.data()),
                 static_cast<uint32_t>(name.size())});
}

}  // namespace zorvikan::reports
