// The search for one byte in a short stretch of a log line: an area tag or a
// node address mostly ends within 16 bytes of where the search starts, where
// one vector compare finds it without a call.
#pragma once

#include <cstddef>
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

}  // namespace zorvikan::platform
