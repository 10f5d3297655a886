#pragma once
// The shared store of the settings: one property-list file that belongs to the
// mobile user, read afresh by every operation and rewritten whole, atomically, by
// every write. Nothing is cached between calls, so what one page writes is what
// the next read anywhere (another page, the home-screen companion, the guard) sees.
// The pages reach it through the class operations of CorvaneProSettingsAppDelegate.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace corvane {

inline constexpr const char* kPreferencePath = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
inline constexpr const char* kEnableFlagPath = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
inline constexpr const char* kWallpaperPath = "/var/mobile/Library/CorvaneLiteiPad/SavedWallpaper.png";

class PreferenceStore {
public:
    // With isBool, a boolean made of the stored value's truth value (false when
    // absent); otherwise the stored object, or absent.
    static platform::Value getObjectWithKey(const std::optional<std::string>& key, bool isBool);
    // Merges the entries into the file; other keys stay as they are. False when
    // nothing was saved: no entries, a damaged file (left as it is) or a failed write.
    static bool writeDictToSave(const std::optional<platform::Dictionary>& entries);
    // Removes one key; an absent or unreadable file is left as it is. False
    // when a file that stands was not rewritten (damaged, or a failed write).
    static bool removeObjectForMyKey(const std::optional<std::string>& key);
    // Records the last change of lock state: "TempUnlock" and "TempAppCheck".
    // False when nothing was saved, as writeDictToSave.
    static bool writeTempLockApps(const std::optional<platform::Array>& apps, bool isUnlocking);
    // The entries writeTempLockApps merges, for a write that must make them
    // together with other keys.
    static platform::Dictionary tempLockAppsEntries(const platform::Array& apps, bool isUnlocking);

    // The whole file as a dictionary; empty when absent or unreadable.
    static platform::Dictionary readAll();
};

// The types of the store operations as the bundle offers them by selector; a
// caller that finds one casts it back to exactly this type (a call through any
// other type is undefined, and would drop the result that reports a failure).
using GetObjectWithKeyFunction = decltype(&PreferenceStore::getObjectWithKey);
using WriteDictToSaveFunction = decltype(&PreferenceStore::writeDictToSave);
using RemoveObjectForMyKeyFunction = decltype(&PreferenceStore::removeObjectForMyKey);
using WriteTempLockAppsFunction = decltype(&PreferenceStore::writeTempLockApps);

} // namespace corvane
