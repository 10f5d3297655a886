/*
 * These tests cover the shared center behind notify_post, which queues each post and delivers it
 * to observers only when the main run loop runs. Observers are matched by name and run in post
 * order, then registration order. They are removed by owner pointer or by the app context that was
 * current when they registered, and each callback runs with its registering app current. Plain
 * function observers receive the posted name, and the center keeps a history of every named post.
 */
#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/RunLoop.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::AppContext;
using platform::DarwinNotifyCenter;
using platform::RunLoop;

namespace {

// A function-local static lets a capture-free plain callback record names. It outlives each test,
// so the test using it clears it first.
std::vector<std::string>& plainCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void plainCallback(const char* name) { plainCalls().push_back(name); }

} // namespace

class DarwinNotifyCenterTest : public corvane::testing::DeviceTest {
protected:
    // The center is the one shared instance, so observers added here stay registered until they
    // are removed or reset.
    DarwinNotifyCenter& center = DarwinNotifyCenter::shared();
};

// Two owners observe the same name. Nothing runs during the posts, and runUntilIdle delivers icons
// first because it was posted first, then camera to guard and enforcer in registration order.
TEST_F(DarwinNotifyCenterTest, DeliveryHappensOnTheRunLoopNeverInsideThePost) {
    std::vector<std::string> calls;
    int enforcer, guard;
    center.addObserver(&enforcer, "zelt.corvanepro.reload.locked.icons", [&] { calls.push_back("enforcer:icons"); });
    center.addObserver(&guard, "zelt.cvp.reload.photo.camera", [&] { calls.push_back("guard:camera"); });
    center.addObserver(&enforcer, "zelt.cvp.reload.photo.camera", [&] { calls.push_back("enforcer:camera"); });

    notify_post("zelt.corvanepro.reload.locked.icons");
    notify_post("zelt.cvp.reload.photo.camera");
    EXPECT_TRUE(calls.empty());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"enforcer:icons", "guard:camera", "enforcer:camera"}));
    EXPECT_EQ(RunLoop::main().now(), 0.0); // delivered without time passing

    // A post delivers once per post.
    calls.clear();
    // Two posts of the same name are not merged: each one delivers.
    notify_post("zelt.corvanepro.reload.locked.icons");
    notify_post("zelt.corvanepro.reload.locked.icons");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"enforcer:icons", "enforcer:icons"}));
}

// A nullptr callback is ignored, so each name reaches plainCallback once, in post order.
TEST_F(DarwinNotifyCenterTest, PlainCallbacksGetTheName) {
    plainCalls().clear();
    center.addObserver("zelt.tesselo.check.on.apps", plainCallback);
    center.addObserver("zelt.tesselo.apps.loaded", plainCallback);
    center.addObserver("zelt.tesselo.apps.loaded", nullptr); // ignored
    notify_post("zelt.tesselo.apps.loaded");
    notify_post("zelt.tesselo.check.on.apps");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(plainCalls(), (std::vector<std::string>{"zelt.tesselo.apps.loaded", "zelt.tesselo.check.on.apps"}));
}

// Removing the owner after the post but before the run loop runs drops the queued delivery as
// well.
TEST_F(DarwinNotifyCenterTest, ObserverRemovedBeforeDeliveryIsNotCalled) {
    int provider;
    int calls = 0;
    center.addObserver(&provider, "zelt.tesl.grabinfo", [&] { ++calls; });
    notify_post("zelt.tesl.grabinfo");
    center.removeObserver(&provider);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);
    center.removeObserver(nullptr); // removes nothing, and certainly not the plain observers
}

// second is registered while other is current. first registers twice, and both entries fire in
// registration order. removeObservers(other) takes only second, and removing &first drops both of
// its entries.
TEST_F(DarwinNotifyCenterTest, RemovalByOwnerOrAppKeepsTheOthersInOrder) {
    std::vector<std::string> calls;
    int first, second, third;
    AppContext other{"Other"};
    center.addObserver(&first, "zelt.tesl.grabinfo", [&] { calls.push_back("first"); });
    {
        AppContext::Scope scope(other);
        center.addObserver(&second, "zelt.tesl.grabinfo", [&] { calls.push_back("second"); });
    }
    center.addObserver(&third, "zelt.tesl.grabinfo", [&] { calls.push_back("third"); });
    center.addObserver(&first, "zelt.tesl.grabinfo", [&] { calls.push_back("first again"); });
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "first again"}));

    calls.clear();
    center.removeObservers(other);
    center.removeObserver(&second); // already gone with its app
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "first again"}));

    calls.clear();
    center.removeObserver(&first);
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"third"}));
    center.removeObserver(&third);
}

// A nullptr post is not recorded, while center.post and notify_post both are.
TEST_F(DarwinNotifyCenterTest, HistoryKeepsEveryPostInOrder) {
    notify_post("zelt.tesl.grabinfo");
    notify_post(nullptr);
    center.post("zelt.corvanepro.reload.passwords");
    notify_post("zelt.tesl.grabinfo");
    EXPECT_EQ(center.history(),
              (std::vector<std::string>{"zelt.tesl.grabinfo", "zelt.corvanepro.reload.passwords", "zelt.tesl.grabinfo"}));
}

// The callbacks run under settings and springBoard, not under photos that posted. Afterwards the
// current context is back to the one named "process", and reset clears the center.
TEST_F(DarwinNotifyCenterTest, CallbackRunsInTheObservingApp) {
    AppContext settings("Settings"), springBoard("SpringBoard");
    std::vector<std::string> seenIn;
    int a, b;
    {
        AppContext::Scope scope(settings);
        center.addObserver(&a, "zelt.tesselo.apps.loaded", [&] { seenIn.push_back(AppContext::current().name()); });
    }
    {
        AppContext::Scope scope(springBoard);
        center.addObserver(&b, "zelt.tesselo.apps.loaded", [&] { seenIn.push_back(AppContext::current().name()); });
    }
    // Posted from a third app; each observer runs in its own.
    AppContext photos("Photos");
    {
        AppContext::Scope scope(photos);
        notify_post("zelt.tesselo.apps.loaded");
    }
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(seenIn, (std::vector<std::string>{"Settings", "SpringBoard"}));
    EXPECT_EQ(AppContext::current().name(), "process");
    center.reset();
}
