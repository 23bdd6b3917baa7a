// Fuzzes the packet-log line grammar on every line of the input, read the way
// a run reads a log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/sections.hpp"
#include "gather/packet_log.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

using zorvikan::fuzzing::Within;

// Runs the input through the line reader and hands each line to the packet parser. Lines without a
// message are passed over; an accepted one must keep to the checks below, or the target traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorvikan::platform::MemoryInputFile file(
      std::string_view(reinterpret_cast<const char*>(data), size));
  zorvikan::platform::LineReader reader(file, 512);
  for (;;) {
    auto line = reader.Next();
    if (!line || !*line) break;
    const std::string_view text = **line;
    const auto message = zorvikan::gather::ParsePacketLine(text);
    if (!message) continue;
    // The size test comes first, so that index 4 exists.
    if (text.size() < 5 || text[4] != '{') __builtin_trap();
    if (!Within(message->area, text) || !Within(message->destination, text))
      __builtin_trap();
    // These prefixes mark areas the parser must turn down, so none may appear in a message.
    if (message->area.starts_with("ARCMAIL") ||
        message->area.starts_with("EMAIL") ||
        message->area.starts_with("NETMAIL"))
      __builtin_trap();
  }
  return 0;
}
