// Pure functions over DOS-style paths: separators, drive letters, case-blind
// name comparison and 8.3 wildcard matching. No disk access here.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace zorvikan::platform {

// A path taken apart: whether it starts at a root, and its components.
struct SplitPath {
  bool absolute = false;
  std::vector<std::string> components;
};

// Looks up ZORVIKAN_DRIVE_<X>; gives nothing when the variable is not set.
using DriveLookup = std::function<std::optional<std::string>(char drive)>;

// Turns a program path ("C:\VBBS\DATA\seen.dat", "data/vtraf1.dat") into a host
// path whose components still need their case resolved. "\" and "/" both
// separate. A leading "X:" is replaced by the host directory the lookup names;
// an unmapped drive is error 68. A NUL byte, an empty path or an empty drive
// mapping is error 64.
Result<SplitPath> SplitDosPath(std::string_view path,
                               const DriveLookup& drives);

// Joins a split path back into a host path ("/" separated).
std::string JoinHostPath(const SplitPath& path);

// JoinHostPath of SplitDosPath, with its errors, made without splitting a
// path that names no drive.
Result<std::string> DosHostPath(std::string_view path,
                                const DriveLookup& drives);

// ASCII letters compared without regard to case, as DOS file names are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
char AsciiUpper(char c);
std::string AsciiUpper(std::string_view text);

// The DOS 8.3 form of a host file name: base of 1 to 8 characters and an
// extension of at most 3, no second dot, only characters DOS allows. Gives
// nothing for a name DOS could not hold.
struct ShortName {
  std::string base;       // upper case
  std::string extension;  // upper case, may be empty
};
std::optional<ShortName> ToShortName(std::string_view host_name);

// DOS wildcard match of a short name against a pattern such as "vf*.pac"
// ("*" ends its part, "?" matches one character or none at the end).
bool MatchesWildcard(const ShortName& name, std::string_view pattern);
// Whether a host file name has a short form that matches one of `patterns`.
bool MatchesAnyWildcard(std::string_view host_name,
                        std::span<const std::string_view> patterns);

}  // namespace zorvikan::platform
