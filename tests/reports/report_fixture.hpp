// A small board's statistics files for the report tests: several days around
// the windows of 15 March 1995 (day 4773), several networks, blank and long
// names. Shared by the unit tests and the end-to-end test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_file.hpp"
#include "store/types.hpp"

namespace zorvikan::testing {

// Turns short lists of day, name, count and network into the bytes of a tally file. A test fills
// FixtureTally rows, and EncodeTallies copies them into the record type it is given and encodes
// the lot. The Fixture functions do this for areas, source nodes and destination nodes with fixed
// rows.
struct FixtureTally {
  int16_t day;
  // A view, not a copy: the text must live until EncodeTallies has run.
  std::string_view name;
  int16_t count;
  std::string_view network;
};

// Keeps the order of the rows, so the row at index 0 becomes record 1, which tests of first_record
// rely on.
template <typename Record>
std::string EncodeTallies(const std::vector<FixtureTally>& tallies) {
  std::vector<Record> records;
  for (const FixtureTally& t : tallies) {
    Record r;
    r.Day = t.day;
    // Chosen at compile time: a record with an Area field gets the name there, any other must have
    // a Node field.
    if constexpr (requires { r.Area; }) {
      store::SetField(r.Area, t.name);
    } else {
      store::SetField(r.Node, t.name);
    }
    r.Count = t.count;
    store::SetField(r.NetworkId, t.network);
    records.push_back(r);
  }
  return store::RecordFile<Record>::Encode(records);
}

// Windows on 15 March 1995: 7 days start on day 4766, 2 weeks on 4759, one
// month (February, 28 days) on 4745.
inline std::string FixtureEchoFile() {
  // Days come in pairs about each window's edge, such as 4766 and 4765. From 4766 on, FIDO_SYSOPS
  // of network 4 has 4 + 7 = 11 and the 100 stays out; ZERO_SUM comes to 3 - 3 = 0.
  return EncodeTallies<store::EchoTally>({
      {4773, "FIDO_SYSOPS", 4, "4"},
      {4773, "LINUX", 30, "12"},
      {4770, "FIDO_SYSOPS", 7, "4"},
      {4770, " Sysop", 2, "4"},
      {4770, "", 1, "4"},
      {4770, "FIDO_SYSOPS", 9, "AB"},
      {4770, "ZERO_SUM", 3, "4"},
      {4771, "ZERO_SUM", -3, "4"},
      {4766, "SYSOP", 5, " 4"},
      {4766, "A_VERY_LONG_ECHO_AREA_NAME_THAT_FILLS_40", 6, "4"},
      {4765, "OLD_AREA", 9, "4"},
      {4765, "FIDO_SYSOPS", 100, "4"},
      {4800, "FUTURE", 1, "4"},
      {4759, "Sysop   ", 3, "4"},
      {4758, "BEFORE_WEEKS", 8, "4"},
      {4745, "MONTH_EDGE", 2, "4"},
      {4744, "MONTH_OLD", 10, "4"},
      {4773, "FIDO_SYSOPS", 9, ""},
  });
}

inline std::string FixtureSourceNodeFile() {
  // The empty and the all-space name are the same once trimmed, 5 + 1 = 6 in network 4. The two
  // 1:2345/6789 nodes differ only in their last character and have equal counts.
  return EncodeTallies<store::SourceNodeTally>({
      {4773, "1:234/5", 10, "4"},
      {4773, "1:234/5", 4, "12"},
      {4770, "2:250/1", 3, "4"},
      {4770, "1:2345/6789.1", 2, "4"},
      {4770, "1:2345/6789.2", 2, "4"},
      {4766, "", 5, "4"},
      {4766, "   ", 1, " 4"},
      {4765, "1:234/5", 50, "4"},
      {4800, "3:633/267", 1, "4"},
      {4759, " 1:234/5", 6, "4"},
      {4758, "9:9/9", 7, "4"},
      {4745, "1:1/1", 1, "4"},
      {4744, "1:1/2", 1, "4"},
  });
}

inline std::string FixtureDestNodeFile() {
  // The second name is 43 characters long and begins like the first.
  return EncodeTallies<store::DestNodeTally>({
      {4773, "1:234/5", 20, "4"},
      {4773, "1:234/5.12345678901234567890123456789012345", 1, "4"},
      {4770, "2:250/1", 5, "AB"},
      {4766, "21:1/100", 4, "4 "},
      {4765, "21:1/101", 3, "4"},
      {4800, "1:234/5", 2, "4"},
      {4745, "1:1/1", 2, "4"},
      {4744, "1:1/2", 9, "4"},
  });
}

}  // namespace zorvikan::testing
