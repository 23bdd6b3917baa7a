// Tally tables indexed by name.
#include "gather/name_table.hpp"

namespace zorvikan::gather {

NameTable::Entry* NameTable::Find(std::string_view name) {
  auto it = slots_.find(name);
  return it == slots_.end() ? nullptr : &entries_[it->second];
}

void NameTable::Add(std::string_view name, std::string_view network,
                    uint64_t count) {
  slots_.emplace(std::string(name), entries_.size());
  entries_.push_back(Entry{std::string(name), count, std::string(network)});
}

uint64_t NameTable::Total() const {
  uint64_t total = 0;
  for (const Entry& entry : entries_) total += entry.count;
  return total;
}

}  // namespace zorvikan::gather
