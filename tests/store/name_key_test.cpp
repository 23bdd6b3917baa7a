// Name keys and the name index: names equal exactly when their keys say so,
// whatever their length, and every name is found again while the index grows.
#include "store/name_key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvikan::store {
namespace {

TEST(NameKeyTest, NamesOfUpToSixteenBytesAreEqualWhenTheirWordsAre) {
  // Every pair of these names, of each length from 0 to 20, differs in one
  // byte or in length; a key that dropped or mixed up a byte would say equal.
  std::vector<std::string> names;
  for (size_t size = 0; size <= 20; ++size) {
    const std::string base =
        std::string("2:292/854.1 ECHO_AREA").substr(0, size);
    names.push_back(base);
    for (size_t at = 0; at < size; ++at) {
      std::string changed = base;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      names.push_back(changed);
    }
    names.push_back(base + '\0');
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      SCOPED_TRACE("'" + a + "' and '" + b + "'");
      const NameKey ka(a);
      const NameKey kb(b);
      if (a == b) {
        EXPECT_TRUE(ka.SameWords(kb));
        EXPECT_EQ(ka.hash, kb.hash);
      } else if (a.size() <= 16 && b.size() <= 16) {
        EXPECT_FALSE(ka.SameWords(kb));
      }
    }
  }
}

TEST(NameIndexTest, FindsEveryNameWhileItGrows) {
  std::vector<std::string> names = {"",
                                    "1",
                                    "1:2/3",
                                    "1:2/3.4",
                                    "A_LONGER_NAME_THAN_SIXTEEN_BYTES",
                                    "A_LONGER_NAME_THAN_SIXTEEN_BYTEZ"};
  for (int i = 0; i < 3000; ++i) names.push_back("2:" + std::to_string(i));
  auto name_of = [&names](size_t at) -> std::string_view { return names[at]; };
  NameIndex index;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(index.Find(NameKey(names[i]), names[i], name_of),
              NameIndex::kNone)
        << names[i];
    index.Insert(NameKey(names[i]), i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(index.Find(NameKey(names[i]), names[i], name_of), i) << names[i];
  }
  const std::string absent = "A_LONGER_NAME_THAN_SIXTEEN_BYTEY";
  EXPECT_EQ(index.Find(NameKey(absent), absent, name_of), NameIndex::kNone);
}

}  // namespace
}  // namespace zorvikan::store
