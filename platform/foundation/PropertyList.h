#pragma once
// Property-list files: the XML and the binary form read exactly, every value
// written so that it reads back equal by any reader of the platform, and every
// write an atomic replace. Values a file holds that the platform cannot (an
// integer beyond 64 bits, a date out of range, garbage in a number) read as
// opaque values: absent to the system, written back as they stood.

#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PropertyListFormat { Xml, Binary };

// Limits past which a file is unreadable rather than a danger to its reader.
// Both forms count the same way: the root is at depth 0, each value inside a
// container one deeper; every value and every key is a node. The text and data
// a file holds, once shared references are followed, never exceed the file-size
// limit. The writer refuses what its reader would refuse, so it never writes a
// file it cannot read back.
struct PropertyListLimits {
    std::size_t maxFileBytes = 8u << 20;
    std::size_t maxDepth = 64;
    std::size_t maxNodes = 200000;
};

// Dates the platform holds: from 0001-01-01 00:00:00 to the end of 9999-12-31
// (UTC), as seconds since 2001-01-01. Dates outside read as opaque values.
inline constexpr double kEarliestDate = -63113904000.0;
inline constexpr double kEndOfLatestDate = 252423993600.0;

// Parses property-list bytes. Absent on damage, or past a limit.
std::optional<Value> parsePropertyList(const std::string& bytes, const PropertyListLimits& limits = {});

// Reads a file whose root must be a dictionary. The path is a device path
// (resolved under the device folder). Absent when missing or unreadable; a
// link at the path is not followed and reads as unreadable.
std::optional<Dictionary> readDictionaryFile(const std::string& devicePath);
std::optional<Value> readPropertyListFile(const std::string& devicePath);

// One key of a file whose root must be a dictionary, without building the rest:
// absent exactly when readDictionaryFile is, else the key's value (an absent
// value when the key is missing). The rest of the file is still checked, so a
// file damaged anywhere reads as damaged.
std::optional<Value> readDictionaryFileKey(const std::string& devicePath, std::string_view key);
// The same on bytes, as parsePropertyList reads them.
std::optional<Value> parseDictionaryKey(const std::string& bytes, std::string_view key, const PropertyListLimits& limits = {});

// Serialises a value; XML unless something in it cannot be carried in XML (a
// control character, a date with a fraction of a second, an opaque value read
// from a binary file), or binary is asked for and can carry it. Empty when the
// value cannot be written exactly: text that is not UTF-8, an absent value
// inside it, a date out of range, nesting, nodes or size past the limits, or
// opaque values of both forms.
std::string serializePropertyList(const Value& root, PropertyListFormat format = PropertyListFormat::Xml);
std::string serializePropertyList(const Dictionary& root, PropertyListFormat format = PropertyListFormat::Xml);

// Atomic replace: temporary file in the same folder (mode 0600), written whole,
// fsync, rename over the target, fsync of the folder. Keeps 0600 across replaces.
// False on any failure, or when the value cannot be written exactly; the target
// is then untouched.
bool writePropertyListFile(const std::string& devicePath, const Value& root,
                           PropertyListFormat format = PropertyListFormat::Xml);
bool writePropertyListFile(const std::string& devicePath, const Dictionary& root,
                           PropertyListFormat format = PropertyListFormat::Xml);

// Puts `set` into the root dictionary of a file and takes the keys of `erase`
// out of it (a key in both is set), every other key left exactly as it reads,
// and replaces the file atomically. A missing file is an empty dictionary, or
// is left missing (true, nothing written) when asked. False, the file
// untouched, when the file does not read as a dictionary (a link at the path
// counts as damage and is not followed), the result cannot be written exactly,
// or the write fails. Writers of the file serialize on an flock of the lock
// file beside it ("NAME.lock"), held from the read to the rename.
enum class MissingFile { Create, LeaveAbsent };
bool mergeDictionaryFile(const std::string& devicePath, const Dictionary& set, const std::vector<std::string>& erase = {},
                         MissingFile missing = MissingFile::Create);

// An exclusive flock of "HOSTPATH.lock" (created owner-only, never through a
// link), waited for and held for the object's life. The kernel lets it go when
// its process dies, so a killed writer leaves nothing held.
class FileLock {
public:
    explicit FileLock(const std::string& hostPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The bytes of a regular file at a host path, when it holds at most maxBytes.
// Opened without blocking (a FIFO or a device is no file); absent otherwise,
// and when the path is a link that is not to be followed.
std::optional<std::string> readHostFile(const std::string& hostPath, std::size_t maxBytes, bool followLink = true);

// The same atomic replace for raw bytes at a host path: a new temporary file
// (exclusive, mode 0600 from its creation) is written, synced and closed, then
// renamed over the path, and the folder is synced. Temporary files left by an
// earlier write of the same path that was killed are removed first; a writer
// holds an flock on its own temporary file until the rename, and the sweep
// removes only those whose lock it can take at once, so a write under way in
// another process is never touched.
bool writeFileAtomically(const std::string& hostPath, const std::string& bytes, unsigned mode = 0600);
// The same replace, the temporary file filled by the caller; false from fill
// leaves the path as it was.
bool replaceFileAtomically(const std::string& hostPath, unsigned mode, const std::function<bool(int fd)>& fill);
// Writes all bytes to a descriptor (short writes and EINTR handled).
bool writeAll(int fd, const char* data, std::size_t size);

} // namespace platform
