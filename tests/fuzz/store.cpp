// A store operation on any preference file: a file that does not read is never
// replaced; one that reads is rewritten readable, with the operation's change
// and every other key as it stood.

#include "FuzzSupport.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "settings/store/PreferenceStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using corvane::PreferenceStore;
using corvane::fuzz::require;
using corvane::fuzz::sameValue;
using platform::Dictionary;
using platform::Value;

namespace {

std::string hostFile() {
    static const std::string path = [] {
        // Memory-backed when there is one: every write here ends in an fsync.
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/corvane-fuzz-XXXXXX";
        require(::mkdtemp(tmpl.data()) != nullptr, "a device folder");
        std::filesystem::create_directories(tmpl + "/var/mobile/Library/Preferences");
        platform::Device::setRoot(tmpl);
        return platform::Device::hostPath(corvane::kPreferencePath);
    }();
    return path;
}

// Values and keys, counted as the readers and the writer count them.
std::size_t nodes(const Value& v) {
    std::size_t n = 1;
    if (auto a = v.asArray())
        for (const auto& item : *a) n += nodes(item);
    if (auto d = v.asDictionary())
        for (const auto& [key, item] : *d) n += 1 + nodes(item);
    return n;
}

bool holdsOpaque(const Value& v) {
    if (v.isOpaque()) return true;
    if (auto a = v.asArray())
        for (const auto& item : *a)
            if (holdsOpaque(item)) return true;
    if (auto d = v.asDictionary())
        for (const auto& [key, item] : *d)
            if (holdsOpaque(item)) return true;
    return false;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = hostFile();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    auto before = platform::readDictionaryFile(corvane::kPreferencePath);

    Dictionary expected = before.value_or(Dictionary{});
    bool saved = false;
    switch (size % 4) {
    case 0:
        saved = PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", true}});
        expected["LockSelf"] = true;
        break;
    case 1:
        saved = PreferenceStore::removeObjectForMyKey(std::string("UniversalPassword"));
        expected.erase("UniversalPassword");
        break;
    case 2:
        saved = PreferenceStore::writeTempLockApps(platform::Array{"com.apple.camera"}, true);
        expected["TempUnlock"] = true;
        expected["TempAppCheck"] = platform::Array{"com.apple.camera"};
        break;
    default: {
        // Whatever the reader handed out goes back in under another key.
        Value copy = expected.empty() ? Value("x") : expected.begin()->second;
        saved = PreferenceStore::writeDictToSave(Dictionary{{"Copy", copy}});
        expected["Copy"] = copy;
        break;
    }
    }

    const std::string after = contents(path);
    if (!before) {
        require(!saved, "a write to a file that does not read is reported as failed");
        require(after == bytes, "a file that does not read is never replaced");
        return 0;
    }
    auto now = platform::readDictionaryFile(corvane::kPreferencePath);
    require(now.has_value(), "the store never leaves a file its reader refuses");
    if (saved) {
        require(sameValue(Value(*now), Value(expected)), "the change, and every other key as it stood");
        // A merge copies what it keeps from the parsed file, never building it;
        // the bytes are still those of the whole dictionary written afresh.
        require(after == platform::serializePropertyList(expected), "the merge writes what a fresh write would");
    } else {
        // A refused write leaves the file as it was, and says so.
        require(after == bytes, "a write reported as failed left the file as it was");
        require(sameValue(Value(*now), Value(*before)), "an untouched file reads as before");
        // The writer refuses only what no form holds exactly: an opaque value
        // of the XML form beside text only the binary form carries, or a file
        // at the node limit. Anything else the reader gave must write.
        const Value all(expected);
        require(holdsOpaque(all) || nodes(all) > platform::PropertyListLimits{}.maxNodes,
                "a file that reads is rewritten");
    }
    return 0;
}
