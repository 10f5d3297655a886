#include "settings/setup/CorvaneCustomSetupController.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/RootController.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"

namespace corvane {

using namespace platform;

namespace {
constexpr const char* kPasswordID = "PasswordID";
constexpr const char* kConfirmPasswordID = "ConfirmPasswordID";

bool lengthAllowed(const Value& value) {
    std::size_t length = utf16Length(value.description());
    return length >= 2 && length <= 15;
}
} // namespace

CorvaneCustomSetupController::CorvaneCustomSetupController() = default;

CorvaneCustomSetupController::~CorvaneCustomSetupController() {
    NotificationCenter::defaultCenter().removeObserver(this, kCorvaneKillAlerts);
    if (loadHud) loadHud->removeFromSuperview();
}

const runtime::Class& CorvaneCustomSetupController::objectClass() const {
    static runtime::Class& cls = runtime::Class::define("CorvaneCustomSetupController", ListController::registerClass().name());
    return cls;
}

std::shared_ptr<CorvaneCustomSetupController> CorvaneCustomSetupController::self() {
    return sharedAs<CorvaneCustomSetupController>();
}

void CorvaneCustomSetupController::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    registerGetter("getPasswordType:", [this](Specifier& spec) { return getPasswordType(spec); });
    registerSetter("setPasswordType:specifier:", [this](const Value& value, Specifier& spec) { setPasswordType(value, spec); });
    setSpecifiers(loadSpecifiersFromPlistName("CPSetupView"));

    std::weak_ptr<CorvaneCustomSetupController> weak = self();
    auto save = std::make_shared<BarButtonItem>();
    save->title = "Save";
    save->style = BarButtonItemStyle::Done;
    save->action = [weak] {
        if (auto page = weak.lock()) page->saveInformation();
    };
    auto cancel = std::make_shared<BarButtonItem>();
    cancel->title = "Cancel";
    cancel->style = BarButtonItemStyle::Bordered;
    cancel->action = [weak] {
        if (auto page = weak.lock()) page->doneWithPage();
    };
    navigationItem().rightBarButtonItem = save;
    navigationItem().leftBarButtonItem = cancel;

    // An error alert left open must not outlive the Settings app's session.
    NotificationCenter::defaultCenter().addObserver(this, kCorvaneKillAlerts, [weak](const Notification&) {
        if (auto page = weak.lock(); page && page->errorAlert_) page->errorAlert_->dismissWithClickedButtonIndex(5, false);
    });

    IsNumber = true;
    keyboardTimer_.start(0.5, [weak] {
        if (auto page = weak.lock()) page->turnKeyboard();
    });
}

Value CorvaneCustomSetupController::getPasswordType(Specifier&) { return Value("1"); }

void CorvaneCustomSetupController::setPasswordType(const Value& value, Specifier&) { turnToNumeric(value.truthValue()); }

void CorvaneCustomSetupController::turnKeyboard() {
    turnToNumeric(true);
    navigationItem().title = navigationTitle();
}

std::shared_ptr<Specifier> CorvaneCustomSetupController::safetyWordSpecifier() const {
    bool inFirstGroup = false;
    for (const auto& spec : specifiers()) {
        if (spec->cellType() == CellType::Group) {
            if (inFirstGroup) return nullptr;
            inFirstGroup = true;
            continue;
        }
        return spec->cellType() == CellType::EditText ? spec : nullptr;
    }
    return nullptr;
}

void CorvaneCustomSetupController::turnToNumeric(bool flag) {
    auto keep = self();
    IsNumber = flag;
    auto password = specifierForID(kPasswordID);
    auto confirm = specifierForID(kConfirmPasswordID);
    for (const auto& spec : {password, confirm}) {
        if (!spec) continue;
        setPreferenceValue(Value(), *spec);
    }
    for (const auto& spec : {password, confirm})
        if (spec && endEditing(*spec)) break;
    for (const auto& spec : {password, confirm}) {
        if (!spec) continue;
        spec->setKeyboardType(flag ? KeyboardType::NumberPad : KeyboardType::ASCIICapable);
        spec->setAutocapitalizationType(AutocapitalizationType::None);
        reloadSpecifier(spec);
    }
}

