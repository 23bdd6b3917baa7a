// The lines of the tosser's outbound packet logs (VFIDO0.pac, VFIDO1.pac): "{"
// in column 5, the echo area up to a "}" at or after column 8, then after the
// next ">" one column left out and the destination node to the line's end.
#pragma once

#include <optional>
#include <string_view>

#include "platform/find_byte.hpp"

namespace zorvikan::gather {

struct PacketMessage {
  std::string_view area;         // as written between "{" and "}"
  std::string_view destination;  // as cut from the line, spaces kept
};

// The message a line records, or nothing: no "{" in column 5, an area that
// begins with "ARCMAIL", "EMAIL" or "NETMAIL" (letter case significant), no
// "}" from column 8 on, or no ">" after it. The views point into `line`.
// Inline: it is called for every line of a log.
inline std::optional<PacketMessage> ParsePacketLine(std::string_view line) {
  constexpr size_t kBraceIndex = 4;  // column 5
  constexpr size_t kAreaIndex = 5;   // column 6
  constexpr size_t kCloseFromIndex =
      7;  // column 8: "}" in 6 or 7 is the area's
  if (line.size() <= kBraceIndex || line[kBraceIndex] != '{') return {};
  // Only the start is compared, so "EMAILX" is left out as well.
  const std::string_view rest = line.substr(kAreaIndex);
  if (rest.starts_with("ARCMAIL") || rest.starts_with("EMAIL") ||
      rest.starts_with("NETMAIL")) {
    return {};
  }
  const size_t close = platform::FindByte(line, '}', kCloseFromIndex);
  if (close == std::string_view::npos) return {};
  const size_t arrow = platform::FindByte(line, '>', close + 1);
  if (arrow == std::string_view::npos) return {};
  PacketMessage message;
  message.area = line.substr(kAreaIndex, close - kAreaIndex);
  // The column right after ">" is not part of the destination.
  const size_t start = arrow + 2;
  if (start < line.size()) message.destination = line.substr(start);
  return message;
}

}  // namespace zorvikan::gather
