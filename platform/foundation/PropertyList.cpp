#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Device.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// ---- Pre-scan: the parser crashes on deep nesting and expands shared references
// without bound, so hostile files are turned away before it sees them.

// The scan has to see every tag the parser sees. Where the two could read the
// text differently (a quote in a tag, which the parser honours only sometimes; a
// '<' or '>' inside an instruction or CDATA section) the file is turned away
// instead: honest writers never produce such markup. Comments may hold markup
// (an entry commented out by hand): the parser, like this scan, ends one at the
// first "-->" after its opening.
bool xmlWithinLimits(const std::string& bytes, const PropertyListLimits& limits) {
    static constexpr struct {
        const char* opener;
        const char* closer;
        bool mayHoldMarkup;
    } kOpaque[] = {{"<!--", "-->", true}, {"<?", "?>", false}, {"<![CDATA[", "]]>", false}};
    std::size_t depth = 0, nodes = 0;
    for (std::size_t i = bytes.find('<'); i != std::string::npos; i = bytes.find('<', i)) {
        bool opaque = false;
        for (const auto& [opener, closer, mayHoldMarkup] : kOpaque) {
            if (bytes.compare(i, std::strlen(opener), opener) != 0) continue;
            std::size_t from = i + std::strlen(opener);
            std::size_t close = bytes.find(closer, from);
            if (close == std::string::npos) return false;
            if (!mayHoldMarkup && bytes.find_first_of("<>", from) < close) return false;
            i = close + std::strlen(closer);
            opaque = true;
            break;
        }
        if (opaque) continue;

        std::size_t close = bytes.find('>', i);
        if (close == std::string::npos || bytes.find('<', i + 1) < close) return false;
        char quote = 0;
        for (std::size_t k = i + 1; k < close; ++k) {
            if (quote && bytes[k] == quote) quote = 0;
            else if (!quote && (bytes[k] == '"' || bytes[k] == '\'')) quote = bytes[k];
        }
        if (quote) return false;
        if (bytes[i + 1] == '/') {
            if (depth) --depth;
        } else if (bytes[i + 1] != '!') { // declarations (DOCTYPE) hold nothing
            if (++nodes > limits.maxNodes) return false;
            if (bytes[close - 1] != '/' && ++depth > limits.maxDepth * 2 + 4) return false;
        }
        i = close + 1;
    }
    return true;
}

struct BinaryWalker {
    const unsigned char* data;
    std::size_t size;
    std::size_t offsetSize, refSize;
    std::uint64_t objectCount, offsetTable;
    const PropertyListLimits& limits;
    std::size_t nodes = 0;

    bool readUInt(std::size_t at, std::size_t width, std::uint64_t& out) const {
        if (width == 0 || width > 8 || at > size || size - at < width) return false;
        out = 0;
        for (std::size_t k = 0; k < width; ++k) out = (out << 8) | data[at + k];
        return true;
    }

    bool objectOffset(std::uint64_t ref, std::size_t& out) const {
        if (ref >= objectCount) return false;
        std::uint64_t off;
        if (!readUInt(static_cast<std::size_t>(offsetTable + ref * offsetSize), offsetSize, off)) return false;
        if (off >= size) return false;
        out = static_cast<std::size_t>(off);
        return true;
    }

    // The element count of the object at `at` and where its contents start.
    bool countOf(std::size_t at, std::uint64_t& count, std::size_t& start) const {
        count = data[at] & 0x0F;
        start = at + 1;
        if (count != 0x0F) return true;
        if (start >= size) return false;
        unsigned intMarker = data[start];
        if ((intMarker >> 4) != 0x1) return false;
        std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        if (!readUInt(start + 1, width, count)) return false;
        start += 1 + width;
        return true;
    }

