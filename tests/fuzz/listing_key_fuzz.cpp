// Fuzzes the line reader (with a small block, so lines cross block edges and
// overflow it) and ListingKey on every line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/memory_file.hpp"
#include "gather/ledger.hpp"
#include "platform/line_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorvikan::fuzzing::MemoryInput file(
      std::string(reinterpret_cast<const char*>(data), size));
  zorvikan::platform::LineReader reader(file, 64);
  size_t bytes = 0;
  for (;;) {
    auto line = reader.Next();
    if (!line || !*line) break;
    bytes += (*line)->size();
    if ((*line)->size() > 64) __builtin_trap();  // lines stay within the buffer
    (void)zorvikan::gather::ListingKey(**line);
    (void)zorvikan::gather::IsLogLine(**line);
  }
  if (bytes > size) __builtin_trap();
  return 0;
}
