// Packet-log line grammar.
#include "gather/packet_log.hpp"

#include "gather/find_byte.hpp"

namespace zorvikan::gather {
namespace {

constexpr size_t kBraceIndex = 4;      // column 5
constexpr size_t kAreaIndex = 5;       // column 6
constexpr size_t kCloseFromIndex = 7;  // column 8: "}" in 6 or 7 is the area's

bool IsExcludedArea(std::string_view rest) {
  // Only the start is compared, so "EMAILX" is left out as well.
  return rest.starts_with("ARCMAIL") || rest.starts_with("EMAIL") ||
         rest.starts_with("NETMAIL");
}

}  // namespace

std::optional<PacketMessage> ParsePacketLine(std::string_view line) {
  if (line.size() <= kBraceIndex || line[kBraceIndex] != '{') return {};
  if (IsExcludedArea(line.substr(kAreaIndex))) return {};
  const size_t close = FindByte(line, '}', kCloseFromIndex);
  if (close == std::string_view::npos) return {};
  const size_t arrow = FindByte(line, '>', close + 1);
  if (arrow == std::string_view::npos) return {};
  PacketMessage message;
  message.area = line.substr(kAreaIndex, close - kAreaIndex);
  // The column right after ">" is not part of the destination.
  const size_t start = arrow + 2;
  if (start < line.size()) message.destination = line.substr(start);
  return message;
}

}  // namespace zorvikan::gather
