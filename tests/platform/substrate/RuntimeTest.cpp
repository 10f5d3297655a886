// The object runtime and MSHookMessageEx: what an injected library relies on.
// Hooks stay installed for the life of the process; every case that installs one
// is its own process under CTest and hooks classes of its own where it can.

#include "platform/substrate/Runtime.h"

#include "platform/camera/WPadCameraPageController.h"
#include "platform/foundation/AppContext.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/PopoverController.h"

#include <gtest/gtest.h>

namespace {

using platform::runtime::Class;
using platform::runtime::IMP;

// Every greet call appends here, so a test can compare the order of the hook and the original.
std::vector<std::string> calls;
// MSHookMessageEx writes the implementation it replaced into this slot; hookedGreet forwards
// through it.
IMP savedGreet = nullptr;

using GreetIMP = void (*)(const char* who);
void baseGreet(const char* who) { calls.push_back(std::string("base ") + who); }
// Logs first, then forwards to whatever was saved, so a hooked call leaves two entries.
void hookedGreet(const char* who) {
    calls.push_back(std::string("hook ") + who);
    if (savedGreet) reinterpret_cast<GreetIMP>(savedGreet)(who);
}

// Goes through lookup, which also finds an implementation the class inherits; a class with none is
// left alone.
void greet(const Class& cls, const char* who) {
    if (IMP imp = cls.lookup("greet:")) reinterpret_cast<GreetIMP>(imp)(who);
}

TEST(SubstrateRuntimeTest, HookReachesSubclassesAndSavesTheInheritedImplementation) {
    Class& base = Class::define("TestBase", "NSObject");
    Class& derived = Class::define("TestDerived", "TestBase");
    Class& sibling = Class::define("TestSibling", "NSObject");
    base.setMethod("greet:", reinterpret_cast<IMP>(&baseGreet));
    EXPECT_TRUE(derived.isSubclassOf(base));
    EXPECT_FALSE(sibling.isSubclassOf(base));
    // Defining a name that already exists returns the class already registered instead of making a
    // new one.
    EXPECT_EQ(&Class::define("TestDerived"), &derived);

    // Hooked on the subclass: the slot holds what the subclass inherited; the base is untouched.
    MSHookMessageEx(&derived, "greet:", reinterpret_cast<IMP>(&hookedGreet), &savedGreet);
    EXPECT_EQ(savedGreet, reinterpret_cast<IMP>(&baseGreet));
    greet(derived, "d");
    greet(base, "b");
    // The subclass's own hook logs and then forwards to baseGreet, while the base class answers
    // with baseGreet alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"hook d", "base d", "base b"}));
    EXPECT_EQ(base.ownMethod("greet:"), reinterpret_cast<IMP>(&baseGreet));

    // Nothing to hook: nothing happens.
    IMP untouched = reinterpret_cast<IMP>(&baseGreet);
    // named gives null for an unknown class; hooking it leaves the slot's earlier value as it was.
    MSHookMessageEx(Class::named("NoSuchClass"), "greet:", reinterpret_cast<IMP>(&hookedGreet), &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<IMP>(&baseGreet));
}

TEST(SubstrateRuntimeTest, PlatformClassesExistBeforeAnyObjectIsMade) {
    // A library injected at load must find the real implementations to save.
    for (const char* name : {"UIViewController", "UIImagePickerController", "UIPopoverController", "WPadCameraPageController"})
        EXPECT_NE(Class::named(name), nullptr) << name;
    const Class* controller = Class::named("UIViewController");
    ASSERT_NE(controller, nullptr);
    // ownMethod is checked, not lookup, so each selector must be defined on that class itself.
    EXPECT_NE(controller->ownMethod("presentViewController:animated:completion:"), nullptr);
    EXPECT_NE(controller->ownMethod("viewDidAppear:"), nullptr);
    EXPECT_NE(Class::named("UIPopoverController")->ownMethod("initWithContentViewController:"), nullptr);
    for (const char* selector : {"applicationDidResume", "_setupSwipeGesture", "_enableSwipeToCameraRoll:",
                                 "dismissCameraAlbumAnimated:forSuspension:"})
        EXPECT_NE(Class::named("WPadCameraPageController")->ownMethod(selector), nullptr) << selector;

    platform::ImagePickerController picker(platform::ImagePickerControllerSourceType::Camera);
    // The picker reports its platform class name, and isKindOfClass follows the superclass chain
    // by name.
    EXPECT_EQ(picker.className(), "UIImagePickerController");
    EXPECT_TRUE(picker.isKindOfClass("UIViewController"));
    EXPECT_FALSE(picker.isKindOfClass("WPadCameraPageController"));
    EXPECT_FALSE(picker.isKindOfClass("NoSuchClass"));
}

IMP savedPopoverInit = nullptr;
int popoverInits = 0;
// The saved initialiser always runs, so each create goes through the real set-up; the hook then
// throws the result away when the content is an image picker.
std::shared_ptr<platform::PopoverController> refusePopover(platform::PopoverController* self, const char* selector,
                                                           std::shared_ptr<platform::ViewController> content) {
    ++popoverInits;
    auto made = reinterpret_cast<platform::PopoverController::InitIMP>(savedPopoverInit)(self, selector, content);
    return content->isKindOfClass("UIImagePickerController") ? nullptr : made;
}

TEST(SubstrateRuntimeTest, PopoverInitialisationCanAnswerNothing) {
    platform::AppContext app("App");
    platform::AppContext::Scope scope(app);
    MSHookMessageEx(Class::named("UIPopoverController"), "initWithContentViewController:",
                    reinterpret_cast<IMP>(&refusePopover), &savedPopoverInit);

    auto refused = platform::PopoverController::create(std::make_shared<platform::ImagePickerController>());
    EXPECT_EQ(refused, nullptr);
    auto content = std::make_shared<platform::ViewController>();
    auto popover = platform::PopoverController::create(content);
    ASSERT_TRUE(popover);
    // Both creates went through the hook, the refused one included.
    EXPECT_EQ(popoverInits, 2);
    EXPECT_EQ(popover->contentViewController(), content);

    // Shown, the app holds it; dismissed, it is gone.
    std::weak_ptr<platform::PopoverController> held = popover;
    popover->presentPopoverFromRect({1, 2, 3, 4}, true);
    // After the last local owner is dropped, the presented popover stays alive through the visible
    // list.
    popover.reset();
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(platform::PopoverController::visiblePopovers().size(), 1u);
    held.lock()->dismissPopoverAnimated(true);
    // Dismissing takes it off the visible list, which held the last reference.
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(platform::PopoverController::visiblePopovers().empty());
}

TEST(SubstrateRuntimeTest, CameraPageOpensTheCameraRollBySwipeOnlyWhileAllowed) {
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    auto page = std::make_shared<platform::WPadCameraPageController>();
    // Until the page has appeared there is no swipe gesture, so the swipe does nothing.
    EXPECT_FALSE(page->swipeToCameraRoll()); // no gesture before the page appears
    platform::Application::shared().setRootViewController(page);
    // Becoming the root controller makes the page appear, which sets up the swipe and enables it.
    EXPECT_TRUE(page->isSwipeToCameraRollEnabled());

    page->_enableSwipeToCameraRoll(false);
    EXPECT_FALSE(page->swipeToCameraRoll());
    EXPECT_EQ(page->cameraRoll(), nullptr);
    page->_enableSwipeToCameraRoll(true);
    EXPECT_TRUE(page->swipeToCameraRoll());
    ASSERT_TRUE(page->cameraRoll());
    // The swipe presents the camera roll, which becomes the visible controller.
    EXPECT_EQ(platform::Application::shared().visibleViewController(), page->cameraRoll().get());

    page->dismissCameraAlbumAnimated(true, false);
    EXPECT_EQ(page->cameraRoll(), nullptr);

    // Only the camera roll is the album: something else the page presents stays.
    auto other = std::make_shared<platform::ViewController>();
    page->presentViewController(other, false);
    page->dismissCameraAlbumAnimated(true, false);
    // The page presented something other than the camera roll, so dismissing the album leaves that
    // presentation in place.
    EXPECT_EQ(page->presentedViewController(), other);
}

} // namespace
