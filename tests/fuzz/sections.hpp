// Cuts a fuzz input into the pieces a target needs (files, arguments): the
// pieces are separated by a line "====", so the seeds stay readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvikan::fuzzing {

inline constexpr std::string_view kSectionBreak = "\n====\n";

// Always gives `count` pieces; missing ones are empty, and the last one takes
// whatever follows it, breaks included.
inline std::vector<std::string_view> Sections(const uint8_t* data, size_t size,
                                              size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < count) {
    const size_t at = rest.find(kSectionBreak);
    if (at == std::string_view::npos) break;
    pieces.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSectionBreak.size());
  }
  pieces.push_back(rest);
  pieces.resize(count);
  return pieces;
}

// The lines of a piece, split at LF (the line reader's work is fuzzed
// elsewhere).
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Whether `part` lies inside `whole` (views handed out must point into the
// line they were cut from).
inline bool Within(std::string_view part, std::string_view whole) {
  if (part.empty()) return true;
  return part.data() >= whole.data() &&
         part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace zorvikan::fuzzing
