// Directory listings of the current directory in the layout of the DOS DIR
// command, written by the program itself (no command interpreter is run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::platform {

// One file line: 8.3 name upper case in columns 1-12, size ending in column 26,
// date mm-dd-yy in columns 28-35, time in columns 38-43 ("h:mma", 12-hour
// clock).
std::string FormatListingLine(const ShortName& name, uint64_t size,
                              const LocalDateTime& modified);

// The whole listing of the files among `entries` that match `pattern`, in name
// order, with the heading and summary lines DIR writes; lines end with CR LF.
// Directories and names that are no valid 8.3 name are not listed.
std::string FormatListing(const std::vector<DirEntry>& entries,
                          std::string_view pattern,
                          std::string_view directory_name);

}  // namespace zorvikan::platform