Dictionary CorvaneCustomSetupController::grabStrings() {
    Dictionary values;
    auto take = [&](const std::shared_ptr<Specifier>& spec, const char* key) {
        if (!spec) return;
        Value value = readPreferenceValue(*spec);
        if (!value.isAbsent()) values[key] = value;
    };
    take(specifierForID(kPasswordID), "Password");
    take(specifierForID(kConfirmPasswordID), "ConfirmPassword");
    take(safetyWordSpecifier(), "SafetyWord");
    values["ShowNumber"] = Value(IsNumber);
    return values;
}

void CorvaneCustomSetupController::saveInformation() {
    auto keep = self();
    for (const auto& spec : {specifierForID(kConfirmPasswordID), specifierForID(kPasswordID), safetyWordSpecifier()})
        if (spec && endEditing(*spec)) break;
    if (!loadHud) {
        loadHud = std::make_shared<ProgressHUD>(Rect{170, 125, 200, 160});
        loadHud->setText("Saving Information...");
        loadHud->showInView(*view());
        view()->addSubview(loadHud);
    }
    std::weak_ptr<CorvaneCustomSetupController> weak = self();
    saveTimer_.start(0.1, [weak] {
        if (auto page = weak.lock()) page->actuallySaveData();
    });
}

void CorvaneCustomSetupController::actuallySaveData() {
    auto keep = self();
    Dictionary values = grabStrings();
    bool complete = values.size() == 4;
    auto field = [&values](const char* key) {
        auto it = values.find(key);
        return it == values.end() ? Value() : it->second;
    };
    Value safety = field("SafetyWord"), password = field("Password"), confirm = field("ConfirmPassword");
    if (!complete) {
        errorAlert("You must fill out all the text fields.", "Missing Error!");
    } else if (!lengthAllowed(safety)) {
        errorAlert("Your safety word must be between 2 and 15 characters.", "Safety Word Error!");
    } else if (!lengthAllowed(password)) {
        errorAlert("Your password must be between 2 and 15 characters", "Password Error!");
    } else if (password.description() != confirm.description()) {
        errorAlert("Your passwords do not match up. Please make sure that your password is the same as your confirm "
                   "password.",
                   "Password Error!");
    } else {
        PreferenceStore::writeDictToSave(Dictionary{
            {"SafetyWord", safety}, {"UniversalPassword", password}, {"ShowNumbers", field("ShowNumber")}});
        notify_post(kReloadPasswords);
        doneWithPage();
    }
    killLoadHud();
}

void CorvaneCustomSetupController::doneWithPage() {
    auto keep = self();
    // "Cancel" pressed while a save waits for its overlay to be drawn wins: the
    // owner asked for nothing to be stored.
    saveTimer_.cancel();
    if (RootController* root = rootController()) root->dismissViewControllerAnimated(true);
    NotificationCenter::defaultCenter().postNotification(kUpdateHomePage);
}

void CorvaneCustomSetupController::killLoadHud() {
    if (!loadHud) return;
    loadHud->done();
    loadHud->hide();
    loadHud->removeFromSuperview();
    loadHud.reset();
}

void CorvaneCustomSetupController::errorAlert(const std::string& message, const std::string& title) {
    errorAlert_ = corvane::errorAlert(message, title);
}

void CorvaneCustomSetupController::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    auto keep = root->sharedAs<ViewController>();
    while (root->presentedViewController() && root->presentedViewController()->isKindOfClass("CorvaneSetupController")) {
        auto before = root->presentedViewController();
        root->dismissViewControllerAnimated(false);
        if (root->presentedViewController() == before) break;
    }
}

} // namespace corvane
