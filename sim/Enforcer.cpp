#include "sim/Enforcer.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>

namespace sim {

using namespace platform;

namespace {
constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kEnableFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
constexpr const char* kReloadLocked = "zelt.corvanepro.reload.locked.icons";
constexpr const char* kReloadPasswords = "zelt.corvanepro.reload.passwords";
} // namespace

Enforcer::Enforcer(AppContext& homeScreen) {
    AppContext::Scope scope(homeScreen);
    auto& darwin = DarwinNotifyCenter::shared();
    darwin.addObserver(this, kReloadLocked, [this] { reload(); });
    darwin.addObserver(this, kReloadPasswords, [this] { reload(); });
    reload();
    reloads_ = 0;
}

Enforcer::~Enforcer() { DarwinNotifyCenter::shared().removeObserver(this); }

void Enforcer::reload() {
    ++reloads_;
    locks_.clear();
    lastChange_.clear();
    lastUnlock_ = false;
    // A missing or damaged file locks nothing, as the companion reads it.
    Dictionary prefs = readDictionaryFile(kPreferences).value_or(Dictionary{});
    auto at = [&](const char* key) -> const Value& {
        static const Value none;
        auto it = prefs.find(key);
        return it == prefs.end() ? none : it->second;
    };
    const Value& universal = at("UniversalPassword");
    if (const Array* entries = at("Identifiers").asArray()) {
        for (const Value& entry : *entries) {
            const std::string* id = entry["BundleID"].asString();
            if (!id) continue;
            bool seen = std::any_of(locks_.begin(), locks_.end(), [&](const Lock& l) { return l.bundleID == *id; });
            if (seen) continue;
            const Value& password = entry["Password"];
            bool isUniversal = !universal.isAbsent() && !password.isAbsent() && password.description() == universal.description();
            locks_.push_back(Lock{*id, isUniversal});
        }
    }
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
    return lines;
}

} // namespace sim
