/*
 * Tests for the main run loop's simulated clock, its timers and the app contexts that work runs
 * in. Each test schedules work on RunLoop::main() and then calls runFor, which moves now() forward
 * and runs every task that has come due. Due tasks run in order of due time, and tasks due at the
 * same time run in the order they were scheduled. A task remembers the AppContext that was current
 * when it was scheduled and runs inside it. Work left behind by a context that has been destroyed
 * never runs. A Timer cancels its pending call when it is destroyed or started again.
 */
#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/RunLoop.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::AppContext;
using platform::RunLoop;
using platform::Timer;

class RunLoopTest : public corvane::testing::DeviceTest {
protected:
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> calls;
    std::function<void()> record(std::string tag) {
        return [this, tag] { calls.push_back(tag + "@" + std::to_string(loop.now())); };
    }
};

TEST_F(RunLoopTest, TasksRunByDueTimeThenSchedulingOrder) {
    loop.schedule(0.5, record("overlay"));
    loop.schedule(0.1, record("sheet"));
    loop.schedule(0.1, record("sheet-again"));
    loop.schedule(0, record("now"));
    // A negative delay runs at the current time, after "now" because it was scheduled later.
    loop.schedule(-3, record("past-is-now"));

    loop.runFor(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"now@0.000000", "past-is-now@0.000000", "sheet@0.100000", "sheet-again@0.100000"}));
    EXPECT_DOUBLE_EQ(loop.now(), 0.1);

    calls.clear();
    // Starting from 0.1, a run of 0.3 stops at 0.4, which is short of the overlay's 0.5.
    loop.runFor(0.3); // up to 0.4: the overlay is not due yet
    EXPECT_TRUE(calls.empty());
    EXPECT_DOUBLE_EQ(loop.now(), 0.4);
    loop.runFor(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"overlay@0.500000"});
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(RunLoopTest, WorkScheduledByWorkRunsWhenDueWithinTheSameRun) {
    loop.schedule(1, [&] {
        calls.push_back("first");
        // Nested delays count from 1, the time the outer task runs: due at 1, 1.5 and 6. The run
        // ends at 2, so only "too-late" stays pending.
        loop.schedule(0, [&] { calls.push_back("then-now"); });
        loop.schedule(0.5, [&] { calls.push_back("half-later"); });
        loop.schedule(5, [&] { calls.push_back("too-late"); });
    });
    loop.runFor(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "then-now", "half-later"}));
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST_F(RunLoopTest, ShortWaitsAddUpToTheTimeTheyStandFor) {
    // Sums of decimal fractions fall a hair short in binary (ten times 0.1 is
    // 0.9999999999999999): a person who waits ten times 0.1 s has waited 1 s.
    struct Case {
        double due, step;
        int steps;
    } cases[] = {{1.0, 0.1, 10}, {0.5, 0.1, 5}, {2.0, 0.2, 10}, {0.7, 0.07, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " x " + std::to_string(c.step));
        // Resetting puts each case back at time 0 with an empty queue.
        loop.reset();
        calls.clear();
        loop.schedule(c.due, record("due"));
        // For the 1.0 / 0.1 case, nine steps reach about 0.9 and nothing fires. The tenth step
        // must fire the task even though the summed doubles come to 0.9999999999999999.
        for (int i = 0; i < c.steps - 1; ++i) loop.runFor(c.step);
        EXPECT_TRUE(calls.empty());
        loop.runFor(c.step);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_GE(loop.now(), c.due - 1e-9);
    }
}

