// Trimming the space-padded text fields of the records.
#include "store/types.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvikan::store {
namespace {

// The fast trim of stored names gives what TrimSpaces gives, padding of any
// length on either side, inner spaces kept.
TEST(TypesTest, TrimPaddedFieldIsTrimSpaces) {
  const std::string cases[] = {
      "",
      " ",
      std::string(8, ' '),
      std::string(25, ' '),
      "LINUX",
      "LINUX" + std::string(20, ' '),
      "   LINUX" + std::string(17, ' '),
      "C ECHO  ",
      std::string(7, ' ') + "A" + std::string(8, ' '),
      "12345678" + std::string(16, ' '),
      std::string(16, ' ') + "12345678",
  };
  for (const std::string& field : cases) {
    SCOPED_TRACE("\"" + field + "\"");
    EXPECT_EQ(TrimPaddedField(field), TrimSpaces(field));
  }
  // Every place the text may end in a stored field of 20 or 40 bytes.
  for (size_t width : {20u, 40u}) {
    for (size_t lead = 0; lead < 3; ++lead) {
      for (size_t size = 0; lead + size <= width; ++size) {
        std::string field(width, ' ');
        for (size_t i = 0; i < size; ++i)
          field[lead + i] = i % 4 == 2 ? ' ' : static_cast<char>('A' + i);
        SCOPED_TRACE("\"" + field + "\"");
        EXPECT_EQ(TrimPaddedField(field), TrimSpaces(field));
      }
    }
  }
}

}  // namespace
}  // namespace zorvikan::store
