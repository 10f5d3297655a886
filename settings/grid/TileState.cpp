/*
 * Turns one dictionary of preferences into two lookups. Lock entries become a map from bundle
 * identifier to whether their password differs from the universal one. Hidden records are grouped
 * by name, so each record is compared whole only against records that share its name.
 */
#include "settings/grid/TileState.h"

#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

namespace corvane {

using platform::Dictionary;
using platform::Value;

namespace {
std::string nameOf(const Value& record) {
    const std::string* name = stringField(record, kAppName);
    return name ? *name : std::string();
}
} // namespace

TileState TileState::read() { return TileState(PreferenceStore::readAll()); }

TileState::TileState(const Dictionary& preferences) {
    auto at = [&](const char* key) -> const Value& {
        // A static absent value lets the lambda return a reference for a missing key without
        // pointing at a temporary.
        static const Value none;
        auto it = preferences.find(key);
        // A value the platform cannot hold is absent, as the store reads it.
        return it == preferences.end() || it->second.isOpaque() ? none : it->second;
    };
    const std::string universal = at("UniversalPassword").description();
    for (const auto& entry : dictionariesOf(at("Identifiers")))
        if (const std::string* id = stringField(entry, kBundleID))
            custom_.try_emplace(*id, entry[kPassword].description() != universal);
    for (const auto& record : dictionariesOf(at("HiddenApplications")))
        hidden_.emplace(nameOf(record), record);
}

bool TileState::isHidden(const Value& record) const {
    auto [first, last] = hidden_.equal_range(nameOf(record));
    for (auto it = first; it != last; ++it)
        if (it->second == record) return true;
    return false;
}

bool TileState::isCustom(const std::string& bundleID) const {
    auto it = custom_.find(bundleID);
    return it != custom_.end() && it->second;
}

} // namespace corvane
