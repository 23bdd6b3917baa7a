// The search for one byte in a short stretch of a log line: an area tag or a
// node address mostly ends within 16 bytes of where the search starts, where
// one vector compare finds it without a call. The places of one byte in 64
// at once, which a reader of short lines takes one line end after the other
// from, and the bytes where two stretches of 64 differ. And the search for a
// name in a few KiB of words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvikan::platform {

// As text.find(c, from).
inline size_t FindByte(std::string_view text, char c, size_t from) {
#if defined(__SSE2__)
  if (from + 16 <= text.size()) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    if (found != 0) return from + static_cast<size_t>(__builtin_ctz(found));
    from += 16;
  }
#endif
  return text.find(c, from);
}

namespace find_byte_internal {

// Bit i set when a[i] is b[i], or `c` when `b` is null, for the 64 bytes at
// each: four vector compares.
inline uint64_t EqualBytesMask64(const char* a, const char* b, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  uint64_t mask = 0;
  for (size_t part = 0; part < 4; ++part) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * part));
    const __m128i y =
        b == nullptr
            ? wanted
            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
    mask |= static_cast<uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))))
            << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < 64; ++i) {
    if (a[i] == (b == nullptr ? c : b[i])) mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

}  // namespace find_byte_internal

// Bit i set when bytes[i] is `c`, for the 64 bytes at `bytes`.
inline uint64_t ByteMask64(const char* bytes, char c) {
  return find_byte_internal::EqualBytesMask64(bytes, nullptr, c);
}

// Bit i set when a[i] and b[i] are the same byte, for the 64 bytes at each.
inline uint64_t SameBytesMask64(const char* a, const char* b) {
  return find_byte_internal::EqualBytesMask64(a, b, '\0');
}

// As memmem: where `needle` (not empty) first stands in the `size` bytes at
// `text`, or nullptr. Sixteen places are tried at once by their first and
// last bytes; only a place where both match is compared whole.
inline const char* FindText(const char* text, size_t size,
                            std::string_view needle) {
  size_t from = 0;
#if defined(__SSE2__)
  const size_t last = needle.size() - 1;
  const __m128i first_byte = _mm_set1_epi8(needle.front());
  const __m128i last_byte = _mm_set1_epi8(needle.back());
  for (; from + last + 16 <= size; from += 16) {
    const __m128i starts =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    const __m128i ends =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + last));
    for (auto both = static_cast<unsigned>(
             _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first_byte),
                                             _mm_cmpeq_epi8(ends, last_byte))));
         both != 0; both &= both - 1) {
      const char* at = text + from + static_cast<size_t>(__builtin_ctz(both));
      if (std::memcmp(at, needle.data(), last) == 0) return at;
    }
  }
#endif
  return static_cast<const char*>(
      memmem(text + from, size - from, needle.data(), needle.size()));
}

}  // namespace zorvikan::platform
