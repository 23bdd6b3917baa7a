// Fuzzes the toss-log line grammar on every line of the input, read the way a
// run reads a log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/sections.hpp"
#include "gather/toss_log.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

using zorvikan::fuzzing::Within;

// Runs the input through the line reader and parses each line. The parser returns a result even
// for lines that are no toss line, so the area is checked every time and the node only when there
// is one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorvikan::platform::MemoryInputFile file(
      std::string_view(reinterpret_cast<const char*>(data), size));
  zorvikan::platform::LineReader reader(file, 512);
  for (;;) {
    auto line = reader.Next();
    if (!line || !*line) break;
    const std::string_view text = **line;
    const zorvikan::gather::TossLine parsed =
        zorvikan::gather::ParseTossLine(text);
    if (!Within(parsed.area, text)) __builtin_trap();
    if (parsed.area.find('}') != std::string_view::npos) __builtin_trap();
    // A node may be reported only for a line with its brace at index 23, and it ends before any
    // space.
    if (parsed.node) {
      if (!Within(*parsed.node, text)) __builtin_trap();
      if (parsed.node->find(' ') != std::string_view::npos) __builtin_trap();
      if (text.size() < 24 || text[23] != '{') __builtin_trap();
    }
    (void)zorvikan::gather::IsCountedTossArea(parsed.area);
  }
  return 0;
}
