// Tally tables indexed by name.
#include "gather/name_table.hpp"

namespace zorvikan::gather {

uint64_t NameTable::Total() const {
  uint64_t total = 0;
  for (const Entry& entry : entries_) total += entry.count;
  return total;
}

}  // namespace zorvikan::gather
