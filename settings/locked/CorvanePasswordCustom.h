#pragma once
// The page titled "Custom Passwords": behind the universal password, one group
// of locked applications per password in use (the universal password's among
// them), from which the owner drags applications into other groups and gives
// them the group's password. "Add New Password" creates a further, empty group
// and writes it to "CustomPasswords" at once; moves stay on the page until
// "Save", which gives every lock entry of each moved application its new
// group's password (and touches no other entry), rebuilds "CustomPasswords"
// in its normal form (the universal password, then each password in use, in
// the order of first use) and tells the home-screen companion.

#include "settings/store/Catalogue.h"

#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class CorvanePasswordCustom : public platform::ListController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public platform::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "CorvanePasswordCustom";
    static constexpr const char* kCellIdentifier = "CustomCell";
    static constexpr const char* kPlusImage = "CorvanePlus.png";
    static constexpr int kEntryPromptTag = 98;
    static constexpr int kNewPasswordTag = 1882;
    // The index a dismissal by the page gives: no prompt of the page has it.
    static constexpr int kDismissIndex = 5;
    static constexpr double kDelay = 0.1;
    static constexpr platform::Rect kLoadHudFrame{40, 75, 240, 160};
    static constexpr platform::Rect kSaveHudFrame{60, 100, 200, 160};
    static constexpr platform::Size kLastFooterSize{320, 40};

    // One group: a password and the records of the applications holding it.
    struct Group {
        std::string password;
        platform::Array records;
    };

    // The applications the owner moved, by "BundleID", each with the password
    // of the group it was moved to last.
    using Moves = std::map<std::string, std::string>;

    CorvanePasswordCustom();
    ~CorvanePasswordCustom() override;
    const platform::runtime::Class& objectClass() const override;

    void initForContentSize(platform::Size size) override;
    static std::string navigationTitle() { return "Custom Passwords"; }
    void viewWillAppear(bool animated) override;

    void showLockScreen();
    void alertView(platform::AlertView& alert, int clickedButtonAtIndex) override;
    // Shows the loading overlay; none: the first load, else a load after a new password.
    void loadHud(const std::optional<std::string>& object);
    void loadAppsAndPassForTable(const std::optional<std::string>& object);
    // The first catalogue record with the identifier: one read of the catalogue.
    static std::optional<platform::Value> getAppDataFromID(const std::optional<std::string>& bundleID);
    // The same from a catalogue read once for the whole operation.
    static std::optional<platform::Value> getAppDataFromID(const std::optional<std::string>& bundleID,
                                                           const Catalogue::Lookup& catalogue);
    static std::optional<std::vector<std::string>> reverseArray(const std::optional<std::vector<std::string>>& list);
    void addNewPassword();
    void saveInformation();
    void actuallySaveData();
    // False when "CustomPasswords" could not be written.
    bool checkForBlanks();
    void killAlerts();
    void killSaveHud();
    void doneWithPage();
    void errorAlert(const std::string& message, const std::string& withTitle);
    // Closes the page's modal host, wherever it is.
    static void popAllControllers();

    // ---- Table
    int numberOfSectionsInTableView(platform::TableView& table) override;
    int numberOfRowsInSection(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& table,
                                                                   platform::IndexPath path) override;
    std::optional<std::string> titleForHeaderInSection(platform::TableView& table, int section) override;
    std::optional<std::string> titleForFooterInSection(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView& table, int section) override;
    std::optional<double> heightForFooterInSection(platform::TableView& table, int section) override;
    bool canEditRowAtIndexPath(platform::TableView& table, platform::IndexPath path) override;
    bool canMoveRowAtIndexPath(platform::TableView& table, platform::IndexPath path) override;
    platform::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::TableView& table,
                                                                      platform::IndexPath path) override;
    bool shouldIndentWhileEditingRowAtIndexPath(platform::TableView& table, platform::IndexPath path) override;
    platform::IndexPath targetIndexPathForMoveFromRowAtIndexPath(platform::TableView& table, platform::IndexPath from,
                                                                 platform::IndexPath proposed) override;
    void moveRowAtIndexPath(platform::TableView& table, platform::IndexPath from, platform::IndexPath to) override;
    void didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) override;

    // What the page holds, for those who look at it.
    const std::vector<std::string>& customPassArray() const { return customPassArray_; }
    const std::vector<Group>& customArray() const { return customArray_; }
    const std::shared_ptr<platform::TableView>& homeTable() const { return homeTable_; }
    const std::shared_ptr<platform::ProgressHUD>& loadingHud() const { return loadHud_; }
    const std::shared_ptr<platform::ProgressHUD>& savingHud() const { return saveHud_; }
    const std::shared_ptr<platform::AlertView>& entryPrompt() const { return enterPass_; }
    const std::shared_ptr<platform::AlertView>& newPasswordPrompt() const { return a_; }
    const std::shared_ptr<platform::AlertView>& noLockedAppsAlert() const { return al_; }

protected:
    void loadView() override;

private:
    // "Save Error!", with the page left open over its unsaved moves.
    void saveFailed();
    std::shared_ptr<platform::AlertView> makePrompt(const std::string& title, const std::string& message,
                                                    const std::string& action, int tag);
    std::shared_ptr<platform::ProgressHUD> showHud(const platform::Rect& frame, const std::string& text);
    void removeHud(std::shared_ptr<platform::ProgressHUD>& hud);
    Group* group(int section);

    std::shared_ptr<platform::TableView> homeTable_;
    std::vector<std::string> customPassArray_;
    std::vector<Group> customArray_;
    Moves moves_;
    std::shared_ptr<platform::ProgressHUD> loadHud_;
    std::shared_ptr<platform::ProgressHUD> saveHud_;
    std::shared_ptr<platform::AlertView> a_;
    std::shared_ptr<platform::AlertView> al_;
    std::shared_ptr<platform::AlertView> enterPass_;
    std::shared_ptr<platform::AlertView> errorAlert_;

    platform::Timer lockScreenTimer_;
    platform::Timer loadTimer_;
    platform::Timer buildTimer_;
    bool observing_ = false;
};

} // namespace corvane
