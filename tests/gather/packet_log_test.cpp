// The packet-log line grammar: which lines record a message, and where the
// area and the destination are taken from.
#include "gather/packet_log.hpp"

#include <gtest/gtest.h>

namespace zorvikan::gather {
namespace {

TEST(PacketLogTest, TakesTheAreaAndTheDestinationOfAMessageLine) {
  struct Case {
    const char* line;
    const char* area;
    const char* destination;
  } cases[] = {
      {"Exp {FIDONEWS} #0001 > 1:234/567", "FIDONEWS", "1:234/567"},
      {"Exp {FIDONEWS} > 2:292/854.1", "FIDONEWS", "2:292/854.1"},
      {"Exp {NetMail} > 1:1/1", "NetMail", "1:1/1"},
      {"Exp {AB} >x1:1/1", "AB", "1:1/1"},
      {"Exp {AB} > 1:1/1  ", "AB", "1:1/1  "},
      {"Exp {AB} >  1:1/1", "AB", " 1:1/1"},
      {"Exp {AB} >", "AB", ""},
      {"Exp {AB} > ", "AB", ""},
      {"Exp {AB} > x > y", "AB", "x > y"},
      // A "}" in column 6 or 7 belongs to the area.
      {"Exp {}AB} > 1:1/1", "}AB", "1:1/1"},
      {"Exp {A}} > 1:1/1", "A}", "1:1/1"},
      {"Exp { MY AREA } > 1:1/1", " MY AREA ", "1:1/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<PacketMessage> message = ParsePacketLine(c.line);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->area, c.area);
    EXPECT_EQ(message->destination, c.destination);
  }
}

TEST(PacketLogTest, PassesOverLinesThatRecordNoMessage) {
  const char* lines[] = {
      "",
      "Exp ",
      "Exp FIDONEWS} > 1:1/1",
      "Ex {FIDONEWS} > 1:1/1",
      "Exp  {FIDONEWS} > 1:1/1",
      // The mail areas are compared by their start, letter case significant.
      "Exp {ARCMAIL} > 1:1/1",
      "Exp {EMAIL} > 1:1/1",
      "Exp {NETMAIL} > 1:1/1",
      "Exp {EMAILBOX} > 1:1/1",
      "Exp {NETMAILS} > 1:1/1",
      // No "}" from column 8 on, or no ">" after it.
      "Exp {A} > 1:1/1",
      "Exp {FIDONEWS > 1:1/1",
      "Exp {FIDONEWS} 1:1/1",
      "Exp {FIDO>NEWS} 1:1/1",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParsePacketLine(line).has_value());
  }
}

}  // namespace
}  // namespace zorvikan::gather
