#include "bridge/no_host_bridge.h"

#include <gtest/gtest.h>

#include <limits>

#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

TEST(NoHostBridgeTest, NothingToReachAndTheToolStaysInFront) {
  NoHostBridge bridge;
  EXPECT_FALSE(bridge.Activate());
  EXPECT_EQ(bridge.getselectclass(), 0);
  EXPECT_EQ(bridge.frontAppli(), "InDesignふりがなソラネ");
  EXPECT_THROW(bridge.getselectcontents(1), BridgeError);
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "1,", "2,", "かんじ,", "g,", "0"), BridgeError);
}

// Every bridge on a document answers its count through ItemCountOf: a count no item number can
// reach is an error, never a count wrapped round to a negative or smaller one.
TEST(BridgeTest, ItemCountsPastAnItemNumberAreRefused) {
  constexpr auto kMost = static_cast<size_t>(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ItemCountOf(0), 0);
  EXPECT_EQ(ItemCountOf(kMost), std::numeric_limits<int32_t>::max());
  EXPECT_THROW(ItemCountOf(kMost + 1), BridgeError);
  EXPECT_THROW(ItemCountOf(std::numeric_limits<size_t>::max()), BridgeError);
}

}  // namespace
}  // namespace sorane
