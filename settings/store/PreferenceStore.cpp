#include "settings/store/PreferenceStore.h"

#include "platform/foundation/PropertyList.h"

#include <algorithm>

namespace corvane {

using platform::Dictionary;
using platform::Value;

Dictionary PreferenceStore::readAll() {
    // Damaged or missing, the file holds nothing.
    return platform::readDictionaryFile(kPreferencePath).value_or(Dictionary{});
}

Value PreferenceStore::getObjectWithKey(const std::optional<std::string>& key, bool isBool) {
    if (!key) return {};
    // Damaged or missing, the file holds nothing.
    Value value = platform::readDictionaryFileKey(kPreferencePath, *key).value_or(Value());
    if (isBool) return Value(value.truthValue());
    // A value the platform cannot hold (kept only to be written back) is absent.
    if (value.isOpaque()) return {};
    return value;
}

bool PreferenceStore::writeDictToSave(const std::optional<Dictionary>& entries) {
    if (!entries) return false;
    // An absent value sets nothing.
    if (std::any_of(entries->begin(), entries->end(), [](const auto& entry) { return entry.second.isAbsent(); })) {
        Dictionary present;
        for (const auto& [key, value] : *entries)
            if (!value.isAbsent()) present.emplace(key, value);
        return platform::mergeDictionaryFile(kPreferencePath, present);
    }
    return platform::mergeDictionaryFile(kPreferencePath, *entries);
}

bool PreferenceStore::removeObjectForMyKey(const std::optional<std::string>& key) {
    if (!key) return false;
    // No file is made for a removal: a missing file already lacks the key.
    return platform::mergeDictionaryFile(kPreferencePath, {}, {*key}, platform::MissingFile::LeaveAbsent);
}

bool PreferenceStore::writeTempLockApps(const std::optional<platform::Array>& apps, bool isUnlocking) {
    if (!apps) return false;
    return platform::mergeDictionaryFile(kPreferencePath, tempLockAppsEntries(*apps, isUnlocking));
}

Dictionary PreferenceStore::tempLockAppsEntries(const platform::Array& apps, bool isUnlocking) {
    return Dictionary{{"TempUnlock", Value(isUnlocking)}, {"TempAppCheck", Value(apps)}};
}

} // namespace corvane
