// The guard on any preference file: which of Photos and Camera it takes as
// locked (as on load and on "zelt.cvp.reload.photo.camera"), and, when a picker
// of a locked source is presented, the password its prompt expects, read afresh
// from the file. A file that does not read locks nothing and shows no prompt;
// the expected password opens the prompt and leaves the picker; the prompt
// without one accepts nothing; nothing may crash.
//
// The guard's load-time initialiser ran when this program started and its hooks
// stay installed for good: the picker is presented as a host presents it, and
// the reading is done by the guard's own functions, which install nothing.

#include "FuzzSupport.h"

#include "photoguard/CorvaneProPC.h"
#include "photoguard/CorvaneProPCDeleteAlert.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/ViewController.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using corvane::fuzz::require;
using platform::Application;
using platform::ImagePickerControllerSourceType;
using platform::Value;

namespace {

constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kEnabledFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
// Longer passwords are not typed key by key (each key compares the whole text).
constexpr std::size_t kLongestTyped = 256;

// A device in a folder of its own, with locking switched on, and the Photos app
// in front with a page that presents pickers. Made once for the process.
struct Host {
    std::string preferences;
    platform::AppContext app{"Photos"};
    platform::AppContext::Scope scope{app};
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();

    Host() {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/corvane-fuzz-XXXXXX";
        require(::mkdtemp(tmpl.data()) != nullptr, "a device folder");
        platform::Device::setRoot(tmpl);
        std::filesystem::create_directories(platform::Device::hostPath("/var/mobile/Library/Preferences"));
        require(platform::FileManager::createFile(kEnabledFlag), "the enable flag file");
        preferences = platform::Device::hostPath(kPreferences);
        Application::shared().setRootViewController(root);
    }
};

Host& host() {
    static Host* made = new Host; // lives as long as the process, as the host app does
    return *made;
}

std::shared_ptr<corvane::CorvaneProPCDeleteAlert> topPrompt() {
    return std::dynamic_pointer_cast<corvane::CorvaneProPCDeleteAlert>(Application::shared().topPrompt());
}

// Where the last character of UTF-8 text starts.
std::size_t lastCharacterStart(const std::string& text) {
    std::size_t at = text.size();
    while (at > 0 && (static_cast<unsigned char>(text[--at]) & 0xC0) == 0x80) {
    }
    return at;
}

// Whether an entry of "Identifiers" names the application, as the file says.
bool listed(const platform::Dictionary& preferences, const char* bundleID) {
    auto found = preferences.find("Identifiers");
    if (found == preferences.end() || !found->second.isArray()) return false;
    for (const Value& entry : *found->second.asArray())
        if (const std::string* id = entry["BundleID"].asString(); id && *id == bundleID) return true;
    return false;
}

// Everything this input opened is closed again: the prompts, the picker, the run loop's work.
void closeEverything(Host& h) {
    corvane::fuzz::dismissAllPrompts();
    if (h.root->presentedViewController()) h.root->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runFor(1);
    platform::RunLoop::main().reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Host& h = host();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(h.preferences, std::ios::binary | std::ios::trunc) << bytes;
    const auto preferences = platform::readDictionaryFile(kPreferences);

    // Every read starts from nothing locked, whatever the last one found.
    corvane::IsPhotosLocked = corvane::IsCameraLocked = true;
    corvane::ReloadPhotosOrCameraLocked();
    if (!preferences) {
        require(!corvane::isPhotosOrCameraLocked(), "a file that does not read locks nothing");
        // Locked by an earlier read: the prompt reads the file afresh and, finding
        // nothing, shows nothing; the picker opens as asked.
        corvane::IsPhotosLocked = true;
        auto picker = std::make_shared<platform::ImagePickerController>(ImagePickerControllerSourceType::PhotoLibrary);
        h.root->presentViewController(picker, false);
        require(Application::shared().prompts().empty(), "no prompt from a file that does not read");
        require(h.root->presentedViewController() == picker, "the picker opens");
        corvane::IsPhotosLocked = false;
        closeEverything(h);
        return 0;
    }
    require(corvane::IsPhotosLocked == listed(*preferences, corvane::kPhotosBundleID) &&
                corvane::IsCameraLocked == listed(*preferences, corvane::kCameraBundleID),
            "locked exactly when an entry names the application");

    // A picker of the locked source (or, with nothing locked, of the library).
    const bool photos = corvane::IsPhotosLocked || !corvane::IsCameraLocked;
    const ImagePickerControllerSourceType source =
        !photos ? ImagePickerControllerSourceType::Camera
                : (size % 3 == 0 ? ImagePickerControllerSourceType::SavedPhotosAlbum : ImagePickerControllerSourceType::PhotoLibrary);
    auto picker = std::make_shared<platform::ImagePickerController>(source);
    h.root->presentViewController(picker, false);
    require(h.root->presentedViewController() == picker, "the presentation always takes place");
    auto prompt = topPrompt();
    if (!corvane::isPhotosOrCameraLocked()) {
        require(Application::shared().prompts().empty(), "nothing locked: no prompt");
        closeEverything(h);
        return 0;
    }
    require(prompt && prompt->isVisible() && prompt->title() == (photos ? "Photos" : "Camera"),
            "the prompt of the locked application");
    auto field = prompt->textFieldAtIndex(0);
    require(field != nullptr, "the prompt has its password field");

    const std::optional<std::string> expected = prompt->expectedPassword();
    const bool withEnter = prompt->numberOfButtons() > corvane::CorvaneProPCDeleteAlert::kEnterButtonIndex;
    if (expected) require(platform::isValidUtf8(*expected), "the expected password is text");
    const bool typeable = expected && !expected->empty() && expected->size() <= kLongestTyped &&
                          expected->find('\b') == std::string::npos;

    if (!expected) {
        // Nothing to expect: no text opens the prompt.
        for (const char* key : {"1", "2", "3", "4"}) field->typeKey(key);
        require(prompt->isVisible(), "a prompt without a password accepts nothing");
        prompt->pressButton(withEnter ? corvane::CorvaneProPCDeleteAlert::kEnterButtonIndex : prompt->cancelButtonIndex());
        require(h.root->presentedViewController() == nullptr, "nor with \"Enter\": the picker closes");
    } else if (typeable && withEnter && size % 2 == 1) {
        // A wrong password with "Enter" closes the picker and says so.
        field->setText(*expected + "!");
        prompt->pressButton(corvane::CorvaneProPCDeleteAlert::kEnterButtonIndex);
        require(h.root->presentedViewController() == nullptr, "a wrong password closes the picker");
        auto wrong = std::dynamic_pointer_cast<platform::AlertView>(Application::shared().topPrompt());
        require(wrong && wrong->title() == "Wrong Password!", "and says so");
    } else if (typeable) {
        // The expected password opens the prompt and leaves the picker open.
        if (withEnter) {
            field->setText(*expected);
            prompt->pressButton(corvane::CorvaneProPCDeleteAlert::kEnterButtonIndex);
        } else {
            const std::size_t last = lastCharacterStart(*expected);
            field->setText(expected->substr(0, last));
            field->typeKey(expected->substr(last));
        }
        require(!prompt->isVisible() && Application::shared().prompts().empty(), "the right password opens the prompt");
        require(h.root->presentedViewController() == picker, "and leaves the picker open");
    } else {
        prompt->pressButton(prompt->cancelButtonIndex());
        require(h.root->presentedViewController() == nullptr, "\"Cancel\" closes the picker");
    }
    closeEverything(h);
    return 0;
}
