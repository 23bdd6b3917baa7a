// The chunked array: every element where it was put, at every chunk's edge,
// and never moved while the array grows.
#include "store/name_store.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zorvikan::store {
namespace {

TEST(ChunkedVectorTest, ElementsStayWhereTheyArePutAcrossChunks) {
  // Chunks of 64, 128, 256, ... elements: this crosses the first ten.
  constexpr uint32_t kCount = 64 * ((1 << 10) - 1) + 5;
  ChunkedVector<uint32_t> values;
  std::vector<const uint32_t*> addresses;
  for (uint32_t i = 0; i < kCount; ++i) {
    values.push_back(i * 7 + 3);
    addresses.push_back(&values[i]);
  }
  ASSERT_EQ(values.size(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(values[i], i * 7 + 3) << "element " << i;
    ASSERT_EQ(&values[i], addresses[i]) << "element " << i;
  }
  uint32_t seen = 0;
  for (uint32_t value : values) ASSERT_EQ(value, seen++ * 7 + 3);
  EXPECT_EQ(seen, kCount);
  // Neighbours across a chunk's edge are distinct elements.
  for (uint32_t edge : {63U, 191U, 447U, 959U}) {
    values[edge] = 0;
    EXPECT_EQ(values[edge + 1], (edge + 1) * 7 + 3) << "edge " << edge;
  }
}

}  // namespace
}  // namespace zorvikan::store
