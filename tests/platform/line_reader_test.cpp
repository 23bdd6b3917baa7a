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

// The same lines through ForEachLine, which takes most of them without Next.
std::vector<std::string> VisitAll(const std::string& bytes, size_t block) {
  testing::FakeFileSystem fs;
  fs.Create("log.txt", bytes);
  auto file = fs.OpenInput("log.txt");
  EXPECT_TRUE(file.ok());
  LineReader reader(**file, block);
  std::vector<std::string> lines;
  Status status = reader.ForEachLine([&](std::string_view line) {
    lines.emplace_back(line);
    return Status::Ok();
  });
  EXPECT_TRUE(status.ok());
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
      EXPECT_EQ(VisitAll(c.bytes, block), c.lines) << "block " << block;
    }
  }
}

// Lines of every length around the 64 bytes the reader finds line ends in
// at once, some ending in CR LF, read with blocks that end anywhere in them:
// every way through the reader gives the lines a plain split gives.
TEST(LineReaderTest, LinesOfEveryLengthAcrossBlocksAndWindows) {
  std::string bytes;
  std::vector<std::string> expected;
  for (size_t length = 0; length <= 140; ++length) {
    for (size_t repeat = 0; repeat < 3; ++repeat) {
      std::string line(length, static_cast<char>('a' + (length + repeat) % 26));
      if (length > 2) line[length / 2] = ' ';
      expected.push_back(line);
      bytes += line + ((length + repeat) % 3 == 0 ? "\r\n" : "\n");
    }
  }
  for (size_t block : {size_t{150}, size_t{191}, size_t{256}, size_t{1000},
                       size_t{4096}, LineReader::kDefaultBlock}) {
    EXPECT_EQ(VisitAll(bytes, block), expected) << "block " << block;
    EXPECT_EQ(ReadAll(bytes, block), expected) << "block " << block;
  }
  // Without the last line end, the last line still comes whole.
  bytes.pop_back();
  EXPECT_EQ(VisitAll(bytes, LineReader::kDefaultBlock), expected);
}

TEST(LineReaderTest, CutsLinesLongerThanTheBuffer) {
  const std::string longer(100, 'x');
  for (auto read : {ReadAll, VisitAll}) {
    EXPECT_EQ(read("ab\n" + longer + "\ncd\n", 16),
              (std::vector<std::string>{"ab", std::string(16, 'x'), "cd"}));
    EXPECT_EQ(read(longer, 16),
              (std::vector<std::string>{std::string(16, 'x')}));
  }
}

TEST(LineReaderTest, ForEachLineStopsAtTheFirstError) {
  testing::FakeFileSystem fs;
  fs.Create("log.txt", "one\r\ntwo\r\nthree\r\n");
  auto file = fs.OpenInput("log.txt");
  ASSERT_TRUE(file.ok());
  LineReader reader(**file);
  std::vector<std::string> lines;
  Status status = reader.ForEachLine([&](std::string_view line) -> Status {
    lines.emplace_back(line);
    if (line == "two") return MakeError(kDeviceIoError, "log.txt");
    return Status::Ok();
  });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, kDeviceIoError);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  // The reader goes on behind the line that failed.
  auto next = reader.Next();
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(**next, "three");
}

}  // namespace
}  // namespace zorvikan::platform
