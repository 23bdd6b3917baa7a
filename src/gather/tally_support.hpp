// Pieces both tallies of a gathering run use: the ledger lookup of a log
// through its directory listing, and the window texts of the counted lines.
#pragma once

#include <string>
#include <string_view>

#include "gather/ledger.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::gather {

// Whether a line of the listing file that names `log_name` has its key in the
// ledger. The listing is read afresh; a missing one is error 53.
[[nodiscard]] platform::Result<bool> ListedLogCountedBefore(
    platform::FileSystem& fs, Ledger& ledger, std::string_view listing_path,
    std::string_view log_name);

// " " followed by a name, as the window shows the current area and node,
// built in one reused buffer.
class WindowName {
 public:
  std::string_view operator()(std::string_view name) {
    text_.assign(1, ' ');
    text_.append(name);
    return text_;
  }

 private:
  std::string text_;
};

}  // namespace zorvikan::gather
