// Tally tables indexed by name.
#include "gather/name_table.hpp"

namespace zorvikan::gather {

NameTable::Entry* NameTable::Find(std::string_view name) {
  const size_t position = index_.Find(
      store::NameKey(name), name,
      [this](size_t at) -> std::string_view { return entries_[at].name; });
  return position == store::NameIndex::kNone ? nullptr : &entries_[position];
}

size_t NameTable::Add(std::string_view name, std::string_view network,
                      uint64_t count) {
  index_.Insert(store::NameKey(name), entries_.size());
  entries_.push_back(Entry{std::string(name), count, std::string(network)});
  return entries_.size() - 1;
}

uint64_t NameTable::Total() const {
  uint64_t total = 0;
  for (const Entry& entry : entries_) total += entry.count;
  return total;
}

}  // namespace zorvikan::gather
