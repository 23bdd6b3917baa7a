// Ledger lookups of the tallies.
#include "gather/tally_support.hpp"

namespace zorvikan::gather {

platform::Result<bool> ListedLogCountedBefore(platform::FileSystem& fs,
                                              Ledger& ledger,
                                              std::string_view listing_path,
                                              std::string_view log_name) {
  auto listing = ReadListing(fs, listing_path);
  if (!listing) return listing.error();
  return ledger.CountedBefore(*listing, log_name);
}

}  // namespace zorvikan::gather