    // The parser builds a key object whole before it checks that it is a string,
    // so a container there would expand unchecked; and it asserts, aborting the
    // reader, on a key holding a NUL. Only plain strings pass.
    bool isPlainKey(std::uint64_t ref) const {
        std::size_t at, start;
        std::uint64_t count;
        if (!objectOffset(ref, at) || !countOf(at, count, start)) return false;
        unsigned type = data[at] >> 4;
        if (type != 0x5 && type != 0x6) return false;
        const std::size_t unit = type == 0x5 ? 1 : 2;
        if (start > size || count > (size - start) / unit) return false;
        for (std::uint64_t k = 0; k < count; ++k) {
            const unsigned char* c = data + start + k * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return false;
        }
        return true;
    }

    bool walk(std::uint64_t ref, std::size_t depth) {
        if (++nodes > limits.maxNodes || depth > limits.maxDepth) return false;
        std::size_t at;
        if (!objectOffset(ref, at)) return false;
        unsigned type = data[at] >> 4;
        // Arrays, sets (which the parser reads as arrays) and dictionaries hold
        // references; everything else is a leaf the parser checks itself.
        if (type != 0xA && type != 0xC && type != 0xD) return true;
        std::uint64_t count;
        std::size_t start;
        if (!countOf(at, count, start)) return false;
        std::uint64_t refs = type == 0xD ? count * 2 : count;
        if (count > limits.maxNodes || refs * refSize > size) return false;
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t child;
            if (!readUInt(static_cast<std::size_t>(start + k * refSize), refSize, child)) return false;
            if (type == 0xD && k < count) {
                if (!isPlainKey(child) || ++nodes > limits.maxNodes) return false;
                continue;
            }
            if (!walk(child, depth + 1)) return false;
        }
        return true;
    }
};

bool binaryWithinLimits(const std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.size() < 8 + 32) return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* trailer = d + bytes.size() - 32;
    BinaryWalker w{d, bytes.size(), trailer[6], trailer[7], 0, 0, limits};
    std::uint64_t top = 0;
    auto be64 = [](const unsigned char* p) {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | p[k];
        return v;
    };
    w.objectCount = be64(trailer + 8);
    top = be64(trailer + 16);
    w.offsetTable = be64(trailer + 24);
    if (w.offsetSize == 0 || w.offsetSize > 8 || w.refSize == 0 || w.refSize > 8) return false;
    if (w.offsetTable >= bytes.size() || w.objectCount > bytes.size() ||
        w.objectCount * w.offsetSize > bytes.size() - w.offsetTable)
        return false;
    return w.walk(top, 0);
}

// ---- Conversion between libplist nodes and values.

std::optional<Value> fromNode(plist_t node, std::size_t depth) {
    if (!node || depth > 256) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return Value(r);
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        return Value(std::string(p ? p : "", p ? len : 0));
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        Data d;
        if (p) d.bytes.assign(p, p + len);
        return Value(std::move(d));
    }
    case PLIST_DATE: {
        // The library hands out the seconds truncated toward zero and the
        // microseconds without their sign.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        double fraction = std::abs(static_cast<double>(usec)) / 1e6;
        return Value(Date{sec < 0 ? sec - fraction : sec + fraction});
    }
    case PLIST_ARRAY: {
        Array a;
        uint32_t n = plist_array_get_size(node);
        a.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            a.push_back(std::move(*item));
        }
        return Value(std::move(a));
    }
    case PLIST_DICT: {
        Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                std::free(key);
                break;
            }
            auto item = fromNode(val, depth + 1);
            std::string k = key ? key : "";
            std::free(key);
            if (!item) {
                std::free(it);
                return std::nullopt;
            }
            d[k] = std::move(*item);
        }
        std::free(it);
        return Value(std::move(d));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return Value(static_cast<std::int64_t>(u));
    }
    default:
        return std::nullopt;
    }
}

