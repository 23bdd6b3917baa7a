// Tally tables indexed by name.
#include "gather/name_table.hpp"

#include <algorithm>

namespace zorvikan::gather {

// Appends tally rows and sums their counts; a name added twice gets two rows, since only networks
// are checked for duplicates.
size_t NameTable::Add(std::string_view name, std::string_view network,
                      uint64_t count) {
  auto known = std::find(networks_.begin(), networks_.end(), network);
  if (known == networks_.end())
    known = networks_.insert(networks_.end(), std::string(network));
  Entry entry;
  entry.name_ = name.data();
  entry.size_ = static_cast<uint32_t>(name.size());
  // Insertion renews the iterator, so the offset holds after a reallocation: networks A, B, A give
  // 0, 1, 0.
  entry.network_ = static_cast<uint32_t>(known - networks_.begin());
  entry.count = count;
  entries_.push_back(entry);
  return entries_.size() - 1;
}

// Summed afresh on each call, because counts can change through at() after Add.
uint64_t NameTable::Total() const {
  uint64_t total = 0;
  for (const Entry& entry : entries_) total += entry.count;
  return total;
}

}  // namespace zorvikan::gather
