// Restarting the home screen: the device says how, and without a way nothing
// happens (no process of this machine is ever signalled).

#include "platform/foundation/HomeScreen.h"

#include <gtest/gtest.h>

namespace {

using platform::HomeScreen;

TEST(HomeScreenTest, RestartGoesThroughTheDevicesWayOnly) {
    HomeScreen::setRestarter({});
    EXPECT_FALSE(HomeScreen::restart());
    int restarts = 0;
    HomeScreen::setRestarter([&] { ++restarts; });
    EXPECT_TRUE(HomeScreen::restart());
    EXPECT_TRUE(HomeScreen::restart());
    EXPECT_EQ(restarts, 2);
    // A restart may replace the way (the device that hosts it goes).
    HomeScreen::setRestarter([&] {
        ++restarts;
        HomeScreen::setRestarter({});
    });
    EXPECT_TRUE(HomeScreen::restart());
    EXPECT_FALSE(HomeScreen::restart());
    EXPECT_EQ(restarts, 3);
}

} // namespace
