#pragma once
// The first-run setup form: the owner chooses the password type, the password
// (typed twice) and the safety word. Saving checks the three texts, stores them
// in one merge, tells the home-screen companion that passwords changed, closes
// the form and has the root page switch to its home page ("UpdateHomePage").

#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ProgressHUD.h"

#include <memory>
#include <string>

namespace corvane {

class CorvaneCustomSetupController : public platform::ListController {
public:
    CorvaneCustomSetupController();
    ~CorvaneCustomSetupController() override;
    const platform::runtime::Class& objectClass() const override;

    void initForContentSize(platform::Size size) override;
    static std::string navigationTitle() { return "Setup Corvane"; }

    platform::Value getPasswordType(platform::Specifier& specifier);
    void setPasswordType(const platform::Value& value, platform::Specifier& specifier);
    void turnToNumeric(bool flag);
    void turnKeyboard();
    // The form's values: "Password", "ConfirmPassword", "SafetyWord" when their
    // rows hold a value, and always "ShowNumber".
    platform::Dictionary grabStrings();
    void saveInformation();
    // Checks the values collected when "Save" was pressed and stores them.
    void actuallySaveData(const platform::Dictionary& values);
    void doneWithPage();
    void killLoadHud();
    void errorAlert(const std::string& message, const std::string& title);
    // Closes the form, wherever it is, without notifying anyone.
    static void popAllControllers();

    bool isNumber() const { return IsNumber; }
    const std::shared_ptr<platform::ProgressHUD>& loadingHud() const { return loadHud; }

private:
    std::shared_ptr<platform::Specifier> safetyWordSpecifier() const;
    std::shared_ptr<CorvaneCustomSetupController> self();

    bool IsNumber = true;
    std::shared_ptr<platform::ProgressHUD> loadHud;
    std::shared_ptr<platform::AlertView> errorAlert_;
    platform::Timer keyboardTimer_;
    // The pending save: "Cancel" withdraws it; the page going does not.
    platform::RunLoop::TaskId saveTask_ = 0;
};

} // namespace corvane
