// The lines of the tosser's inbound toss logs (VFIDO1.TOS, VFIDO0.TOS): "{" in
// column 24, the echo area up to the next "}", one column left out, then the
// source node's address up to the next space.
#pragma once

#include <optional>
#include <string_view>

namespace zorvikan::gather {

struct TossLine {
  // As written between the braces; empty when the line names no area.
  std::string_view area;
  // The source node's address, when a space ends it; a line without one
  // leaves the node of an earlier line in force.
  std::optional<std::string_view> node;
};

// The views point into `line`.
TossLine ParseTossLine(std::string_view line);

// Whether a line with this area counts: the area is not empty and is none of
// "ARCMAIL", "EMAIL" and "NetMail" (exactly, letter case significant).
bool IsCountedTossArea(std::string_view area);

}  // namespace zorvikan::gather
