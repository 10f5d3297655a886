#pragma once
// Lock entries (elements of "Identifiers") and application records (elements of
// the catalogue's "ApplicationData", also kept whole in "HiddenApplications").
// Both are plain dictionaries; these helpers read their fields, a field of the
// wrong type reading as absent.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Fields of both kinds.
inline constexpr const char* kBundleID = "BundleID";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kIsFolder = "IsFolder";
inline constexpr const char* kAppName = "AppName";
inline constexpr const char* kIconPath = "IconPath";
inline constexpr const char* kBundleIDs = "BundleIDs";

// A string field of a dictionary value; null when absent or of another type.
const std::string* stringField(const platform::Value& record, const char* key);
// A boolean field by its truth value; absent is false.
bool boolField(const platform::Value& record, const char* key);
// The strings of an array field; elements of other types are skipped.
std::vector<std::string> stringsField(const platform::Value& record, const char* key);

// The text a stored password (or safety word) is compared and copied as. Only a
// string, or a number by its text, is a password; a value of any other type is
// none, so that its description ("1" for a boolean true) never passes for one.
std::optional<std::string> passwordText(const platform::Value& value);

platform::Value makeLockEntry(const std::string& bundleID, const std::string& password, bool isFolder);

// The elements of an array value, in order; none for a value of another type.
platform::Array arrayOf(const platform::Value& array);

// The dictionaries of an array value, in order; anything else is skipped. An
// array of the wrong type gives none.
std::vector<platform::Value> dictionariesOf(const platform::Value& array);

} // namespace corvane