TEST_F(RunLoopTest, CancelledTaskNeverRuns) {
    auto id = loop.schedule(0.5, record("cancelled"));
    EXPECT_TRUE(loop.isScheduled(id));
    loop.cancel(id);
    EXPECT_FALSE(loop.isScheduled(id));
    loop.cancel(id); // twice is harmless
    loop.runFor(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RunLoopTest, TimerIsOwnedByWhoAskedForIt) {
    int fired = 0;
    {
        // The timer goes out of scope before the loop runs, which cancels its call, so fired stays
        // 0.
        Timer timer;
        timer.start(0.5, [&] { ++fired; });
        EXPECT_TRUE(timer.isPending());
    } // the page that owned it is gone
    loop.runFor(1);
    EXPECT_EQ(fired, 0);

    // Starting again replaces the pending call; a fired timer is no longer pending.
    Timer timer;
    timer.start(0.5, [&] { fired += 10; });
    // The second start replaces the 0.5 call, so only +1 is counted and fired becomes 1.
    timer.start(0.2, [&] { fired += 1; });
    loop.runFor(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isPending());

    // A timer may be started again from its own call.
    timer.start(0.1, [&] {
        ++fired;
        if (fired < 4) timer.start(0.1, [&] { ++fired; });
    });
    loop.runFor(1);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, WorkRunsInTheAppThatScheduledIt) {
    AppContext settings("Settings"), camera("Camera");
    std::vector<std::string> seenIn;
    auto note = [&] { seenIn.push_back(AppContext::current().name()); };
    {
        AppContext::Scope scope(settings);
        loop.schedule(0.1, note);
    }
    {
        AppContext::Scope scope(camera);
        loop.schedule(0.1, [&] {
            note();
            // This zero-delay task becomes due at 0.1, but it runs after the "process" task that
            // was already queued for 0.1, and it runs in Camera's context.
            loop.schedule(0, note); // scheduled from camera's work: camera again
        });
    }
    // No Scope is active here, so the task belongs to the default "process" context.
    loop.schedule(0.1, note);
    loop.runFor(0.1);
    EXPECT_EQ(seenIn, (std::vector<std::string>{"Settings", "Camera", "process", "Camera"}));
    EXPECT_EQ(AppContext::current().name(), "process");
}

TEST_F(RunLoopTest, AnAppThatIsGoneIsNeverReachedAgain) {
    auto& darwin = platform::DarwinNotifyCenter::shared();
    std::vector<std::string> seenIn;
    auto note = [&] { seenIn.push_back(AppContext::current().name()); };
    int owner;
    AppContext settings("Settings");
    {
        AppContext notes("Notes");
        AppContext::Scope scope(notes);
        loop.schedule(0.5, note);
        darwin.addObserver(&owner, "test.reload", note);
        // Notes is destroyed at the end of this block, so both its loop task and this
        // notification's delivery are dropped. The two "Settings" entries come from Settings' loop
        // task and from its observer receiving the second post.
        notify_post("test.reload"); // its delivery is pending when the app goes
    }
    {
        AppContext::Scope scope(settings);
        loop.schedule(0.5, note);
        darwin.addObserver(&owner, "test.reload", note);
    }
    notify_post("test.reload");
    loop.runFor(1);
    EXPECT_EQ(seenIn, (std::vector<std::string>{"Settings", "Settings"}));
    EXPECT_EQ(loop.pendingCount(), 0u);
    // Removes the observers registered under &owner.
    darwin.removeObserver(&owner);
}

TEST_F(RunLoopTest, ResetForgetsEverything) {
    loop.schedule(1, record("x"));
    loop.runFor(0.5);
    loop.reset();
    EXPECT_EQ(loop.now(), 0.0);
    EXPECT_EQ(loop.pendingCount(), 0u);
    loop.runFor(2);
    EXPECT_TRUE(calls.empty());
}

TEST(AppContextTest, AttachmentsLiveAndDieWithTheirApp) {
    struct Counter {
        int value = 0;
        // The test watches this pointer through a weak_ptr to show that the attachment is
        // destroyed together with its app.
        std::shared_ptr<int> alive = std::make_shared<int>(1);
    };
    std::weak_ptr<int> alive;
    {
        AppContext app("Notes");
        app.attachment<Counter>().value = 7;
        EXPECT_EQ(app.attachment<Counter>().value, 7); // one per app, made on first use
        alive = app.attachment<Counter>().alive;
        AppContext other("Photos");
        EXPECT_EQ(other.attachment<Counter>().value, 0);
        // The scope is destroyed before the apps, since locals are destroyed in reverse order, so
        // the current context falls back to "process".
        AppContext::Scope scope(app);
        EXPECT_EQ(&AppContext::current(), &app);
    }
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(AppContext::current().name(), "process");
}
