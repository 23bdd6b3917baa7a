// The records of the three statistics files and of the board's configuration,
// with their fixed byte layouts (16-bit little-endian integers, space-padded
// text).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zorvikan::store {

inline constexpr size_t kSourceNodeRecordLength = 26;  // vtraf1.dat
inline constexpr size_t kEchoRecordLength = 46;        // vtraf2.dat
inline constexpr size_t kDestNodeRecordLength = 46;    // vtraf3.dat
inline constexpr size_t kSysPathsRecordLength = 360;   // syspaths.cfg
inline constexpr size_t kNetConfigRecordLength = 92;   // dbnetcfg.<n>

inline constexpr char kSourceNodeFile[] = "vtraf1.dat";
inline constexpr char kEchoFile[] = "vtraf2.dat";
inline constexpr char kDestNodeFile[] = "vtraf3.dat";

// Messages tossed in from one source node on one gathering run.
struct SourceNodeTally {
  int16_t Day = 0;
  int16_t Count = 0;
  std::array<char, 20> Node{};
  std::array<char, 2> NetworkId{};
};

// Messages tossed in, in one echo area on one gathering run.
struct EchoTally {
  int16_t Day = 0;
  std::array<char, 40> Area{};
  int16_t Count = 0;
  std::array<char, 2> NetworkId{};
};

// Messages tossed out to one destination node on one gathering run.
struct DestNodeTally {
  int16_t Day = 0;
  std::array<char, 40> Node{};
  int16_t Count = 0;
  std::array<char, 2> NetworkId{};
};

// Record 1 of syspaths.cfg: nine directory paths of 40 bytes each.
struct SysPathsRecord {
  std::array<char, kSysPathsRecordLength> bytes{};

  // Field 0 to 8, whole (40 bytes).
  std::string_view Field(int index) const {
    return std::string_view(bytes.data() + std::ptrdiff_t{40} * index, 40);
  }
  // Field with trailing spaces removed, the form paths are built from.
  std::string_view Path(int index) const;
};

inline constexpr int kDataDirectoryField = 2;
inline constexpr int kAreaDirectoryField = 7;

// A fixed text field as a view.
template <size_t N>
std::string_view FieldText(const std::array<char, N>& field) {
  return std::string_view(field.data(), N);
}

// Stores `text` left-justified, padded with spaces or cut to the field.
template <size_t N>
void SetField(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  text.copy(field.data(), std::min(N, text.size()));
}

// The text with leading and trailing spaces removed, as names and keys are
// compared.
std::string_view TrimSpaces(std::string_view text);
std::string_view TrimTrailingSpaces(std::string_view text);

// TrimSpaces for a stored name field, which is mostly padding: the padding is
// skipped eight bytes at a time. Reports run it once per record.
inline std::string_view TrimPaddedField(std::string_view field) {
  constexpr uint64_t kEightSpaces = 0x2020202020202020;
  size_t end = field.size();
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, field.data() + end - 8, 8);
    // The bytes that are not spaces; the last of them ends the text.
    word ^= kEightSpaces;
    if (word != 0) {
      end -= static_cast<size_t>(std::countl_zero(word)) / 8;
      break;
    }
    end -= 8;
  }
  if (end < 8) {
    while (end > 0 && field[end - 1] == ' ') --end;
  }
  size_t begin = 0;
  while (begin < end && field[begin] == ' ') ++begin;
  return field.substr(begin, end - begin);
}

}  // namespace zorvikan::store
