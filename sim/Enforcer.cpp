/*
 * Keeps an account of what the home-screen companion would lock, built from its preference file,
 * and renders it as text lines. The constructor subscribes to three names on the shared
 * notification center and reads the file once. After that, only reload() and restart() change the
 * locks. reload() clears every field before it reads, so each account reflects the file as it is
 * at that moment. describe() combines that stored account with two things read fresh: the enable
 * flag and "DelayLock".
 */
#include "sim/Enforcer.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

namespace sim {

using namespace platform;

namespace {
constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kEnableFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
constexpr const char* kReloadLocked = "zelt.corvanepro.reload.locked.icons";
constexpr const char* kReloadPasswords = "zelt.corvanepro.reload.passwords";
constexpr const char* kTurnOffDelay = "zelt.corvanepro.turn.off.delay";

// Only a string, or a number by its text, is a password the companion asks for.
std::optional<std::string> passwordText(const Value& value) {
    // Booleans, arrays and dictionaries give no text. An entry whose password is one of these is
    // still locked, but it counts as neither universal nor custom.
    if (value.isString() || value.isInteger() || value.isReal()) return value.description();
    return std::nullopt;
}

Dictionary readPreferences() {
    // A missing or damaged file locks nothing, as the companion reads it.
    return readDictionaryFile(kPreferences).value_or(Dictionary{});
}
} // namespace

Enforcer::Enforcer(AppContext& homeScreen) {
    AppContext::Scope scope(homeScreen);
    auto& darwin = DarwinNotifyCenter::shared();
    darwin.addObserver(this, kReloadLocked, [this] { reload(); });
    darwin.addObserver(this, kReloadPasswords, [this] { reload(); });
    // This name changes no lock. It is only counted, and describe() reports the count.
    darwin.addObserver(this, kTurnOffDelay, [this] { ++delayCancels_; });
    reload();
    // Zeroing here keeps the constructor's own read out of reloadCount(), so the count covers only
    // reloads from notifications and restarts.
    reloads_ = 0;
}

// The registered callbacks capture this, so they are removed under the same pointer before the
// object goes away.
Enforcer::~Enforcer() { DarwinNotifyCenter::shared().removeObserver(this); }

void Enforcer::restart() {
    ++restarts_;
    reload();
}

void Enforcer::reload() {
    ++reloads_;
    // Every field is reset first. A key that has left the file, or a missing file, therefore
    // leaves no stale state behind.
    locks_.clear();
    lastChange_.clear();
    lastUnlock_ = false;
    universalType_.clear();
    customInUse_ = 0;
    Dictionary prefs = readPreferences();
    // A missing key yields a reference to one static empty Value, so the chained calls below need
    // no checks. Found values stay valid while prefs lives, which is to the end of reload().
    auto at = [&](const char* key) -> const Value& {
        static const Value none;
        auto it = prefs.find(key);
        return it == prefs.end() ? none : it->second;
    };
    auto universal = passwordText(at("UniversalPassword"));
    // The type is set only when a readable universal password exists. Otherwise it stays empty,
    // which describe() prints as "no universal password".
    if (universal) universalType_ = at("ShowNumbers").truthValue() ? "numeric" : "alphabetic";
    std::set<std::string> custom;
    std::unordered_set<std::string> seen; // the first entry of an identifier decides
    if (const Array* entries = at("Identifiers").asArray()) {
        for (const Value& entry : *entries) {
            const std::string* id = entry["BundleID"].asString();
            if (!id) continue;
            // If two entries share an identifier, only the first counts. For example, X with
            // password "1" and then X with "2" gives one lock, decided by "1".
            if (!seen.insert(*id).second) continue;
            auto password = passwordText(entry["Password"]);
            bool isUniversal = universal && password && *password == *universal;
            // The set counts distinct texts, so two applications that share "abc" add one custom
            // password.
            if (password && !isUniversal) custom.insert(*password);
            locks_.push_back(Lock{*id, isUniversal});
        }
    }
    customInUse_ = static_cast<int>(custom.size());
    if (const Array* changed = at("TempAppCheck").asArray())
        for (const Value& id : *changed)
            if (const std::string* s = id.asString()) lastChange_.push_back(*s);
    lastUnlock_ = at("TempUnlock").truthValue();
}

std::vector<std::string> Enforcer::describe() const {
    std::vector<std::string> lines;
    bool enabled = FileManager::fileExists(kEnableFlag);
    lines.push_back("enforcer: " + std::to_string(locks_.size()) + " locked" +
                    (enabled ? "" : " (locking is switched off)"));
    for (const Lock& lock : locks_)
        lines.push_back("locked: " + lock.bundleID + (lock.universalPassword ? " (universal password)" : " (own password)"));
    if (!lastChange_.empty()) {
        std::string line = std::string("last change: ") + (lastUnlock_ ? "unlocked" : "locked");
        for (const auto& id : lastChange_) line += " " + id;
        lines.push_back(line);
    }
    lines.push_back("passwords: " + (universalType_.empty() ? std::string("no universal password") : "universal " + universalType_) +
                    ", " + std::to_string(customInUse_) + " custom in use");
    // The companion looks at "DelayLock" when it locks, so the line shows the file as it is now.
    Dictionary prefs = readPreferences();
    auto delay = prefs.find("DelayLock");
    bool delayed = delay != prefs.end() && delay->second.truthValue();
    std::string line = std::string("delayed lock: ") + (delayed ? "on" : "off");
    // A count of 1 reads "cancelled 1 time" and a count of 3 reads "cancelled 3 times".
    if (delayCancels_ > 0) line += " (cancelled " + std::to_string(delayCancels_) + (delayCancels_ == 1 ? " time)" : " times)");
    lines.push_back(line);
    for (int i = 0; i < restarts_; ++i) lines.push_back("respring");
    return lines;
}

} // namespace sim
