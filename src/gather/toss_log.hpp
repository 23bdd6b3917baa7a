// The lines of the tosser's inbound toss logs (VFIDO1.TOS, VFIDO0.TOS): "{" in
// column 24, the echo area up to the next "}", one column left out, then the
// source node's address up to the next space.
#pragma once

#include <optional>
#include <string_view>

#include "platform/find_byte.hpp"

namespace zorvikan::gather {

struct TossLine {
  // As written between the braces; empty when the line names no area.
  std::string_view area;
  // The source node's address, when a space ends it; a line without one
  // leaves the node of an earlier line in force.
  std::optional<std::string_view> node;
};

// The views point into `line`. Inline: it is called for every line of a
// log.
inline TossLine ParseTossLine(std::string_view line) {
  constexpr size_t kBraceIndex = 23;  // column 24
  constexpr size_t kAreaIndex = 24;   // column 25
  TossLine parsed;
  if (line.size() <= kBraceIndex || line[kBraceIndex] != '{') return parsed;
  const size_t close = platform::FindByte(line, '}', kAreaIndex);
  if (close == std::string_view::npos) return parsed;
  parsed.area = line.substr(kAreaIndex, close - kAreaIndex);
  // The column right after "}" is not part of the address.
  const size_t node_start = close + 2;
  const size_t space = platform::FindByte(line, ' ', node_start);
  if (space != std::string_view::npos) {
    parsed.node = line.substr(node_start, space - node_start);
  }
  return parsed;
}

// Whether a line with this area counts: the area is not empty and is none of
// "ARCMAIL", "EMAIL" and "NetMail" (exactly, letter case significant).
inline bool IsCountedTossArea(std::string_view area) {
  return !area.empty() && area != "ARCMAIL" && area != "EMAIL" &&
         area != "NetMail";
}

}  // namespace zorvikan::gather
