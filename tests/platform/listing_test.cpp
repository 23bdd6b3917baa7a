// Listing lines in the DIR layout, and which files a listing names.
#include "platform/listing.hpp"

#include <gtest/gtest.h>

namespace zorvikan::platform {
namespace {

// Checks DIR-style text at two levels: single formatted lines, then a whole listing built from
// directory entries and a pattern. Strings are compared in full, so padding and line ends count
// too. The entries are built in memory, so no disk is involved.
TEST(ListingLineTest, PutsNameSizeDateAndTimeInTheirColumns) {
  struct Case {
    LocalDateTime modified;
    const char* line;
  } cases[] = {
      {{1995, 12, 21, 9, 45, 0}, "VFIDO1   TOS         1,234 12-21-95   9:45a"},
      {{1995, 12, 21, 12, 0, 0}, "VFIDO1   TOS         1,234 12-21-95  12:00p"},
      {{1995, 12, 21, 0, 0, 0}, "VFIDO1   TOS         1,234 12-21-95  12:00a"},
      {{2026, 1, 2, 0, 5, 59}, "VFIDO1   TOS         1,234 01-02-26  12:05a"},
      {{2001, 7, 4, 13, 7, 0}, "VFIDO1   TOS         1,234 07-04-01   1:07p"},
      {{1995, 12, 21, 21, 45, 0},
       "VFIDO1   TOS         1,234 12-21-95   9:45p"},
  };
  // Hours run on a 12-hour clock: 0:05 gives 12:05a, 12:00 gives 12:00p and 13:07 gives 1:07p. The
  // 59 seconds are dropped, not rounded up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FormatListingLine({"VFIDO1", "TOS"}, 1234, c.modified), c.line);
  }
  EXPECT_EQ(FormatListingLine({"VF", ""}, 0, {1995, 1, 1, 23, 59, 0}),
            "VF                       0 01-01-95  11:59p");
}

TEST(ListingTest, ListsMatchingFilesInNameOrderWithDosHeadings) {
  std::vector<DirEntry> entries = {
      {"vfido1.pac", 10, {1995, 12, 21, 21, 45, 0}, false},
      {"VFIDO0.PAC", 2000, {1995, 12, 21, 9, 5, 0}, false},
      {"vfido1.tos", 5, {1995, 12, 21, 9, 5, 0}, false},
      {"VFOLDER.PAC", 0, {1995, 12, 21, 9, 5, 0}, true},
      {"vfido-long-name.pac", 7, {1995, 12, 21, 9, 5, 0}, false},
      {"other.pac", 7, {1995, 12, 21, 9, 5, 0}, false},
  };
  // Only two entries pass: the others are a wrong extension, a directory, a base name over eight
  // characters and a wrong prefix. The total is 2,000 + 10 = 2,010.
  EXPECT_EQ(FormatListing(entries, "vf*.pac", "/srv/bbs"),
            " Volume in drive C has no label\r\n"
            " Directory of /srv/bbs\r\n"
            "\r\n"
            "VFIDO0   PAC         2,000 12-21-95   9:05a\r\n"
            "VFIDO1   PAC            10 12-21-95   9:45p\r\n"
            "        2 file(s)          2,010 bytes\r\n");
  // Without a match the headings stay, but no count line follows.
  EXPECT_EQ(FormatListing(entries, "vf*.zip", "/srv/bbs"),
            " Volume in drive C has no label\r\n"
            " Directory of /srv/bbs\r\n"
            "\r\n"
            "File not found\r\n");
}

}  // namespace
}  // namespace zorvikan::platform
