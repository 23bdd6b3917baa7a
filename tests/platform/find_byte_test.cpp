// The search for a text in bytes: the first place, whichever of the sixteen
// places tried at once it falls on, and none that reaches past the end.
#include "platform/find_byte.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zorvikan::platform {
namespace {

// Where FindText finds `needle` in `text`, as string_view::find tells it.
size_t Found(std::string_view text, std::string_view needle) {
  const char* at = FindText(text.data(), text.size(), needle);
  return at == nullptr ? std::string_view::npos
                       : static_cast<size_t>(at - text.data());
}

TEST(FindTextTest, FindsTheFirstPlaceOrNone) {
  const std::string words =
      "spare entry 001 of network 01 UK_FILES UK_FILES_2 ZA_FILES RA_SUPPORT "
      "AU_HELP_2 ALLFIX_HELP RENEGADE_BBS LS_ARRL UK_DOS_2 AU_MUSIC ";
  struct Case {
    std::string_view needle;
    size_t at;
  } const cases[] = {
      {"spare", 0},
      {"s", 0},
      {"FILES", 33},
      {"UK_FILES_2", 39},
      {"_2", 47},
      {"RA_SUPPORT", 59},
      {"AU_MUSIC", 122},
      {"C", 129},
      {"AU_MUSIC ", 122},
      {"UK_FILES_3", std::string_view::npos},
      {"Q", std::string_view::npos},
      {"AU_MUSIC  ", std::string_view::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(words.find(c.needle), c.at) << c.needle;
    EXPECT_EQ(Found(words, c.needle), c.at) << c.needle;
  }
  EXPECT_EQ(Found("", "A"), std::string_view::npos);
  EXPECT_EQ(Found("AB", "ABC"), std::string_view::npos);
}

// Every needle of up to 20 bytes at every place of a text of up to 70,
// among near misses that share its first and last bytes. The text is also
// cut short inside the needle, with the rest of the needle still in memory
// after the end: no place may be taken that reaches past it. And the text
// is searched where it ends its allocation, so that a read past the end is
// caught by the sanitizer build.
TEST(FindTextTest, AgreesWithFindAtEveryPlaceAndLength) {
  for (size_t size = 0; size <= 70; ++size) {
    for (size_t length = 1; length <= 20 && length <= size; ++length) {
      std::string needle(length, 'b');
      needle.front() = 'a';
      needle.back() = 'c';
      for (size_t at = 0; at + length <= size; ++at) {
        std::string text(size, 'x');
        // A near miss before the place, where the text has room for one.
        if (length >= 3 && at >= length) {
          text.replace(at - length, length, needle);
          text[at - length + 1] = 'z';
        }
        text.replace(at, length, needle);
        ASSERT_EQ(Found(text, needle), text.find(needle))
            << "size " << size << " length " << length << " at " << at;
        const auto alone = std::make_unique<char[]>(size);
        std::copy_n(text.data(), size, alone.get());
        ASSERT_EQ(Found({alone.get(), size}, needle), text.find(needle))
            << "alone; size " << size << " length " << length << " at " << at;
        for (size_t cut = at + 1; cut < at + length; ++cut) {
          const std::string_view shorter(text.data(), cut);
          ASSERT_EQ(Found(shorter, needle), shorter.find(needle))
              << "cut at " << cut << "; size " << size << " length " << length
              << " at " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorvikan::platform
