// Storage for tables of millions of names: the names' bytes packed in blocks,
// and arrays that grow in chunks. Neither ever moves what it holds, so a
// table that grows keeps no old copy while it copies, and views of a name
// stay valid for as long as the storage lives.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorvikan::store {

// An array that grows by chunks of doubling size: chunk k holds
// kFirstChunk << k elements. Growing allocates the next chunk only; a chunk
// is written as it fills, so the part of the last one not reached yet costs
// no memory. The thread that appends may go on appending while another
// reads the elements appended before (the two agreeing, through a lock, on
// how many those are).
template <typename T>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const ChunkedVector* owner, size_t at)
        : owner_(owner), at_(at) {}
    const T& operator*() const { return (*owner_)[at_]; }
    const T* operator->() const { return &(*owner_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.at_ == b.at_;
    }

   private:
    const ChunkedVector* owner_ = nullptr;
    size_t at_ = 0;
  };

  [[gnu::always_inline]] T& operator[](size_t at) {
    const Place place = PlaceOf(at);
    return chunks_[place.chunk][place.index];
  }
  [[gnu::always_inline]] const T& operator[](size_t at) const {
    const Place place = PlaceOf(at);
    return chunks_[place.chunk][place.index];
  }
  T& back() { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    const Place place = PlaceOf(size_);
    std::unique_ptr<T[]>& chunk = chunks_[place.chunk];
    if (!chunk)
      chunk = std::make_unique_for_overwrite<T[]>(kFirstChunk << place.chunk);
    chunk[place.index] = value;
    ++size_;
  }
  // Appends `value` until there are `size` elements.
  void resize(size_t size, const T& value = T{}) {
    while (size_ < size) push_back(value);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  static constexpr unsigned kFirstChunkBits = 6;
  static constexpr size_t kFirstChunk = size_t{1} << kFirstChunkBits;

  struct Place {
    size_t chunk;
    size_t index;
  };
  // Counted from the start of chunk 0 at kFirstChunk, element `at` lies at
  // at + kFirstChunk, whose highest bit names its chunk and whose other bits
  // are its place in the chunk: one bit scan and a few register steps on
  // every lookup.
  [[gnu::always_inline]] static Place PlaceOf(uint64_t at) {
    const uint64_t shifted = at + kFirstChunk;
    const auto high = static_cast<unsigned>(std::bit_width(shifted) - 1);
    return {high - kFirstChunkBits,
            static_cast<size_t>(shifted ^ (uint64_t{1} << high))};
  }

  // 40 chunks hold more elements than any table of names reaches.
  std::array<std::unique_ptr<T[]>, 40> chunks_;
  size_t size_ = 0;
};

// The bytes of names, copied into blocks that are never moved or freed
// before the arena: a name costs its bytes and little more.
class NameArena {
 public:
  // A copy of `name`, valid for the arena's life.
  std::string_view Keep(std::string_view name) {
    if (name.empty()) return {};
    if (name.size() > left_) {
      // A long name has a block of its own, leaving the current one open.
      if (name.size() > kBlock / 8) return KeepApart(name);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
      next_ = blocks_.back().get();
      left_ = kBlock;
    }
    char* const copy = next_;
    std::memcpy(copy, name.data(), name.size());
    next_ += name.size();
    left_ -= name.size();
    return std::string_view(copy, name.size());
  }

 private:
  static constexpr size_t kBlock = size_t{64} << 10;

  std::string_view KeepApart(std::string_view name) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(name.size()));
    std::memcpy(blocks_.back().get(), name.data(), name.size());
    return std::string_view(blocks_.back().get(), name.size());
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace zorvikan::store
