// Line ends, Ctrl-Z, a missing last line end, and lines longer than the buffer.
#include "platform/line_reader.hpp"

#include <gtest/gtest.h>

#include "support/fake_file_system.hpp"

namespace zorvikan::platform {
namespace {

std::vector<std::string> ReadAll(const std::string& bytes, size_t block) {
  testing::FakeFileSystem fs;
  fs.Create("log.txt", bytes);
  auto file = fs.OpenInput("log.txt");
  EXPECT_TRUE(file.ok());
  LineReader reader(**file, block);
  std::vector<std::string> lines;
  for (;;) {
    auto line = reader.Next();
    EXPECT_TRUE(line.ok());
    if (!line.ok() || !*line) break;
    lines.emplace_back(**line);
  }
  return lines;
}

TEST(LineReaderTest, SplitsDosAndUnixLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lf", "one\ntwo\n", {"one", "two"}},
      {"no final end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"ctrl-z at end", "one\r\n\x1a", {"one"}},
      {"ctrl-z inside", "o\x1ane\r\ntwo\r\n", {"one", "two"}},
      {"cr only stays in the line", "a\rb\n", {"a\rb"}},
      {"nul bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t block : {size_t{4}, size_t{7}, LineReader::kDefaultBlock}) {
      EXPECT_EQ(ReadAll(c.bytes, block), c.lines) << "block " << block;
    }
  }
}

TEST(LineReaderTest, CutsLinesLongerThanTheBuffer) {
  const std::string longer(100, 'x');
  EXPECT_EQ(ReadAll("ab\n" + longer + "\ncd\n", 16),
            (std::vector<std::string>{"ab", std::string(16, 'x'), "cd"}));
  EXPECT_EQ(ReadAll(longer, 16),
            (std::vector<std::string>{std::string(16, 'x')}));
}

}  // namespace
}  // namespace zorvikan::platform
