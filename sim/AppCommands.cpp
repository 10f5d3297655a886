// Commands about the apps in front: switching apps, asking for the photo library
// or the camera through an image picker (plain or in a popover), and the owner's
// gestures on the Camera app's camera page. Also the screen lines they show.

#include "platform/camera/WPadCameraPageController.h"
#include "platform/foundation/AppContext.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopoverController.h"
#include "platform/uikit/PromptView.h"
#include "sim/Commands.h"
#include "sim/Driver.h"
#include "sim/GuardApps.h"
#include "sim/ScreenText.h"

#include <algorithm>
#include <ostream>

namespace sim {

namespace {

using Error = std::optional<std::string>;
using platform::ImagePickerControllerSourceType;

// The usage text lists the same words that parseSource accepts and sourceWord gives back, so a new
// source needs all three changed together.
constexpr const char* kSources = "library|saved|camera";

std::optional<ImagePickerControllerSourceType> parseSource(const std::string& word) {
    if (word == "library") return ImagePickerControllerSourceType::PhotoLibrary;
    if (word == "saved") return ImagePickerControllerSourceType::SavedPhotosAlbum;
    if (word == "camera") return ImagePickerControllerSourceType::Camera;
    return std::nullopt;
}

std::string sourceWord(ImagePickerControllerSourceType type) {
    switch (type) {
    case ImagePickerControllerSourceType::PhotoLibrary: return "library";
    case ImagePickerControllerSourceType::SavedPhotosAlbum: return "saved";
    case ImagePickerControllerSourceType::Camera: return "camera";
    }
    // Reached only for a value that none of the switch's cases name; the screen line then shows
    // the numeric value instead of a word.
    return "source " + std::to_string(static_cast<int>(type));
}

// Nothing behind an open alert or sheet can be reached.
Error promptInTheWay(const std::string& command) {
    // Only the topmost prompt is named. Returning an error here stops the command before anything
    // on the screen changes.
    if (auto prompt = platform::Application::shared().topPrompt())
        return command + ": the prompt \"" + prompt->title() + "\" is in the way";
    return std::nullopt;
}

Error pickerCommand(SimDevice& device, const std::string& command, const Driver::Arguments& args, bool inPopover) {
    std::optional<ImagePickerControllerSourceType> source;
    // Exactly one argument is accepted. None, two, or an unknown word all give the usage line.
    if (args.size() == 1) source = parseSource(args[0]);
    if (!source) return "usage: " + command + " " + kSources;
    if (auto blocked = promptInTheWay(command)) return blocked;
    // As on the tablet, the picker shown covers what would ask for another.
    if (imagePickerShown()) return command + ": an image picker is already shown (\"close\" closes it)";
    platform::ViewController* top = platform::Application::shared().visibleViewController();
    if (!top) return command + ": " + device.frontApp() + " shows no page";
    // Settings' own list, at the bottom of its stack, picks no photos.
    auto* navigation = top->navigationController();
    // Refused only when the visible page is the root of its navigation stack in Settings; a page
    // pushed above that root may present a picker.
    if (navigation && navigation->viewControllers().front().get() == top && device.frontApp() == "Settings")
        return command + ": Settings shows only its own list";

    auto picker = std::make_shared<platform::ImagePickerController>(*source);
    if (!inPopover) {
        // Presented from the visible page, where describePresented later finds it as that page's
        // presented controller.
        top->presentViewController(picker, true);
        return std::nullopt;
    }
    // A refused popover is simply not shown; the app says why in its own alert.
    if (auto popover = platform::PopoverController::create(picker))
        popover->presentPopoverFromRect(platform::Rect{20, 20, 44, 44}, true);
    return std::nullopt;
}

Error cameraPageCommand(SimDevice& device, const std::string& command,
                        std::shared_ptr<platform::WPadCameraPageController>& page) {
    // The Camera check comes first, so a command given in another app names the app to bring
    // forward rather than reporting a missing page.
    if (device.frontApp() != "Camera") return command + ": Camera is not in front (\"app Camera\" first)";
    // page is an out parameter. Callers use it only when no error is returned, since it may stay
    // null otherwise.
    page = GuardApps::cameraPage(device);
    if (!page) return command + ": the Camera app shows no camera page";
    return std::nullopt;
}

// The home screen runs as the app "SpringBoard", but a person (and every
// command and page of the driver) calls it Home.
constexpr const char* kHomeName = "Home";
constexpr const char* kHomeApp = "SpringBoard";

void describeFrontApp(const ScreenView&, std::vector<std::string>& lines) {
    const std::string& name = platform::AppContext::current().name();
    // The renaming is for display only; the app command maps "Home" back to "SpringBoard".
    lines.push_back("app: " + (name == kHomeApp ? std::string(kHomeName) : name));
}

void describePresented(const ScreenView& screen, std::vector<std::string>& lines) {
    // The chain of presentations a person sees, from the root up.
    platform::ViewController* c = screen.app.rootViewController().get();
    while (c) {
        auto* camera = dynamic_cast<platform::WPadCameraPageController*>(c);
        // The camera roll is reported from the page's own state, apart from the presentation
        // chain.
        if (camera && camera->cameraRoll()) lines.push_back("presented: camera roll");
        // A picker is named at its presenter's step, read from the presenter's
        // presentedViewController before the loop moves onto it.
        if (auto* picker = dynamic_cast<platform::ImagePickerController*>(c->presentedViewController().get()))
            lines.push_back("presented: image picker (" + sourceWord(picker->sourceType()) + ")");
        // A presented controller is followed first; otherwise the walk descends into the visible
        // child, for example from a navigation root to its top page to a picker presented on it.
        // It ends when neither exists.
        c = c->presentedViewController() ? c->presentedViewController().get() : c->visibleChild();
    }
    // Popovers are not part of the presentation chain, so they are listed separately, after it.
    for (const auto& popover : platform::PopoverController::visiblePopovers()) {
        const auto& content = popover->contentViewController();
        if (auto* picker = dynamic_cast<platform::ImagePickerController*>(content.get()))
            lines.push_back("popover: image picker (" + sourceWord(picker->sourceType()) + ")");
        else
            lines.push_back("popover: " + (content ? content->navigationItem().title : std::string()));
    }
}

void describeCameraSwipe(const ScreenView& screen, std::vector<std::string>& lines) {
    // Only a camera page at the root of the front app gives the swipe line.
    auto* camera = dynamic_cast<platform::WPadCameraPageController*>(screen.app.rootViewController().get());
    if (camera) lines.push_back(std::string("swipe: ") + (camera->isSwipeToCameraRollEnabled() ? "on" : "off"));
}

} // namespace

void addGuardScreenLines(ScreenText& screen) {
    screen.add(50, describeFrontApp);
    screen.add(150, describePresented);
    screen.add(160, describeCameraSwipe);
}

void registerAppCommands(Driver& driver) {
    // The commands capture the device by reference, so the device must outlive every command
    // registered here.
    SimDevice& device = driver.device();

    driver.addCommand("app", "app NAME                 bring an app to the front (Settings, Photos, Camera, Notes, Home)",
                      [&device](const Driver::Arguments& args, std::ostream&) -> Error {
        const auto& names = SimDevice::appNames();
        // "Home" becomes "SpringBoard" before the check. Any other word must match appNames
        // exactly, so "settings" in lower case is refused.
        std::string name = args.size() == 1 && args[0] == kHomeName ? kHomeApp : args.empty() ? "" : args[0];
        if (args.size() != 1 || std::find(names.begin(), names.end(), name) == names.end())
            return "usage: app Settings|Photos|Camera|Notes|Home";
        // A guarded app starts on its first opening, with the guard injected.
        Error failure = GuardApps::launch(device, name);
        // The app comes to the front even when launching reports a failure; that failure is
        // returned afterwards.
        device.bringToFront(name);
        return failure;
    });

    driver.addCommand("pick", "pick SOURCE              present an image picker from the front app's page (library, saved, camera)",
                      [&device](const Driver::Arguments& args, std::ostream&) -> Error {
        return pickerCommand(device, "pick", args, false);
    });

    driver.addCommand("popover", "popover SOURCE           ask for an image picker in a popover (library, saved, camera)",
                      [&device](const Driver::Arguments& args, std::ostream&) -> Error {
        return pickerCommand(device, "popover", args, true);
    });

    driver.addCommand("resume", "resume                   in Camera: the app resumes",
                      [&device](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "resume takes no arguments";
        std::shared_ptr<platform::WPadCameraPageController> page;
        if (auto error = cameraPageCommand(device, "resume", page)) return error;
        // Unlike album and swipe, resume runs even while a prompt is open.
        page->applicationDidResume();
        return std::nullopt;
    });

    driver.addCommand("album", "album                    in Camera: tap the camera-roll thumbnail",
                      [&device](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "album takes no arguments";
        std::shared_ptr<platform::WPadCameraPageController> page;
        if (auto error = cameraPageCommand(device, "album", page)) return error;
        if (auto blocked = promptInTheWay("album")) return blocked;
        page->tapCameraRollThumbnail();
        return std::nullopt;
    });

    driver.addCommand("swipe", "swipe                    in Camera: swipe to the camera roll (opens only while allowed)",
                      [&device](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (!args.empty()) return "swipe takes no arguments";
        std::shared_ptr<platform::WPadCameraPageController> page;
        if (auto error = cameraPageCommand(device, "swipe", page)) return error;
        if (auto blocked = promptInTheWay("swipe")) return blocked;
        // A refused swipe is not an error: the command succeeds and only prints why nothing
        // changed.
        if (!page->swipeToCameraRoll()) out << "the swipe does nothing: the page does not allow it\n";
        return std::nullopt;
    });
}

} // namespace sim
