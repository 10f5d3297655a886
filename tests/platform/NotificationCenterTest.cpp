/*
 * Checks NotificationCenter. Observers register a callback under an identity pointer, a name and
 * optionally an object, and postNotification calls the matching callbacks at once, in registration
 * order. Removal works by identity alone or by identity and name, even from inside a callback
 * during delivery. The default centre belongs to whichever AppContext is current.
 */
#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::AppContext;
using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

namespace {

// Observers identified by tags; each records what it received.
struct Recorder {
    std::vector<std::string> calls;
    // The callback captures this, so the Recorder must outlive every post that can reach it. A
    // post with no object describes it as '(null)'.
    NotificationCenter::Callback as(const std::string& tag) {
        return [this, tag](const Notification& n) { calls.push_back(tag + ":" + n.name + ":" + n.object.description()); };
    }
};

// Only the addresses of these are used, as observer identities; their values are never read.
int a, b, c; // observer identities

} // namespace

TEST(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderByName) {
    NotificationCenter center;
    Recorder r;
    center.addObserver(&b, "ReloadAppLockedOrNot", r.as("b"));
    center.addObserver(&a, "ReloadAppLockedOrNot", r.as("a"));
    center.addObserver(&c, "ReloadAppHiddenOrNot", r.as("c"));
    // c is registered under two names but hears only posts with the matching name. Delivery
    // follows registration order rather than identity, so b comes before a.
    center.addObserver(&c, "ReloadAppLockedOrNot", r.as("c"));

    center.postNotification("ReloadAppLockedOrNot", "Photos");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b:ReloadAppLockedOrNot:Photos", "a:ReloadAppLockedOrNot:Photos",
                                                  "c:ReloadAppLockedOrNot:Photos"}));
    r.calls.clear();
    center.postNotification("NobodyListens");
    EXPECT_TRUE(r.calls.empty());
}

TEST(NotificationCenterTest, ObjectFilterPassesOnlyEqualObjects) {
    NotificationCenter center;
    Recorder r;
    // With an object filter, only posts whose object equals Value('Photos') reach this observer. A
    // post without an object reaches only unfiltered observers.
    center.addObserver(&a, "ReloadAppLockedOrNot", r.as("photos"), Value("Photos"));
    center.addObserver(&b, "ReloadAppLockedOrNot", r.as("any"));
    center.postNotification("ReloadAppLockedOrNot", "Camera");
    center.postNotification("ReloadAppLockedOrNot", "Photos");
    center.postNotification("ReloadAppLockedOrNot");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"any:ReloadAppLockedOrNot:Camera", "photos:ReloadAppLockedOrNot:Photos",
                                                  "any:ReloadAppLockedOrNot:Photos", "any:ReloadAppLockedOrNot:(null)"}));
}

TEST(NotificationCenterTest, RemovalByNameOrWhole) {
    NotificationCenter center;
    Recorder r;
    center.addObserver(&a, "One", r.as("a"));
    center.addObserver(&a, "Two", r.as("a"));
    center.addObserver(&b, "One", r.as("b"));
    center.removeObserver(&a, "One");
    center.postNotification("One");
    center.postNotification("Two");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b:One:(null)", "a:Two:(null)"}));

    // Without a name, every registration of the identity goes, leaving One with b only.
    center.removeObserver(&a);
    EXPECT_EQ(center.observerCount("Two"), 0u);
    EXPECT_EQ(center.observerCount("One"), 1u);
}

// Many registrations, removed out of order by name and whole: the rest are
// delivered to in the order they registered, each once.
TEST(NotificationCenterTest, RemovalsKeepTheOrderOfTheRest) {
    NotificationCenter center;
    // The vector is never resized, so its 40 element addresses stay valid identities.
    std::vector<int> ids(40);
    std::vector<std::string> calls;
    for (int i = 0; i < 40; ++i) {
        auto call = [&calls, i](const Notification& n) { calls.push_back(n.name + std::to_string(i)); };
        center.addObserver(&ids[i], "Locked", call);
        center.addObserver(&ids[i], "Hidden", call);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Of 0 to 39, fourteen indices (0, 3, ..., 39) are removed whole, thirteen (1, 4, ..., 37)
        // lose only Locked, and thirteen (2, 5, ..., 38) keep both. Hidden therefore keeps 40 - 14
        // = 26.
        if (i % 3 == 0) center.removeObserver(&ids[i]);
        else if (i % 3 == 1) center.removeObserver(&ids[i], "Locked");
        else expected.push_back("Locked" + std::to_string(i));
    }
    center.removeObserver(&a); // never registered: nothing changes
    center.postNotification("Locked");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(center.observerCount("Locked"), expected.size());
    EXPECT_EQ(center.observerCount("Hidden"), 26u);
    for (auto& id : ids) center.removeObserver(&id);
    EXPECT_EQ(center.observerCount("Locked") + center.observerCount("Hidden"), 0u);
    // Registering again after everything went works as the first time.
    center.addObserver(&a, "Locked", [&](const Notification&) { calls.push_back("again"); });
    center.postNotification("Locked");
    EXPECT_EQ(calls.back(), "again");
}

TEST(NotificationCenterTest, ObserversComingAndGoingDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // The first observer removes itself and the third, and adds a fourth: the
    // third is not called any more, the fourth only from the next post on.
    center.addObserver(&a, "CorvaneKillAlerts", [&](const Notification&) {
        calls.push_back("a");
        center.removeObserver(&a);
        center.removeObserver(&c, "CorvaneKillAlerts");
        center.addObserver(&a, "CorvaneKillAlerts", [&](const Notification&) { calls.push_back("late"); });
    });
    center.addObserver(&b, "CorvaneKillAlerts", [&](const Notification&) { calls.push_back("b"); });
    center.addObserver(&c, "CorvaneKillAlerts", [&](const Notification&) { calls.push_back("c"); });

    center.postNotification("CorvaneKillAlerts");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    center.postNotification("CorvaneKillAlerts");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));
}

TEST(NotificationCenterTest, DefaultCentreIsTheCurrentAppsOwn) {
    AppContext settings("Settings"), photos("Photos");
    Recorder r;
    {
        AppContext::Scope scope(settings);
        // defaultCenter() gives the centre of the current AppContext, which the Scope sets for its
        // lifetime, so this registration belongs to Settings only.
        NotificationCenter::defaultCenter().addObserver(&a, "CorvaneSuicide", r.as("settings"));
    }
    {
        AppContext::Scope scope(photos);
        NotificationCenter::defaultCenter().postNotification("CorvaneSuicide");
        EXPECT_EQ(&AppContext::current(), &photos);
    }
    EXPECT_TRUE(r.calls.empty());
    {
        AppContext::Scope scope(settings);
        NotificationCenter::defaultCenter().postNotification("CorvaneSuicide");
    }
    EXPECT_EQ(r.calls, std::vector<std::string>{"settings:CorvaneSuicide:(null)"});
    // Once every Scope has ended, the current context is the one named 'process'.
    EXPECT_EQ(AppContext::current().name(), "process");
}
