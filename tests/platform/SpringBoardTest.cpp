// Restarting the home screen: the device says how, and without a way nothing
// happens (no process of this machine is ever signalled).

#include "platform/foundation/SpringBoard.h"

#include <gtest/gtest.h>

namespace {

using platform::SpringBoard;

TEST(SpringBoardTest, RestartGoesThroughTheDevicesWayOnly) {
    SpringBoard::setRestarter({});
    EXPECT_FALSE(SpringBoard::restart());
    int restarts = 0;
    SpringBoard::setRestarter([&] { ++restarts; });
    EXPECT_TRUE(SpringBoard::restart());
    EXPECT_TRUE(SpringBoard::restart());
    EXPECT_EQ(restarts, 2);
    // A restart may replace the way (the device that hosts it goes).
    SpringBoard::setRestarter([&] {
        ++restarts;
        SpringBoard::setRestarter({});
    });
    EXPECT_TRUE(SpringBoard::restart());
    EXPECT_FALSE(SpringBoard::restart());
    EXPECT_EQ(restarts, 3);
}

} // namespace
