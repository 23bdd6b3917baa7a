// DIR-style listings.
#include "platform/listing.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/dos_path.hpp"

namespace zorvikan::platform {
namespace {

// A comma goes in where the count of digits still to come is a multiple of three: 1234567 has 6
// left at index 1 and 3 left at index 4, giving 1,234,567.
std::string WithThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// `entry` points into the caller's vector, which must stay unchanged while the listing is built.
struct Listed {
  ShortName name;
  const DirEntry* entry;
};

}  // namespace

std::string FormatListingLine(const ShortName& name, uint64_t size,
                              const LocalDateTime& modified) {
  std::string size_text = WithThousands(size);
  // 99,999,999,999 just fills the 14 columns; a larger size drops its commas to keep the date in
  // its column.
  if (size_text.size() > 14) size_text = std::to_string(size);
  // Hours 0 and 12 both show as 12, told apart by the marker; 13 shows as 1.
  const int hour12 = modified.hour % 12 == 0 ? 12 : modified.hour % 12;
  const char marker = modified.hour < 12 ? 'a' : 'p';
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s%14s %02d-%02d-%02d  %2d:%02d%c",
                name.base.c_str(), name.extension.c_str(), size_text.c_str(),
                modified.month, modified.day, modified.year % 100, hour12,
                modified.minute, marker);
  return line;
}

std::string FormatListing(const std::vector<DirEntry>& entries,
                          std::string_view pattern,
                          std::string_view directory_name) {
  std::vector<Listed> listed;
  for (const DirEntry& entry : entries) {
    if (entry.is_directory) continue;
    std::optional<ShortName> name = ToShortName(entry.name);
    if (name && MatchesWildcard(*name, pattern))
      listed.push_back({*name, &entry});
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.name.base != b.name.base) return a.name.base < b.name.base;
    if (a.name.extension != b.name.extension)
      return a.name.extension < b.name.extension;
    // Different names on disk can share a short name; this tie-break keeps their order independent
    // of the order of `entries`.
    return a.entry->name < b.entry->name;
  });

  std::string out = " Volume in drive C has no label\r\n Directory of ";
  out += directory_name;
  out += "\r\n\r\n";
  // Without a match the heading stays, but no summary follows.
  if (listed.empty()) return out + "File not found\r\n";
  uint64_t total = 0;
  for (const Listed& item : listed) {
    out += FormatListingLine(item.name, item.entry->size, item.entry->modified);
    out += "\r\n";
    total += item.entry->size;
  }
  char summary[96];
  // The width is only a minimum, so a longer total widens the line.
  std::snprintf(summary, sizeof summary, "%9zu file(s) %14s bytes\r\n",
                listed.size(), WithThousands(total).c_str());
  return out + summary;
}

}  // namespace zorvikan::platform
