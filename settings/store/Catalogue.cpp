/*
 * Reads the provider's catalogue file afresh for each query and derives from its ApplicationData
 * records the lists each page needs: the whole grid, the lock-all and unlock-all sets, the locked
 * records and the hideable records. Each query starts from applicationData, which gives an empty
 * array on any missing or malformed piece, then filters or looks up records. Queries that end in a
 * displayed list finish with sortByAppName. Lookup reads the file once and keys records by
 * BundleID, so lockedRecords resolves many identifiers without rereading. hideRecords merges the
 * stored hidden records back in, so that hidden ones stay reachable.
 */
#include "settings/store/Catalogue.h"

#include "settings/store/Records.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <unordered_map>

namespace corvane {

using platform::Array;
using platform::Value;

bool Catalogue::exists() { return platform::FileManager::fileExists(kCataloguePath); }

Array Catalogue::applicationData() {
    if (!exists()) return {};
    auto root = platform::readDictionaryFile(kCataloguePath);
    if (!root) return {};
    auto it = root->find(kApplicationData);
    if (it == root->end()) return {};
    return dictionariesOf(it->second);
}

void Catalogue::sortByAppName(Array& records) {
    // A static empty string lets the key lambda return a reference for nameless records as well,
    // so the comparator never copies a name.
    static const std::string none;
    auto name = [](const Value& r) -> const std::string& {
        const std::string* s = stringField(r, kAppName);
        return s ? *s : none;
    };
    // Stable, so records with equal names keep their file order; two "Notes" records stay in the
    // order they were read.
    std::stable_sort(records.begin(), records.end(), [&](const Value& a, const Value& b) {
        return platform::compareStrings(name(a), name(b)) < 0;
    });
}

Array Catalogue::gridRecords() {
    Array records = applicationData();
    sortByAppName(records);
    return records;
}

std::vector<std::string> Catalogue::unlockAllBundleIDs() {
    std::vector<std::string> out;
    for (const auto& r : applicationData())
        if (const std::string* id = stringField(r, kBundleID)) out.push_back(*id);
    return out;
}

Array Catalogue::lockedRecords(const Value& identifiers) {
    Lookup catalogue;
    Array out;
    // An identifier that is absent from the catalogue gives nothing, so the lock entry of an
    // application no longer listed drops out of this list.
    for (const auto& entry : dictionariesOf(identifiers))
        if (const std::string* id = stringField(entry, kBundleID))
            if (const Value* record = catalogue.recordForBundleID(*id)) out.push_back(*record);
    sortByAppName(out);
    return out;
}

std::optional<Value> Catalogue::recordForBundleID(const std::string& bundleID) {
    for (const auto& r : applicationData())
        if (const std::string* id = stringField(r, kBundleID); id && *id == bundleID) return r;
    return std::nullopt;
}

Catalogue::Lookup::Lookup() : Lookup(applicationData()) {}

Catalogue::Lookup::Lookup(const Array& records) {
    for (const auto& r : records)
        if (const std::string* id = stringField(r, kBundleID)) first_.emplace(*id, r); // the first one stays
}

const Value* Catalogue::Lookup::recordForBundleID(const std::string& bundleID) const {
    auto it = first_.find(bundleID);
    return it == first_.end() ? nullptr : &it->second;
}

bool Catalogue::isUnhideableName(const std::string& appName) {
    return appName == "Settings" || appName == "Rock" || appName == "Cydia" || appName == "Phone";
}

Array Catalogue::hideRecords(const Value& hiddenApplications) {
    Array out;
    for (const auto& r : applicationData()) {
        if (boolField(r, kIsFolder)) continue;
        // A record without a name could be neither told apart on its tile nor
        // named in the sheet; it is not offered (once hidden, it still is below,
        // so that it can be shown again).
        const std::string* name = stringField(r, kAppName);
        if (!name || isUnhideableName(*name)) continue;
        out.push_back(r);
    }
    // Records are compared whole, but only with those of the same name.
    std::unordered_multimap<std::string, std::size_t> byName;
    auto nameOf = [](const Value& r) { const std::string* s = stringField(r, kAppName); return s ? *s : std::string(); };
    for (std::size_t i = 0; i < out.size(); ++i) byName.emplace(nameOf(out[i]), i);
    for (const auto& hidden : dictionariesOf(hiddenApplications)) {
        std::string name = nameOf(hidden);
        auto [first, last] = byName.equal_range(name);
        // Equality covers the whole dictionary. A hidden record whose icon path or any other field
        // has changed since it was stored is a different record, and it is added beside the
        // current one.
        bool known = std::any_of(first, last, [&](const auto& at) { return out[at.second] == hidden; });
        if (known) continue;
        // The added record is indexed too. A second identical entry in the hidden list is
        // therefore skipped, so duplicates appear once.
        byName.emplace(std::move(name), out.size());
        out.push_back(hidden);
    }
    sortByAppName(out);
    return out;
}

} // namespace corvane
