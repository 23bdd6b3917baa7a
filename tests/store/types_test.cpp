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
}

}  // namespace
}  // namespace zorvikan::store
