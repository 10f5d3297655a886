#pragma once
// Hostile files for the readers: damaged, nested past every limit, bombs of
// shared references, huge declared sizes, wrong types, and things that are no
// file at all (FIFOs, folders, links).

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace corvane::testing {

namespace fs = std::filesystem;

inline std::string bigEndian(std::uint64_t v, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A binary property list of the given objects (offsets 8 bytes, references 2).
inline std::string binary(const std::vector<std::string>& objects, std::uint64_t top, std::uint64_t declaredCount = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    std::uint64_t table = out.size();
    for (auto off : offsets) out += bigEndian(off, 8);
    out += std::string(6, '\0') + static_cast<char>(8) + static_cast<char>(2);
    out += bigEndian(declaredCount ? declaredCount : objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

// Arrays of one element, each holding the next: nesting far past any limit.
inline std::string deepBinary(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) objects.push_back("\xA1" + bigEndian(i + 1, 2));
    objects.push_back("\x51x");
    return binary(objects, 0);
}

// Arrays of 15 references to the next: a few hundred bytes naming 15^6 nodes.
inline std::string sharedReferences() {
    std::vector<std::string> objects;
    for (int i = 0; i < 6; ++i) {
        std::string a = "\xAF\x10\x0F";
        for (int j = 0; j < 15; ++j) a += bigEndian(i + 1, 2);
        objects.push_back(a);
    }
    objects.push_back("\x51x");
    return binary(objects, 0);
}

inline std::string xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

inline std::string deepXml(int levels) {
    std::string out = "<dict><key>Identifiers</key>";
    for (int i = 0; i < levels; ++i) out += "<array>";
    for (int i = 0; i < levels; ++i) out += "</array>";
    return xml(out + "</dict>");
}

// Contents that no reader may take for data: each read as absent or empty.
struct Hostile {
    const char* name;
    std::string bytes;
    bool damaged = true; // false: the exact reader takes it as it stands (kept to be written back)
};

inline std::vector<Hostile> hostileContents() {
    const std::string good = platform::serializePropertyList(platform::Value(platform::Dictionary{{"Password", platform::Value("1234")}}));
    const std::string goodBinary =
        platform::serializePropertyList(platform::Value(platform::Dictionary{{"Password", platform::Value("1234")}}), platform::PropertyListFormat::Binary);
    return {
        {"deep XML nesting", deepXml(100000)},
        {"deep binary nesting", deepBinary(5000)},
        {"binary objects sharing references", sharedReferences()},
        {"huge declared object count", binary({"\x51x"}, 0, 1ull << 60)},
        {"huge declared string length", binary({"\x5F\x13" + bigEndian(1ull << 62, 8) + "x"}, 0)},
        {"truncated XML", good.substr(0, good.size() / 2)},
        {"truncated binary", goodBinary.substr(0, goodBinary.size() - 9)},
        {"trailing garbage after XML", good + "<dict/>garbage", false},
        {"non-UTF-8 string", xml("<dict><key>Password</key><string>\xC3\x28\xFF</string></dict>"), false},
        {"control characters", xml("<dict><key>Password</key><string>\x01\x02</string></dict>"), false},
        {"empty file", ""},
        {"no property list", "just some text"},
    };
}

// The same keys the system reads, each holding the wrong type.
inline std::string wrongTypes() {
    platform::Dictionary d;
    for (const char* key : {"Identifiers", "HiddenApplications", "Password", "PasswordSafety", "FirstOpened",
                            "LockSelf", "ApplicationData", "TempUnlock", "TempAppCheck"})
        d[key] = platform::Value(platform::Dictionary{{"x", platform::Value(std::int64_t{7})}});
    return platform::serializePropertyList(platform::Value(d));
}

// Things that are no file where a file is expected.
enum class Special { Fifo, Folder, LinkLoop, LinkToDevice, DanglingLink };

inline void plant(const std::string& path, Special kind) {
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
    case Special::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Special::Folder: fs::create_directory(path); break;
    case Special::LinkLoop: fs::create_symlink(path, path); break;
    case Special::LinkToDevice: fs::create_symlink("/dev/zero", path); break;
    case Special::DanglingLink: fs::create_symlink(path + ".nowhere", path); break;
    }
}

inline const std::vector<std::pair<const char*, Special>> kSpecials = {{"FIFO", Special::Fifo},
                                                                {"folder", Special::Folder},
                                                                {"link loop", Special::LinkLoop},
                                                                {"link to /dev/zero", Special::LinkToDevice},
                                                                {"dangling link", Special::DanglingLink}};

} // namespace corvane::testing
