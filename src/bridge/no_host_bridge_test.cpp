#include "bridge/no_host_bridge.h"

#include <gtest/gtest.h>

#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

TEST(NoHostBridgeTest, NothingToReachAndTheToolStaysInFront) {
  NoHostBridge bridge;
  EXPECT_FALSE(bridge.Activate());
  EXPECT_EQ(bridge.getselectclass(), "");
  EXPECT_EQ(bridge.frontAppli(), "InDesignふりがなソラネ");
  EXPECT_THROW(bridge.getselectcontents(1), BridgeError);
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "1,", "2,", "かんじ,", "g,", "0"), BridgeError);
}

}  // namespace
}  // namespace sorane
