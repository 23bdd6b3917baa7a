// Summing tallies per name.
#include "reports/tally_table.hpp"

#include <cstdint>
#include <cstring>

namespace zorvikan::reports {
namespace {

constexpr uint64_t kEightSpaces = 0x2020202020202020;

// Leading and trailing spaces removed. It runs once per record, and stored
// names are mostly padding, so the padding is skipped eight bytes at a time.
std::string_view TrimmedName(std::string_view field) {
  size_t end = field.size();
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, field.data() + end - 8, 8);
    if (word != kEightSpaces) break;
    end -= 8;
  }
  while (end > 0 && field[end - 1] == ' ') --end;
  size_t begin = 0;
  while (begin < end && field[begin] == ' ') ++begin;
  return field.substr(begin, end - begin);
}

}  // namespace

void TallyTable::Add(std::string_view name_field, int64_t count) {
  const std::string_view name = TrimmedName(name_field);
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
