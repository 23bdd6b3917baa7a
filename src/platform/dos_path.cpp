// DOS-style path handling shared by the real and the fake file system.
#include "platform/dos_path.hpp"

#include <algorithm>
#include <cstring>

namespace zorvikan::platform {
namespace {

// Turns DOS-style paths into host paths and matches host file names against DOS 8.3 wildcards,
// using only strings and the drive lookup it is given. SplitDosPath checks a path, puts the mapped
// directory in place of a drive letter and collects the components, which JoinHostPath writes out
// with "/". DosHostPath builds the same result directly for a longer path without a drive and
// hands the rest to the split. Name matching is a separate path: ToShortName gives an upper-case
// base and extension, and MatchesWildcard compares each with its part of the pattern.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Adds to what `out` already holds, so a drive's directory and the path after it can go in by two
// calls. Empty runs are dropped: "a//b\" adds just "a" and "b".
void AppendComponents(std::string_view text, SplitPath& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > start)
      out.components.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool IsDosNameChar(char c) {
  // Where char is signed, a byte from 0x80 up would be negative and fail the control-character
  // test below.
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if (u <= 0x20) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// Matches one part (base or extension) of a short name against the same part
// of a pattern, with DOS rules for "*" and "?".
bool MatchPart(std::string_view name, std::string_view pattern) {
  size_t i = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    char pc = pattern[p];
    // The rest of the pattern part is not looked at: "A*B" matches "AXY".
    if (pc == '*') return true;
    if (pc == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size() || AsciiUpper(name[i]) != AsciiUpper(pc)) return false;
    ++i;
  }
  return i == name.size();
}

}  // namespace

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

Result<SplitPath> SplitDosPath(std::string_view path,
                               const DriveLookup& drives) {
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    return MakeError(kBadFileName, std::string(path));
  }
  SplitPath out;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = AsciiUpper(rest[0]);
    if (letter < 'A' || letter > 'Z')
      return MakeError(kBadFileName, std::string(path));
    // An empty lookup function counts as a drive that is not mapped.
    std::optional<std::string> root = drives ? drives(letter) : std::nullopt;
    if (!root) {
      return MakeError(kDeviceUnavailable, std::string(path),
                       std::string("drive ") + letter +
                           ": is not mapped (set ZORVIKAN_DRIVE_" + letter +
                           ")");
    }
    if (root->empty()) return MakeError(kBadFileName, std::string(path));
    // The mapping alone decides this, not a separator after the colon: with C: mapped to "/srv/c",
    // both "C:DATA" and "C:\DATA" become "/srv/c/DATA".
    out.absolute = IsSeparator((*root)[0]);
    AppendComponents(*root, out);
    rest.remove_prefix(2);
  } else {
    out.absolute = IsSeparator(rest[0]);
  }
  AppendComponents(rest, out);
  if (out.components.empty() && !out.absolute) {
    return MakeError(kBadFileName, std::string(path));
  }
  return out;
}

std::string JoinHostPath(const SplitPath& path) {
  std::string out = path.absolute ? "/" : "";
  for (size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) out += '/';
    out += path.components[i];
  }
  if (out.empty()) out = ".";
  return out;
}

Result<std::string> DosHostPath(std::string_view path,
                                const DriveLookup& drives) {
  // Short paths take the long way too, so the empty path gets its error there and path[0] below is
  // there to read.
  if (path.size() < 2 || path[1] == ':' ||
      path.find('\0') != std::string_view::npos) {
    Result<SplitPath> split = SplitDosPath(path, drives);
    if (!split) return split.error();
    return JoinHostPath(*split);
  }
  // Every run of non-separators is a component; they join with "/".
  std::string host = IsSeparator(path[0]) ? "/" : "";
  bool named = false;
  for (size_t start = 0; start < path.size();) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) {
      // The first component gets no "/" of its own, since a root has already put one in: "\a\\b"
      // becomes "/a/b".
      if (named) host += '/';
      host.append(path, start, end - start);
      named = true;
    }
    start = end + 1;
  }
  return host;
}

std::optional<ShortName> ToShortName(std::string_view host_name) {
  if (host_name == "." || host_name == "..") return std::nullopt;
  // The split is at the first dot, so "a.b.c" has the extension "b.c", which is refused below for
  // its dot. A name like ".cfg" fails on its empty base.
  size_t dot = host_name.find('.');
  std::string_view base = host_name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos
                             ? std::string_view{}
                             : host_name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (!std::all_of(base.begin(), base.end(), IsDosNameChar) ||
      !std::all_of(ext.begin(), ext.end(), IsDosNameChar)) {
    return std::nullopt;
  }
  return ShortName{AsciiUpper(base), AsciiUpper(ext)};
}

// A pattern without a dot has an empty extension part: "*" matches "README" but not "README.TXT",
// while "*.*" matches both.
bool MatchesWildcard(const ShortName& name, std::string_view pattern) {
  size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos
                             ? std::string_view{}
                             : pattern.substr(dot + 1);
  return MatchPart(name.base, base) && MatchPart(name.extension, ext);
}

bool MatchesAnyWildcard(std::string_view host_name,
                        std::span<const std::string_view> patterns) {
  const std::optional<ShortName> name = ToShortName(host_name);
  return name && std::any_of(patterns.begin(), patterns.end(),
                             [&name](std::string_view pattern) {
                               return MatchesWildcard(*name, pattern);
                             });
}

}  // namespace zorvikan::platform
