#pragma once
// The page titled "Other Settings": four switches, each one boolean of the
// preference file, stored at once. Switching delayed locking off first tells the
// home-screen companion to cancel a delayed lock it may have pending.

#include "platform/preferences/ListController.h"
#include "platform/uikit/AlertView.h"

#include <memory>
#include <string>

namespace corvane {

class CorvaneSettingsController : public platform::ListController {
public:
    static constexpr const char* kClassName = "CorvaneSettingsController";

    CorvaneSettingsController();
    const platform::runtime::Class& objectClass() const override;
    static const platform::runtime::Class& registerClass();

    void initForContentSize(platform::Size size) override;
    static std::string navigationTitle() { return "Other Settings"; }

    // By the row's identifier, the stored boolean of its key; "0" for any other row.
    platform::Value getSettingsStatus(platform::Specifier& specifier);
    void willSetSettings(const platform::Value& value, platform::Specifier& specifier);

    // Closes every such page on top of the Settings app's navigation stack.
    static void popAllControllers();

private:
    std::shared_ptr<platform::AlertView> errorAlert_;
};

} // namespace corvane
