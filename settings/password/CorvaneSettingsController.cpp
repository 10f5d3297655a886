/*
 * Backs the "Other Settings" switches through a getter and setter registered by selector name,
 * both of which map a row's identifier to a preference key with keyFor. Reads come from
 * PreferenceStore. Each change writes one boolean at once, and a failed write shows an error and
 * puts the stored value back on the row. popAllControllers unwinds pages of this class from the
 * shared navigation stack.
 */
#include "settings/password/CorvaneSettingsController.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/RootController.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"

namespace corvane {

using namespace platform;

namespace {

// Row identifier to preference key. "EnterButton" stores "NoEnterButton" in the
// same sense: on means the settings' password prompt has no "Enter" button.
const char* keyFor(const std::string& identifier) {
    if (identifier == "DelayLock") return "DelayLock";
    if (identifier == "EnterButton") return "NoEnterButton";
    if (identifier == "LaunchButton") return "LaunchButton";
    if (identifier == "LockAllFolder") return "LockAllFolder";
    // Any other identifier has no key, so the getter shows "0" for it and the setter ignores its
    // changes.
    return nullptr;
}

} // namespace

CorvaneSettingsController::CorvaneSettingsController() { registerClass(); }

const runtime::Class& CorvaneSettingsController::registerClass() {
    // The class is defined once, on the first call, as a subclass of the list controller's class;
    // the constructor calls this so the class exists before the page is used.
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        return runtime::Class::define(kClassName, ListController::registerClass().name());
    }();
    return cls;
}

const runtime::Class& CorvaneSettingsController::objectClass() const { return registerClass(); }

void CorvaneSettingsController::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    // The accessors are registered before the CPSettingsView specifiers are loaded, so those rows
    // have them by name when they are first shown.
    registerGetter("getSettingsStatus:", [this](Specifier& spec) { return getSettingsStatus(spec); });
    registerSetter("willSetSettings:specifier:", [this](const Value& value, Specifier& spec) { willSetSettings(value, spec); });
    setSpecifiers(loadSpecifiersFromPlistName("CPSettingsView"));
    navigationItem().title = navigationTitle();
}

Value CorvaneSettingsController::getSettingsStatus(Specifier& specifier) {
    const char* key = keyFor(specifier.identifier());
    if (!key) return Value("0");
    return PreferenceStore::getObjectWithKey(std::string(key), true);
}

void CorvaneSettingsController::willSetSettings(const Value& value, Specifier& specifier) {
    const char* key = keyFor(specifier.identifier());
    if (!key) return;
    // Whatever value the switch hands over is reduced to a boolean, and only that boolean is
    // stored.
    bool on = value.truthValue();
    // The companion cancels a pending delayed lock before the switch-off is stored.
    if (specifier.identifier() == "DelayLock" && !on) notify_post(kTurnOffDelay);
    if (PreferenceStore::writeDictToSave(Dictionary{{key, Value(on)}})) return;
    // The file would not take it: the owner is told and the row shows what is stored.
    errorAlert_ = errorAlert(kSaveErrorMessage, kSaveErrorTitle);
    // The row is resynced from the same read the getter uses, so it stops showing the switch
    // position that was not saved.
    Value stored = PreferenceStore::getObjectWithKey(std::string(key), true);
    specifier.setProperty(stored, Specifier::kValue);
    if (auto cell = cellForSpecifier(specifier)) cell->showValue(stored);
}

void CorvaneSettingsController::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    // keep holds the root controller alive while pops release the controllers above it.
    auto keep = root->sharedAs<ViewController>();
    while (root->viewControllers().size() > 1) {
        auto top = root->topViewController();
        // Popping stops at the first page of another class, and the bottom page is never popped.
        if (!top || !top->isKindOfClass(kClassName)) break;
        root->popViewControllerAnimated(false);
    }
}

} // namespace corvane
