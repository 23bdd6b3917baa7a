// A control's text handed from the run to the window's painting thread
// without a lock: the run sets a text for every log line, the painter looks
// twenty times a second. The writer brackets each text with two steps of a
// sequence number; a reader that saw the number move while it copied tries
// again (a sequence lock). The text's words are stored with release and
// loaded with acquire, so that a reader that sees any part of a newer text
// also sees the sequence number that marks it unfinished; on x86 these are
// plain moves.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zorvikan::ui {

class PublishedText {
 public:
  static constexpr std::size_t kCapacity = 256;

  // One thread only. False, and nothing published, when `text` is longer
  // than kCapacity bytes.
  bool Publish(std::string_view text) {
    if (text.size() > kCapacity) return false;
    const uint32_t sequence = Begin();
    size_.store(static_cast<uint32_t>(text.size()), std::memory_order_release);
    for (std::size_t at = 0; at < text.size(); at += 8) {
      words_[at / 8].store(WordAt(text, at), std::memory_order_release);
    }
    End(sequence);
    return true;
  }

  // Marks a text that the writer keeps elsewhere, under a lock of its own, as
  // the newest (one longer than kCapacity).
  void PublishElsewhere() {
    const uint32_t sequence = Begin();
    size_.store(kElsewhere, std::memory_order_release);
    End(sequence);
  }

  enum class Read {
    Same,       // nothing published since `seen`
    New,        // the newest text is in `out`
    Elsewhere,  // the newest text is the one kept elsewhere
    Busy,       // the writer kept publishing; try again later
  };

  // Any thread. Copies the newest text into `out` when it is newer than the
  // one `seen` stands for, and moves `seen` on.
  Read ReadIfNewer(uint32_t& seen, std::string& out) const {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      if (before == seen) return Read::Same;
      if ((before & 1) != 0) continue;  // a text is being written
      const uint32_t size = size_.load(std::memory_order_acquire);
      if (size <= kCapacity) {
        out.resize(size);
        for (std::size_t at = 0; at < size; at += 8) {
          const uint64_t word = words_[at / 8].load(std::memory_order_acquire);
          std::memcpy(out.data() + at, &word,
                      std::min<std::size_t>(8, size - at));
        }
      }
      if (sequence_.load(std::memory_order_relaxed) != before) continue;
      seen = before;
      return size <= kCapacity ? Read::New : Read::Elsewhere;
    }
    return Read::Busy;
  }

 private:
  static constexpr uint32_t kElsewhere = kCapacity + 1;
  static constexpr int kAttempts = 4;

  // Bytes `at` to `at` + 7 of `text`, zero beyond its end, read in whole
  // loads: a word put together in memory from smaller pieces would stall the
  // load that follows.
  static uint64_t WordAt(std::string_view text, std::size_t at) {
    auto load = [&text](std::size_t from, auto word) {
      std::memcpy(&word, text.data() + from, sizeof word);
      return uint64_t{word};
    };
    const std::size_t left = text.size() - at;
    if (left >= 8) return load(at, uint64_t{});
    if (text.size() >= 8) {
      // The last eight bytes, shifted so that those before `at` drop out.
      return load(text.size() - 8, uint64_t{}) >> (8 * (8 - left));
    }
    if (left >= 4) {
      return load(0, uint32_t{}) | load(left - 4, uint32_t{})
                                       << (8 * (left - 4));
    }
    auto byte = [&text](std::size_t i) {
      return uint64_t{static_cast<unsigned char>(text[i])};
    };
    return byte(0) | byte(left / 2) << (8 * (left / 2)) |
           byte(left - 1) << (8 * (left - 1));
  }

  uint32_t Begin() {
    const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    return sequence;
  }
  void End(uint32_t sequence) {
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // Even while no text is being written; 0 before the first.
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint32_t> size_{0};
  std::array<std::atomic<uint64_t>, kCapacity / 8> words_{};
};

}  // namespace zorvikan::ui
