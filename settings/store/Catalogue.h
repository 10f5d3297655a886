#pragma once
// The app-information provider's catalogue, as every page reads it: the file is
// tested for existence, read whole, and its "ApplicationData" records selected and
// ordered for the reader at hand. The file belongs to the provider and is never
// written here. A record that is not a dictionary is skipped; a key of the wrong
// type reads as absent (Records.h); a damaged file reads as no records.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

inline constexpr const char* kCataloguePath = "/var/mobile/Library/Tesselo/com.zelt.tesselo.plist";
inline constexpr const char* kApplicationData = "ApplicationData";

class Catalogue {
public:
    static bool exists();
    // Every record of "ApplicationData" in file order; none when the file is
    // missing or unreadable or the key is absent or no array.
    static platform::Array applicationData();

    // Ascending by "AppName" with the platform's default comparison (case-sensitive,
    // by character code: "Zoo" before "apple"); a record without a name sorts as "".
    static void sortByAppName(platform::Array& records);

    // The all-applications grid: every record, folders included, sorted.
    static platform::Array gridRecords();
    // Lock all: every record in file order.
    static platform::Array lockAllRecords() { return applicationData(); }
    // Unlock all: the "BundleID" of every record that has one, in file order.
    static std::vector<std::string> unlockAllBundleIDs();
    // The locked-applications list: for each lock entry of the given "Identifiers"
    // value, in order, the first record with its "BundleID" (an identifier held by
    // two entries gives its record twice); then sorted. One read of the file.
    static platform::Array lockedRecords(const platform::Value& identifiers);
    // Custom passwords: the first record with this "BundleID".
    static std::optional<platform::Value> recordForBundleID(const std::string& bundleID);

    // The first record of each "BundleID", for pages that look up many
    // identifiers in one operation: one read of the file, then each lookup is a
    // search by key instead of another read. Kept for that one operation only.
    class Lookup {
    public:
        // Reads the catalogue now.
        Lookup();
        explicit Lookup(const platform::Array& records);
        const platform::Value* recordForBundleID(const std::string& bundleID) const;

    private:
        std::unordered_map<std::string, platform::Value> first_;
    };
    // Hide applications: every record with a name except folders and the
    // system's own applications, then every hidden record not already among
    // them, sorted.
    static platform::Array hideRecords(const platform::Value& hiddenApplications);
    // The applications the hide page never offers.
    static bool isUnhideableName(const std::string& appName);
};

} // namespace corvane
