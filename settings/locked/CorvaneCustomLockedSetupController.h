#pragma once
// The page titled "All Locked Applications": one row per lock entry whose
// application the catalogue knows, sorted by name, drawn by AppCell with the
// custom badge where the application's first lock entry holds a password other
// than the universal one. The table is in editing mode from the start; deleting
// a row ("Unlock") removes its lock entries (and, with "LockAllFolder" on, those
// of a folder's members), writes "Identifiers" whole from the page's working
// copy, records the change in "TempAppCheck" and "TempUnlock" and tells the
// home-screen companion and the guard. The page closes with its last row.

#include "platform/preferences/ListController.h"
#include "platform/uikit/TableView.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace corvane {

class CorvaneCustomLockedSetupController : public platform::ListController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "CorvaneCustomLockedSetupController";
    static constexpr const char* kCellIdentifier = "LockedAppsCell";

    CorvaneCustomLockedSetupController();
    const platform::runtime::Class& objectClass() const override;

    void initForContentSize(platform::Size size) override;
    static std::string navigationTitle() { return "All Locked Applications"; }
    void findLockedApps();
    void doneWithPage();
    // Closes the list's modal host, wherever it is.
    static void popAllControllers();

    // ---- Table
    int numberOfSectionsInTableView(platform::TableView& table) override { return 1; }
    int numberOfRowsInSection(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& table,
                                                                   platform::IndexPath path) override;
    platform::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::TableView& table,
                                                                      platform::IndexPath path) override;
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(platform::TableView& table,
                                                                  platform::IndexPath path) override;
    void commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
                            platform::IndexPath path) override;

    // What the page holds, for those who look at it.
    const platform::Array& identifiersArray() const { return identifiersArray_; }
    const platform::Array& lockedApps() const { return lockedApps_; }
    const std::shared_ptr<platform::TableView>& appTable() const { return appTable_; }

protected:
    void loadView() override;

private:
    // The "Password" of the first lock entry of each identifier.
    void indexPasswords();

    platform::Array identifiersArray_;
    platform::Array lockedApps_;
    std::shared_ptr<platform::TableView> appTable_;
    platform::Value uniPass_;
    std::unordered_map<std::string, std::string> firstPassword_;
};

} // namespace corvane
