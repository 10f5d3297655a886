#pragma once
// Property-list files through libplist: XML and binary read, XML written (binary
// when a string holds a character XML cannot carry), every write an atomic replace.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace platform {

enum class PropertyListFormat { Xml, Binary };

// Limits past which a file is unreadable rather than a danger to its reader.
struct PropertyListLimits {
    std::size_t maxFileBytes = 8u << 20;
    std::size_t maxDepth = 64;
    std::size_t maxNodes = 200000;
};

// Parses property-list bytes. Absent on damage, hostile size or depth, or when
// the root is no dictionary (for readDictionary*).
std::optional<Value> parsePropertyList(const std::string& bytes, const PropertyListLimits& limits = {});

// Reads a file whose root must be a dictionary. The path is a device path
// (resolved under the device folder). Absent when missing or unreadable.
std::optional<Dictionary> readDictionaryFile(const std::string& devicePath);
std::optional<Value> readPropertyListFile(const std::string& devicePath);

// Serialises a value; XML unless a string cannot be carried in XML (or binary is asked for).
std::string serializePropertyList(const Value& root, PropertyListFormat format = PropertyListFormat::Xml);

// Atomic replace: temporary file in the same folder (mode 0600), written whole,
// fsync, rename over the target, fsync of the folder. Keeps 0600 across replaces.
// False on any failure; the target is then untouched.
bool writePropertyListFile(const std::string& devicePath, const Value& root,
                           PropertyListFormat format = PropertyListFormat::Xml);

// The same atomic replace for raw bytes at a host path.
bool writeFileAtomically(const std::string& hostPath, const std::string& bytes, unsigned mode = 0600);

} // namespace platform
