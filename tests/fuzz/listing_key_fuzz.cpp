// Fuzzes the line reader (with a small block, so lines cross block edges and
// overflow it) and ListingKey on every line, with the form of what it gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gather/ledger.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorvikan::platform::MemoryInputFile file(
      std::string_view(reinterpret_cast<const char*>(data), size));
  zorvikan::platform::LineReader reader(file, 64);
  size_t bytes = 0;
  for (;;) {
    auto line = reader.Next();
    if (!line || !*line) break;
    bytes += (*line)->size();
    if ((*line)->size() > 64) __builtin_trap();  // lines stay within the buffer
    // A key, when there is one, has the form a ledger is told apart by, and
    // the key of older ledgers comes with it.
    const auto key = zorvikan::gather::ListingKey(**line);
    const auto six = zorvikan::gather::SixCharacterKey(**line);
    if (key.has_value() != six.has_value()) __builtin_trap();
    if (key && !zorvikan::gather::IsListingKey(*key)) __builtin_trap();
    if (six && (six->size() != 6 || zorvikan::gather::IsListingKey(*six)))
      __builtin_trap();
    (void)zorvikan::gather::IsLogLine(**line);
  }
  if (bytes > size) __builtin_trap();
  return 0;
}
