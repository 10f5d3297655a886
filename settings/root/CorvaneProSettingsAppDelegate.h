#pragma once
// The root page of the settings bundle and its access gate.
//
// The Settings app loads the bundle (its load-time initialiser Init registers the
// page classes, relays the provider's system-wide names in-process and closes
// every page when the Settings app leaves the foreground) and creates this page
// when the owner opens the entry. At creation the page checks its requirements,
// writes the first-opening defaults, raises the password gate when a password is
// stored and "LockSelf" is on, and shows the start page ("CPStartView", leading to
// the setup form) or the home page ("CPHomeView"). On a first opening it also has
// the provider rebuild its catalogue and follows it with a loading overlay.
//
// The page also offers the four store operations as class operations, so that
// every page reaches the preference file the same way.

#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/TextField.h"
#include "settings/root/LoadingOverlay.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class AdBannerView;

// The bundle's resource folder on the device.
inline constexpr const char* kBundlePath = "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle";

// Load-time initialiser of the bundle: runs when the Settings app loads the library.
void Init();

class CorvaneProSettingsAppDelegate : public platform::ListController,
                                      public platform::AlertViewDelegate,
                                      public platform::ActionSheetDelegate,
                                      public platform::TextFieldDelegate {
public:
    // Prompt tags, one per kind; the one button handler dispatches on them.
    static constexpr int kGateTag = 19;
    static constexpr int kForgotTag = 37;
    static constexpr int kShowPasswordTag = 28;
    static constexpr int kSafetyWordCheckTag = 82;
    static constexpr int kTypeWarningTag = 91;
    static constexpr int kTypeCheckTag = 46;
    static constexpr int kNewPasswordTag = 55;
    static constexpr int kChangePasswordTag = 73;
    static constexpr int kChangeSafetyWordTag = 64;
    static constexpr int kRespringTag = 77;
    static constexpr int kLockAllSheetTag = 909;
    static constexpr int kUnlockAllSheetTag = 868;
    // From the sheet to the work, so that the overlay is drawn first.
    static constexpr double kBulkDelay = 0.5;
    static constexpr platform::Rect kBulkHudFrame{136, 350, 200, 160};
    // What the change page is made for.
    static constexpr platform::Size kChangePageSize{320, 416};
    // Dismissal from code uses an index no prompt has, so no handler mistakes it for a press.
    static constexpr int kSilentDismissIndex = 5;

    CorvaneProSettingsAppDelegate();
    ~CorvaneProSettingsAppDelegate() override;
    const platform::runtime::Class& objectClass() const override;

    void initForContentSize(platform::Size size) override;
    static std::string navigationTitle() { return "Corvane Lite"; }

    // ---- Store operations (class operations)
    static platform::Value getObjectWithKey(const std::optional<std::string>& key, bool isBool);
    // False when nothing was saved (a damaged file is left as it is).
    static bool writeDictToSave(const std::optional<platform::Dictionary>& entries);
    static bool removeObjectForMyKey(const std::optional<std::string>& key);
    static bool writeTempLockApps(const std::optional<platform::Array>& apps, bool isUnlocking);

    // ---- Class operations
    // Closes every page of the bundle (the Settings app left the foreground).
    static void popAllControllers();
    // Asks the provider to rebuild its catalogue.
    static void delayLoad();

    // ---- Loading sequence
    void showWaitingScreen();
    void updateAppLoading();
    void doneWaiting();
    void willLoadHomePage();
    void killAlerts();
    void removeAllSpecifiersAndKillAlerts();
    int appLoading() const { return AppLoading; }

    // ---- Gate and recovery
    void showLockScreen();
    void popThisController();
    void forgotPass();
    void showPassword();
    void forgotPassword();
    void errorAlert(const std::string& message, const std::string& title);

    // ---- Home page: switches (getter, setter)
    platform::Value getDylibSettings(platform::Specifier& specifier);
    void corvaneDylib(const platform::Value& value, platform::Specifier& specifier);
    platform::Value getLockSettings(platform::Specifier& specifier);
    void lockSettings(const platform::Value& value, platform::Specifier& specifier);
    platform::Value getPhoneStatus(platform::Specifier& specifier);
    void phoneStatus(const platform::Value& value, platform::Specifier& specifier);
    platform::Value getSettingsStatus(platform::Specifier& specifier);
    void willSetSettings(const platform::Value& value, platform::Specifier& specifier);
    platform::Value getPasswordType(platform::Specifier& specifier);
    void setPasswordType(const platform::Value& value, platform::Specifier& specifier);
    void setPreferenceBack();
    platform::Value getFastSettings(platform::Specifier& specifier);
    void corvaneFast(const platform::Value& value, platform::Specifier& specifier);
    void prepToRespring();
    void cancelRespring();

    // ---- Home page: actions
    // How lock all or unlock all ended, and so what the owner is told.
    enum class BulkResult { Done, NoPassword, NoApplications, NotSaved };
    void lockAllApps();
    void initLockAll();
    void lockAll();
    void unlockAllApps();
    void initUnlockAll();
    void unlockAll();
    void changePassword();
    void changeSafetyWord();
    void enterPassword(int tag);

    void alertView(platform::AlertView& alert, int clickedButtonAtIndex) override;
    void actionSheet(platform::ActionSheet& sheet, int clickedButtonAtIndex) override;
    bool textField(platform::TextField& field, platform::Range range, const std::string& replacement) override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void updateBannerViewSize();

    // What tests and the screen read.
    LoadingOverlay* loadingOverlay() const { return Hud.get(); }
    const std::shared_ptr<AdBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<platform::AlertView>& gatePrompt() const { return passwordSheet; }
    const std::shared_ptr<platform::ProgressHUD>& lockHud() const { return lockHud_; }
    const std::shared_ptr<platform::ProgressHUD>& unlockHud() const { return unlockHud_; }

private:
    bool checkRequirements();
    void observeNotifications();
    bool writeFirstOpeningDefaults();
    void loadRows(const char* listName);
    // Shows the rows again with one read of the preference file for all of their
    // switches, instead of one whole read per row; the read ends with the showing.
    void showRowsWithOneRead(const std::function<void()>& showRows);
    // A switch row's stored value: from that one read while the rows are shown,
    // else read afresh.
    bool rowBool(const char* key);
    std::shared_ptr<platform::AlertView> makePrompt(const std::string& title, const std::string& message,
                                                    const std::vector<std::string>& buttons, int tag,
                                                    bool withField, const std::string& placeholder);
    std::shared_ptr<CorvaneProSettingsAppDelegate> self();
    void registerHomePageOperations();
    // One merge of the entries; when the file would not take them, the owner is
    // told ("Save Error!") and false is the answer.
    bool save(const platform::Dictionary& entries);
    // A boolean switch's setter: one key, and the row back at the stored value
    // when the file would not take it.
    void saveSwitch(const char* key, const platform::Value& value, platform::Specifier& specifier);
    void showTypeCheck();
    void showNewPassword();
    void changePasswordType(const std::string& newPassword);
    std::shared_ptr<platform::ProgressHUD> showBulkHud(const char* text);
    void closeBulkHud(std::shared_ptr<platform::ProgressHUD>& hud);
    // Tells the owner why a bulk action did nothing, if it did not.
    void reportBulkResult(BulkResult result);
    std::shared_ptr<platform::ActionSheet> makeSheet(const std::string& title, const std::string& action, int tag);

    int AppLoading = 0;
    std::unique_ptr<LoadingOverlay> Hud;
    std::shared_ptr<AdBannerView> bannerView_;

    // The eight prompts; those of the home page's actions are kept here too.
    std::shared_ptr<platform::AlertView> passwordSheet, pas, passwordSheetNum, passwordNum, enterPass, enterPassq,
        forgotSheet, showPasswordSheet;
    // The page's other alerts: closed with the prompts, so that nothing the
    // page showed (a recovered password above all) outlives the page's session.
    std::shared_ptr<platform::AlertView> passwordShownAlert_, messageAlert_, errorAlert_, respringAlert_;
    std::shared_ptr<platform::ActionSheet> lockSheet_, unlockSheet_;
    std::shared_ptr<platform::ProgressHUD> lockHud_, unlockHud_;

    bool observing_ = false;
    bool showingRows_ = false;
    std::optional<platform::Dictionary> rowValues_;
};

} // namespace corvane
