#pragma once
// The guard's password prompt, put in front of a photo library, saved-photos
// album or camera that the host has already presented. The right password closes
// the prompt and leaves the guarded view open; "Cancel", or a wrong password
// with "Enter", closes the guarded view too. The prompt reads everything it
// needs from the preference dictionary it is given.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/TextField.h"

#include <memory>
#include <optional>
#include <string>

namespace corvane {

inline constexpr const char* kPhotosBundleID = "com.apple.mobileslideshow";
inline constexpr const char* kCameraBundleID = "com.apple.camera";

class CorvaneProPCDeleteAlert : public platform::AlertView,
                                public platform::AlertViewDelegate,
                                public platform::TextFieldDelegate {
public:
    static constexpr int kCancelButtonIndex = 0;
    static constexpr int kEnterButtonIndex = 1;
    // No button has it; commitSuicide closes with it to mean success.
    static constexpr int kSuicideButtonIndex = 2;

    // Made shared first, so that it can be its own delegate once initialised.
    static std::shared_ptr<CorvaneProPCDeleteAlert> alloc();

    CorvaneProPCDeleteAlert() = default;
    ~CorvaneProPCDeleteAlert() override;
    const platform::runtime::Class& objectClass() const override;

    // initWithInfoDict:isPhotos:inCameraApp:isPopup: sets the prompt up and shows
    // it. Without a dictionary nothing is set up or shown.
    std::shared_ptr<CorvaneProPCDeleteAlert> initWithInfoDict(const platform::Value& infoDict, bool isPhotos,
                                                              bool inCameraApp, bool isPopup);
    // setPViewControl: the object the guarded view is closed on; null keeps the old one.
    void setPViewControl(std::shared_ptr<platform::runtime::Object> controller);
    // Closes the prompt as on the right password.
    void commitSuicide();

    // textField:shouldChangeCharactersInRange:replacementString: (live check).
    bool textField(platform::TextField& field, platform::Range range, const std::string& replacement) override;
    // alertView:willDismissWithButtonIndex:
    void alertViewWillDismiss(platform::AlertView& alert, int buttonIndex) override;

    // What the prompt expects; none when the dictionary names no usable password,
    // and then no text is ever accepted.
    const std::optional<std::string>& expectedPassword() const { return pasString; }

private:
    void closeGuardedView();
    bool matchesPassword(const std::string& text) const;

    std::optional<std::string> pasString;
    std::shared_ptr<platform::TextField> passField;
    bool IsPhotosApp = false;
    bool IsPopupController = false;
    bool InsideCameraApp = false;
    std::shared_ptr<platform::runtime::Object> PickerViewControl;
    // Where "CorvaneSuicide" was registered: the default centre of the app the prompt shows in.
    platform::NotificationCenter* suicideCenter_ = nullptr;
};

} // namespace corvane
