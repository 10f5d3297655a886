#include "photoguard/CorvaneProPCDeleteAlert.h"

#include "photoguard/GuardPreferenceKeys.h"
#include "platform/camera/WPadCameraPageController.h"
#include "platform/uikit/PopoverController.h"
#include "platform/uikit/ViewController.h"

namespace corvane {

namespace {

constexpr const char* kPassword = "Password";
constexpr const char* kUniversalPassword = "UniversalPassword";
constexpr const char* kShowNumbers = "ShowNumbers";
constexpr const char* kLaunchButton = "LaunchButton";
constexpr const char* kCorvaneSuicide = "CorvaneSuicide";

// The text a stored password is compared as. Only strings and numbers carry a
// password; anything else counts as none, so that no description of a wrong
// type (or of nothing) can ever be typed in its place.
std::optional<std::string> passwordText(const platform::Value& value) {
    if (value.isString() || value.isInteger() || value.isReal()) return value.description();
    return std::nullopt;
}

} // namespace

std::shared_ptr<CorvaneProPCDeleteAlert> CorvaneProPCDeleteAlert::alloc() {
    return std::make_shared<CorvaneProPCDeleteAlert>();
}

CorvaneProPCDeleteAlert::~CorvaneProPCDeleteAlert() {
    if (suicideCenter_) suicideCenter_->removeObserver(this, kCorvaneSuicide);
}

const platform::runtime::Class& CorvaneProPCDeleteAlert::objectClass() const {
    // The base defines its own class first: named before it exists, it would
    // be made directly under NSObject and the prompt would be no view.
    static const platform::runtime::Class& cls =
        platform::runtime::Class::define("CorvaneProPCDeleteAlert", AlertView::objectClass().name());
    return cls;
}

std::shared_ptr<CorvaneProPCDeleteAlert> CorvaneProPCDeleteAlert::initWithInfoDict(const platform::Value& infoDict,
                                                                                   bool isPhotos, bool inCameraApp,
                                                                                   bool isPopup) {
    auto self = sharedAs<CorvaneProPCDeleteAlert>();
    const platform::Dictionary* info = infoDict.asDictionary();
    if (!self || !info) return self;

    suicideCenter_ = &platform::NotificationCenter::defaultCenter();
    std::weak_ptr<CorvaneProPCDeleteAlert> weak = self;
    suicideCenter_->addObserver(this, kCorvaneSuicide, [weak](const platform::Notification&) {
        if (auto alert = weak.lock()) alert->commitSuicide();
    });

    pasString.reset();
    IsPhotosApp = isPhotos;
    InsideCameraApp = inCameraApp;
    IsPopupController = isPopup;

    // The application's own entry wins; the main password stands in only when
    // no entry names the application or its entry carries no password.
    const std::string chosen = IsPhotosApp ? kPhotosBundleID : kCameraBundleID;
    if (const platform::Array* entries = infoDict[kGuardIdentifiers].asArray()) {
        for (const platform::Value& entry : *entries) {
            const std::string* bundleID = entry[kGuardBundleID].asString();
            if (!entry.isDictionary() || !bundleID || *bundleID != chosen) continue;
            pasString = passwordText(entry[kPassword]);
            break;
        }
    }
    if (!pasString) pasString = passwordText(infoDict[kUniversalPassword]);

    auto backdrop = std::make_shared<platform::View>(platform::Rect{-450, -500, 1100, 1250});
    backdrop->setBackgroundColor(platform::Color::black());
    addSubview(backdrop);

    setDelegate(self);
    setCancelButtonIndex(addButtonWithTitle("Cancel"));
    setTitle(IsPhotosApp ? "Photos" : "Camera");
    setMessage("Please enter your password");

    setAlertViewStyle(platform::AlertViewStyle::SecureTextInput);
    passField = textFieldAtIndex(0);
    if (passField) {
        passField->setPlaceholder("Enter Password");
        passField->setKeyboardType(infoDict[kShowNumbers].truthValue() ? platform::KeyboardType::NumberPad
                                                                        : platform::KeyboardType::Default);
    }

    if (infoDict[kLaunchButton].truthValue()) {
        addButtonWithTitle("Enter");
        if (passField) passField->setDelegate({});
    } else if (passField) {
        passField->setDelegate(self);
    }

    show();
    return self;
}

void CorvaneProPCDeleteAlert::setPViewControl(std::shared_ptr<platform::runtime::Object> controller) {
    if (controller) PickerViewControl = std::move(controller);
}

void CorvaneProPCDeleteAlert::commitSuicide() { dismissWithClickedButtonIndex(kSuicideButtonIndex, true); }

bool CorvaneProPCDeleteAlert::matchesPassword(const std::string& text) const { return pasString && text == *pasString; }

bool CorvaneProPCDeleteAlert::textField(platform::TextField& field, platform::Range, const std::string& replacement) {
    // The candidate is what the field would read had the key been typed at the
    // end, whatever the range says.
    if (matchesPassword(field.text() + replacement)) commitSuicide();
    return true;
}

void CorvaneProPCDeleteAlert::alertViewWillDismiss(platform::AlertView&, int buttonIndex) {
    if (buttonIndex == kCancelButtonIndex) {
        closeGuardedView();
    } else if (buttonIndex == kEnterButtonIndex) {
        if (passField && matchesPassword(passField->text())) return;
        closeGuardedView();
        auto wrong = std::make_shared<platform::AlertView>("Wrong Password!", "You entered the incorrect password.",
                                                           std::weak_ptr<platform::AlertViewDelegate>(), "Dismiss");
        wrong->show();
    }
}

void CorvaneProPCDeleteAlert::closeGuardedView() {
    auto target = PickerViewControl;
    if (!target) return;
    if (IsPopupController) {
        if (auto popover = std::dynamic_pointer_cast<platform::PopoverController>(target)) {
            popover->dismissPopoverAnimated(true);
            return;
        }
    } else if (InsideCameraApp) {
        if (auto page = std::dynamic_pointer_cast<platform::WPadCameraPageController>(target)) {
            page->dismissCameraAlbumAnimated(true, false);
            return;
        }
    }
    // Also where the object is not of the kind the flags promise: closing what it
    // presents keeps the guarded view from staying open behind a closed prompt.
    if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(target))
        controller->dismissViewControllerAnimated(true);
}

} // namespace corvane
