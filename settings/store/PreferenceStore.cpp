#include "settings/store/PreferenceStore.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

namespace corvane {

using platform::Dictionary;
using platform::Value;

PreferenceStore::Load PreferenceStore::load(Dictionary& out) {
    if (!platform::FileManager::fileExists(kPreferencePath)) return Load::Missing;
    auto dict = platform::readDictionaryFile(kPreferencePath);
    if (!dict) return Load::Damaged;
    out = std::move(*dict);
    return Load::Loaded;
}

bool PreferenceStore::save(const Dictionary& dict) {
    // On failure the old file stays whole. A value the file cannot hold exactly
    // is refused before the file is touched.
    return platform::writePropertyListFile(kPreferencePath, dict);
}

Dictionary PreferenceStore::readAll() {
    Dictionary dict;
    load(dict);
    return dict;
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
    Dictionary dict;
    if (load(dict) == Load::Damaged) return false;
    for (const auto& [key, value] : *entries) {
        if (value.isAbsent()) continue;
        dict[key] = value;
    }
    return save(dict);
}

void PreferenceStore::removeObjectForMyKey(const std::optional<std::string>& key) {
    if (!key) return;
    Dictionary dict;
    if (load(dict) != Load::Loaded) return;
    dict.erase(*key);
    save(dict);
}

void PreferenceStore::writeTempLockApps(const std::optional<platform::Array>& apps, bool isUnlocking) {
    if (!apps) return;
    Dictionary dict;
    if (load(dict) == Load::Damaged) return;
    dict["TempUnlock"] = Value(isUnlocking);
    dict["TempAppCheck"] = Value(*apps);
    save(dict);
}

} // namespace corvane
