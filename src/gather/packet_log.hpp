// The lines of the tosser's outbound packet logs (VFIDO0.pac, VFIDO1.pac): "{"
// in column 5, the echo area up to a "}" at or after column 8, then after the
// next ">" one column left out and the destination node to the line's end.
#pragma once

#include <optional>
#include <string_view>

namespace zorvikan::gather {

struct PacketMessage {
  std::string_view area;         // as written between "{" and "}"
  std::string_view destination;  // as cut from the line, spaces kept
};

// The message a line records, or nothing: no "{" in column 5, an area that
// begins with "ARCMAIL", "EMAIL" or "NETMAIL" (letter case significant), no
// "}" from column 8 on, or no ">" after it. The views point into `line`.
std::optional<PacketMessage> ParsePacketLine(std::string_view line);

}  // namespace zorvikan::gather
