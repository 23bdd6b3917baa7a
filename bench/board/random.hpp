// Deterministic pseudo-random choices for the benchmark board: the same seed
// gives the same board, byte for byte, with every compiler and library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvikan::bench {

// SplitMix64: small, fast and fully specified, unlike the distributions of
// <random>.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // 0 to bound - 1; bound must not be 0.
  uint64_t Below(uint64_t bound) {
    return static_cast<uint64_t>(
        (static_cast<unsigned __int128>(Next()) * bound) >> 64);
  }

  // True with a probability of `per_million` in a million.
  bool Chance(uint32_t per_million) { return Below(1'000'000) < per_million; }

 private:
  uint64_t state_;
};

// Picks indexes 0 to count - 1, the low ones more often: weight 1 / (i +
// offset), as traffic crowds into a few busy areas and hubs. Integer weights
// keep the picks the same everywhere.
class WeightedPick {
 public:
  WeightedPick(size_t count, uint64_t offset) {
    cumulative_.reserve(count);
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
      sum += 1'000'000'000ULL / (i + offset);
      cumulative_.push_back(sum);
    }
  }

  size_t operator()(Random& random) const {
    const uint64_t target = random.Below(cumulative_.back());
    size_t low = 0;
    size_t high = cumulative_.size() - 1;
    while (low < high) {
      const size_t middle = (low + high) / 2;
      if (cumulative_[middle] > target) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

 private:
  std::vector<uint64_t> cumulative_;
};

}  // namespace zorvikan::bench