plist_t toNode(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Absent: return nullptr;
    case Value::Kind::Boolean: return plist_new_bool(*v.asBoolean());
    case Value::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(*v.asInteger()));
    case Value::Kind::Real: return plist_new_real(*v.asReal());
    case Value::Kind::String: return plist_new_string(v.asString()->c_str());
    case Value::Kind::Date: {
        // The library keeps dates as 32-bit seconds; past that range (or NaN) the
        // conversion would be undefined.
        double s = std::clamp(v.asDate()->secondsSinceReference, double(INT32_MIN), double(INT32_MAX));
        if (std::isnan(s)) s = 0;
        auto sec = static_cast<int32_t>(s);
        return plist_new_date(sec, static_cast<int32_t>((s - sec) * 1e6));
    }
    case Value::Kind::Data: {
        const auto& b = v.asData()->bytes;
        return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    case Value::Kind::Array: {
        plist_t a = plist_new_array();
        for (const auto& item : *v.asArray())
            if (plist_t n = toNode(item)) plist_array_append_item(a, n);
        return a;
    }
    case Value::Kind::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : *v.asDictionary())
            if (plist_t n = toNode(item)) plist_dict_set_item(d, key.c_str(), n);
        return d;
    }
    }
    return nullptr;
}

// True when every character of the text comes back unchanged from a strict XML
// reader. A carriage return is legal XML but every conforming reader turns it
// into a line feed, so it counts as one XML cannot carry.
bool xmlCanCarry(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[len]) return false;                      // overlong form
        if (cp < 0x20 && cp != '\t' && cp != '\n') return false;    // control characters, CR
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;              // lone surrogate halves
        if (cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

bool xmlCanCarry(const Value& v) {
    if (auto s = v.asString()) return xmlCanCarry(*s);
    if (auto a = v.asArray()) {
        for (const auto& item : *a)
            if (!xmlCanCarry(item)) return false;
    }
    if (auto d = v.asDictionary()) {
        for (const auto& [key, item] : *d)
            if (!xmlCanCarry(key) || !xmlCanCarry(item)) return false;
    }
    return true;
}

std::optional<std::string> readHostFile(const std::string& hostPath, std::size_t maxBytes) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > maxBytes) return std::nullopt;
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<Value> parsePropertyList(const std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.empty() || bytes.size() > limits.maxFileBytes || bytes.size() > UINT32_MAX) return std::nullopt;
    bool binary = bytes.size() >= 8 && bytes.compare(0, 8, "bplist00") == 0;
    if (binary ? !binaryWithinLimits(bytes, limits) : !xmlWithinLimits(bytes, limits)) return std::nullopt;
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    auto value = fromNode(root, 0);
    plist_free(root);
    return value;
}

std::optional<Value> readPropertyListFile(const std::string& devicePath) {
    PropertyListLimits limits;
    auto bytes = readHostFile(Device::hostPath(devicePath), limits.maxFileBytes);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes, limits);
}

std::optional<Dictionary> readDictionaryFile(const std::string& devicePath) {
    auto value = readPropertyListFile(devicePath);
    if (!value || !value->isDictionary()) return std::nullopt;
    return std::move(*value->asDictionary());
}

std::string serializePropertyList(const Value& root, PropertyListFormat format) {
    if (format == PropertyListFormat::Xml && !xmlCanCarry(root)) format = PropertyListFormat::Binary;
    plist_t node = toNode(root);
    if (!node) return {};
    char* out = nullptr;
    uint32_t length = 0;
    std::string bytes;
    if (format == PropertyListFormat::Xml) {
        plist_to_xml(node, &out, &length);
        if (out) bytes.assign(out, length);
        plist_to_xml_free(out);
    } else {
        plist_to_bin(node, &out, &length);
        if (out) bytes.assign(out, length);
        plist_to_bin_free(out);
    }
    plist_free(node);
    return bytes;
}

bool writeFileAtomically(const std::string& hostPath, const std::string& bytes, unsigned mode) {
    std::string folder = ".";
    if (auto slash = hostPath.rfind('/'); slash != std::string::npos) folder = slash == 0 ? "/" : hostPath.substr(0, slash);
    std::string tmpl = hostPath + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), hostPath.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool writePropertyListFile(const std::string& devicePath, const Value& root, PropertyListFormat format) {
    std::string bytes = serializePropertyList(root, format);
    if (bytes.empty()) return false;
    return writeFileAtomically(Device::hostPath(devicePath), bytes, 0600);
}

} // namespace platform
