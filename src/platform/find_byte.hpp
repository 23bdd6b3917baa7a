// The search for one byte in a short stretch of a log line: an area tag or a
// node address mostly ends within 16 bytes of where the search starts, where
// one vector compare finds it without a call. And the places of one byte in
// 64 at once, which a reader of short lines takes one line end after the
// other from.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Bit i set when bytes[i] is `c`, for the 64 bytes at `bytes`.
inline uint64_t ByteMask64(const char* bytes, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  uint64_t mask = 0;
  for (size_t part = 0; part < 4; ++part) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))))
            << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < 64; ++i) {
    if (bytes[i] == c) mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

}  // namespace zorvikan::platform
