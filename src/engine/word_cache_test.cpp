#include "engine/word_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorane {
namespace {

TEST(WordCacheTest, FindsWhatItAddedByAddress) {
  WordCache<std::string> cache;
  // Keys are addresses: two equal texts at different places are two keys.
  std::vector<std::string> keys(5000, "same text");
  for (size_t i = 0; i < keys.size(); ++i) {
    auto [entry, added] = cache.FindOrAdd(keys[i].c_str());
    ASSERT_TRUE(added) << i;
    *entry = std::to_string(i);
  }
  EXPECT_EQ(cache.size(), keys.size());
  // Found again after the cache grew, with the contents set before.
  for (size_t i = 0; i < keys.size(); ++i) {
    auto [entry, added] = cache.FindOrAdd(keys[i].c_str());
    ASSERT_FALSE(added) << i;
    ASSERT_EQ(*entry, std::to_string(i));
  }
}

TEST(WordCacheTest, ClearingKeepsTheEntriesForReuse) {
  WordCache<std::string> cache;
  const char* key = "a";
  auto [first, added] = cache.FindOrAdd(key);
  ASSERT_TRUE(added);
  *first = "worked out";
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
  // The same memory comes back, stale, and marked as to be worked out.
  auto [again, added_again] = cache.FindOrAdd("b");
  EXPECT_TRUE(added_again);
  EXPECT_EQ(again, first);
  EXPECT_EQ(*again, "worked out");
}

}  // namespace
}  // namespace sorane
