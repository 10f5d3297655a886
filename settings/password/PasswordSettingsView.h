#pragma once
// The page that changes the password ("Password") or the safety word ("Safety
// Word"): one editable row, saved with the Return key only. A new safety word is
// stored at once. A new password is saved behind an overlay, together with the
// lock entries and known passwords that held the old one, in one merge, and the
// home-screen companion is told. A success alert closes the page.

#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ProgressHUD.h"

#include <memory>
#include <string>

namespace corvane {

class PasswordSettingsView : public platform::ListController, public platform::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "PasswordSettingsView";
    static constexpr const char* kSafetyWordName = "Safety Word";
    // The index the page's own dismissals give; the success alerts' handler ignores it.
    static constexpr int kDismissIndex = 5;
    static constexpr double kSaveDelay = 0.1;
    static constexpr double kRemoveDelay = 0.1;
    static constexpr platform::Rect kSavingFrame{60, 100, 200, 160};

    PasswordSettingsView();
    ~PasswordSettingsView() override;
    const platform::runtime::Class& objectClass() const override;
    static const platform::runtime::Class& registerClass();

    // initForContentSize:andName:; any name but "Safety Word" is the password page.
    void initForContentSize(platform::Size size, const std::string& name);
    using ListController::initForContentSize;
    std::string navigationTitle() const;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // _returnKeyPressed:
    void returnPressed(platform::Specifier& specifier) override;

    void saveNewSafety();
    void saveNewPassword();
    void actuallySavePassword(const std::string& text);
    // The lock entries that held the old universal password re-keyed to the new
    // one, and the known passwords without the old one and with the new one at
    // the end: the "Identifiers" and "CustomPasswords" entries of the change.
    static platform::Dictionary deleteOldPasswordAddNew(const std::string& newPassword);

    void alertView(platform::AlertView& alert, int clickedButtonAtIndex) override;
    void killAlerts();
    void killLoadHud();
    void removeController();
    void errorAlert(const std::string& message, const std::string& title);

    // Closes every change page on top of the Settings app's navigation stack.
    static void popAllControllers();

    const std::string& name() const { return listName; }
    const std::shared_ptr<platform::ProgressHUD>& loadingHud() const { return loadHud; }

private:
    bool isSafetyWordPage() const { return listName == kSafetyWordName; }
    // The editable row at row 0 of section 0, and the text it holds.
    std::shared_ptr<platform::Specifier> firstRow() const;
    std::string firstRowText();
    void showSuccess(std::shared_ptr<platform::AlertView>& field, const char* message);
    std::shared_ptr<PasswordSettingsView> self();

    std::string listName;
    std::shared_ptr<platform::AlertView> suc, suca, errorAlert_;
    std::shared_ptr<platform::ProgressHUD> loadHud;
    platform::Timer removeTimer_;
    bool observing_ = false;
};

} // namespace corvane
