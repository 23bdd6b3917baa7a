// A statistics file of fixed-length records: count, stream whole records in
// large blocks, append a batch in one write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/record_codec.hpp"

namespace zorvikan::store {

template <typename Record>
class RecordFile {
 public:
  using Layout = RecordLayout<Record>;
  static constexpr size_t kLength = Layout::kLength;
  static constexpr size_t kBlockRecords = 4096;

  explicit RecordFile(platform::RandomFile& file) : file_(file) {}

  const std::string& path() const { return file_.path(); }

  // Whole records only: a damaged partial tail does not count.
  [[nodiscard]] platform::Result<uint64_t> RecordCount() {
    platform::Result<uint64_t> size = file_.Size();
    if (!size) return size.error();
    return *size / kLength;
  }

  // Record n, counting from 1.
  [[nodiscard]] platform::Result<Record> Read(uint64_t n) {
    char bytes[kLength];
    platform::Result<size_t> got =
        file_.ReadAt((n - 1) * kLength, bytes, kLength);
    if (!got) return got.error();
    if (*got != kLength) {
      return platform::MakeError(platform::kBadFileNameOrNumber, file_.path(),
                                 "no record " + std::to_string(n));
    }
    return Layout::Decode(bytes);
  }

  // Visits records 1 to the count taken when the call starts, in file order.
  template <typename Visit>
  [[nodiscard]] platform::Status ForEach(Visit&& visit) {
    platform::Result<uint64_t> count = RecordCount();
    if (!count) return count.error();
    return ForEachBlock(0, *count, [&](const char* records, size_t whole) {
      for (size_t i = 0; i < whole; ++i)
        visit(Layout::Decode(records + i * kLength));
    });
  }

  // Reads records first + 1 to `end` in file order, in blocks, and hands
  // each block's bytes and count of whole records to `visit`; a file cut
  // shorter meanwhile ends the reading early. Parts of a file on disk may be
  // read on several threads at once.
  template <typename Visit>
  [[nodiscard]] platform::Status ForEachBlock(uint64_t first, uint64_t end,
                                              Visit&& visit) {
    if (first >= end) return platform::Status::Ok();
    const auto block = std::make_unique_for_overwrite<char[]>(
        static_cast<size_t>(std::min<uint64_t>(kBlockRecords, end - first)) *
        kLength);
    for (uint64_t next = first; next < end; next += kBlockRecords) {
      const uint64_t batch = std::min<uint64_t>(kBlockRecords, end - next);
      platform::Result<size_t> got = file_.ReadAt(
          next * kLength, block.get(), static_cast<size_t>(batch * kLength));
      if (!got) return got.error();
      const uint64_t whole = *got / kLength;
      if (whole > 0) visit(block.get(), static_cast<size_t>(whole));
      if (whole < batch) break;  // the file shrank while we read it
    }
    return platform::Status::Ok();
  }

  // The bytes of a batch of records, as they will stand in the file.
  static std::string Encode(const std::vector<Record>& records) {
    std::string bytes(records.size() * kLength, '\0');
    for (size_t i = 0; i < records.size(); ++i)
      Layout::Encode(records[i], bytes.data() + i * kLength);
    return bytes;
  }

  // Writes the records behind the last whole record, in one write: a damaged
  // partial tail is overwritten, never left as a gap.
  [[nodiscard]] platform::Status Append(const std::vector<Record>& records) {
    if (records.empty()) return platform::Status::Ok();
    platform::Result<uint64_t> size = file_.Size();
    if (!size) return size.error();
    return Append(records, *size);
  }
  // The same for a file known to be `size` bytes long.
  [[nodiscard]] platform::Status Append(const std::vector<Record>& records,
                                        uint64_t size) {
    if (records.empty()) return platform::Status::Ok();
    return file_.WriteAt(size / kLength * kLength, Encode(records));
  }

 private:
  platform::RandomFile& file_;
};

}  // namespace zorvikan::store
