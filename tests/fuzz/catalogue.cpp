// Any catalogue file, selected for every reader: the grid, lock all, unlock
// all, the locked-applications list, custom passwords and the hide page. The
// same bytes stand in for the preference values the selections take (the lock
// entries, the hidden applications), and each entry's password is read as the
// pages read it. Nothing may crash, and each selection keeps its promise.

#include "FuzzSupport.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "settings/store/Catalogue.h"
#include "settings/store/Records.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using corvane::Catalogue;
using corvane::fuzz::require;
using platform::Value;

namespace {

std::string hostFile() {
    static const std::string path = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/corvane-fuzz-XXXXXX";
        require(::mkdtemp(tmpl.data()) != nullptr, "a device folder");
        platform::Device::setRoot(tmpl);
        std::filesystem::create_directories(platform::Device::hostPath("/var/mobile/Library/Tesselo"));
        return platform::Device::hostPath(corvane::kCataloguePath);
    }();
    return path;
}

bool sortedByName(const platform::Array& records) {
    std::string previous;
    for (const Value& r : records) {
        const std::string* name = corvane::stringField(r, "AppName");
        std::string current = name ? *name : std::string();
        if (current < previous) return false;
        previous = current;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(hostFile(), std::ios::binary | std::ios::trunc) << bytes;

    const platform::Array all = Catalogue::applicationData();
    for (const Value& r : all) require(r.isDictionary(), "every record is a dictionary");

    const platform::Array grid = Catalogue::gridRecords();
    require(grid.size() == all.size() && sortedByName(grid), "the grid holds every record, sorted");
    require(Catalogue::lockAllRecords().size() == all.size(), "lock all takes every record");
    const auto bundleIDs = Catalogue::unlockAllBundleIDs();
    require(bundleIDs.size() <= all.size(), "unlock all names at most every record");

    // The preference values the selections take, from the same bytes.
    auto parsed = platform::parsePropertyList(bytes);
    Value identifiers = parsed ? (*parsed)["Identifiers"] : Value();
    Value hidden = parsed ? (*parsed)["HiddenApplications"] : Value();
    const platform::Array locked = Catalogue::lockedRecords(identifiers);
    // One row per lock entry that names an installed record: an application
    // locked by two entries has two rows.
    std::set<std::string> lockedIDs;
    std::size_t entries = 0;
    for (const Value& entry : corvane::arrayOf(identifiers))
        if (const std::string* id = corvane::stringField(entry, "BundleID")) lockedIDs.insert(*id), ++entries;
    require(locked.size() <= entries && sortedByName(locked), "a locked record per lock entry at most, sorted");
    for (const Value& r : locked) {
        const std::string* id = corvane::stringField(r, "BundleID");
        require(id != nullptr && lockedIDs.count(*id), "a locked record is named by a lock entry");
    }
    const platform::Array hide = Catalogue::hideRecords(hidden);
    require(sortedByName(hide), "the hide page is sorted");
    for (const Value& entry : corvane::arrayOf(identifiers)) (void)corvane::passwordText(entry["Password"]);
    if (!bundleIDs.empty()) {
        auto record = Catalogue::recordForBundleID(bundleIDs.front());
        require(record && corvane::stringField(*record, "BundleID") &&
                    *corvane::stringField(*record, "BundleID") == bundleIDs.front(),
                "custom passwords find the record by its bundle identifier");
    }
    return 0;
}
