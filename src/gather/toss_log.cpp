// Toss-log line grammar.
#include "gather/toss_log.hpp"

#include "gather/find_byte.hpp"

namespace zorvikan::gather {
namespace {

constexpr size_t kBraceIndex = 23;  // column 24
constexpr size_t kAreaIndex = 24;   // column 25

}  // namespace

TossLine ParseTossLine(std::string_view line) {
  TossLine parsed;
  if (line.size() <= kBraceIndex || line[kBraceIndex] != '{') return parsed;
  const size_t close = FindByte(line, '}', kAreaIndex);
  if (close == std::string_view::npos) return parsed;
  parsed.area = line.substr(kAreaIndex, close - kAreaIndex);
  // The column right after "}" is not part of the address.
  const size_t node_start = close + 2;
  const size_t space = FindByte(line, ' ', node_start);
  if (space != std::string_view::npos) {
    parsed.node = line.substr(node_start, space - node_start);
  }
  return parsed;
}

bool IsCountedTossArea(std::string_view area) {
  return !area.empty() && area != "ARCMAIL" && area != "EMAIL" &&
         area != "NetMail";
}

}  // namespace zorvikan::gather
