/*
 * Reads record fields through the Value's typed accessors, which give null or nothing when a key
 * is absent or holds another type. Each helper turns that into an absent string, false, or an
 * empty list, so a malformed record never stops a caller. makeLockEntry builds the three-field
 * dictionary that these readers take apart again.
 */
#include "settings/store/Records.h"

namespace corvane {

using platform::Value;

const std::string* stringField(const Value& record, const char* key) { return record[key].asString(); }

bool boolField(const Value& record, const char* key) { return record[key].truthValue(); }

std::vector<std::string> stringsField(const Value& record, const char* key) {
    std::vector<std::string> out;
    if (auto a = record[key].asArray())
        for (const auto& item : *a)
            if (auto s = item.asString()) out.push_back(*s);
    return out;
}

std::optional<std::string> passwordText(const Value& value) {
    // A number is taken by its description, so a numeric password stored as 1234 is compared and
    // copied as the text "1234".
    if (value.isString() || value.isInteger() || value.isReal()) return value.description();
    return std::nullopt;
}

Value makeLockEntry(const std::string& bundleID, const std::string& password, bool isFolder) {
    return Value(platform::Dictionary{{kBundleID, Value(bundleID)}, {kPassword, Value(password)}, {kIsFolder, Value(isFolder)}});
}

platform::Array arrayOf(const Value& array) {
    const platform::Array* items = array.asArray();
    return items ? *items : platform::Array{};
}

std::vector<Value> dictionariesOf(const Value& array) {
    std::vector<Value> out;
    if (auto a = array.asArray())
        for (const auto& item : *a)
            if (item.isDictionary()) out.push_back(item);
    return out;
}

} // namespace corvane
