// Encoding and decoding of the statistics records, field by field, and the
// uniform view of a record (day, name, count, network) that readers use.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/types.hpp"

namespace zorvikan::store {

inline void PutInt16(char* out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<char>(bits & 0xFF);
  out[1] = static_cast<char>(bits >> 8);
}

inline int16_t GetInt16(const char* in) {
  const auto low = static_cast<uint16_t>(static_cast<unsigned char>(in[0]));
  const auto high = static_cast<uint16_t>(static_cast<unsigned char>(in[1]));
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// A text field's bytes, copied whole: with the width known the copy is a few
// moves, where a loop over the bytes became a call for every field.
template <size_t N>
void PutText(char* out, const std::array<char, N>& field) {
  std::memcpy(out, field.data(), N);
}

template <size_t N>
void GetText(const char* in, std::array<char, N>& field) {
  std::memcpy(field.data(), in, N);
}

template <typename Record>
struct RecordLayout;

template <>
struct RecordLayout<SourceNodeTally> {
  static constexpr size_t kLength = kSourceNodeRecordLength;
  // Where the fields stand that a report reads; the Day is always first.
  static constexpr size_t kCountAt = 2;
  static constexpr size_t kNameAt = 4;
  static constexpr size_t kNameSize = 20;
  static constexpr size_t kNetworkAt = 24;
  static void Encode(const SourceNodeTally& r, char* out) {
    PutInt16(out, r.Day);
    PutInt16(out + 2, r.Count);
    PutText(out + 4, r.Node);
    PutText(out + 24, r.NetworkId);
  }
  static SourceNodeTally Decode(const char* in) {
    SourceNodeTally r;
    r.Day = GetInt16(in);
    r.Count = GetInt16(in + 2);
    GetText(in + 4, r.Node);
    GetText(in + 24, r.NetworkId);
    return r;
  }
  static std::string_view Name(const SourceNodeTally& r) {
    return FieldText(r.Node);
  }
};
static_assert(4 + 20 + 2 == kSourceNodeRecordLength);

template <>
struct RecordLayout<EchoTally> {
  static constexpr size_t kLength = kEchoRecordLength;
  static constexpr size_t kNameAt = 2;
  static constexpr size_t kNameSize = 40;
  static constexpr size_t kCountAt = 42;
  static constexpr size_t kNetworkAt = 44;
  static void Encode(const EchoTally& r, char* out) {
    PutInt16(out, r.Day);
    PutText(out + 2, r.Area);
    PutInt16(out + 42, r.Count);
    PutText(out + 44, r.NetworkId);
  }
  static EchoTally Decode(const char* in) {
    EchoTally r;
    r.Day = GetInt16(in);
    GetText(in + 2, r.Area);
    r.Count = GetInt16(in + 42);
    GetText(in + 44, r.NetworkId);
    return r;
  }
  static std::string_view Name(const EchoTally& r) { return FieldText(r.Area); }
};
static_assert(2 + 40 + 2 + 2 == kEchoRecordLength);

template <>
struct RecordLayout<DestNodeTally> {
  static constexpr size_t kLength = kDestNodeRecordLength;
  static constexpr size_t kNameAt = 2;
  static constexpr size_t kNameSize = 40;
  static constexpr size_t kCountAt = 42;
  static constexpr size_t kNetworkAt = 44;
  static void Encode(const DestNodeTally& r, char* out) {
    PutInt16(out, r.Day);
    PutText(out + 2, r.Node);
    PutInt16(out + 42, r.Count);
    PutText(out + 44, r.NetworkId);
  }
  static DestNodeTally Decode(const char* in) {
    DestNodeTally r;
    r.Day = GetInt16(in);
    GetText(in + 2, r.Node);
    r.Count = GetInt16(in + 42);
    GetText(in + 44, r.NetworkId);
    return r;
  }
  static std::string_view Name(const DestNodeTally& r) {
    return FieldText(r.Node);
  }
};
static_assert(2 + 40 + 2 + 2 == kDestNodeRecordLength);

}  // namespace zorvikan::store
