#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/XmlPropertyList.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What a value needs of the writer, found in one walk before anything is written.
struct Survey {
    const PropertyListLimits& limits;
    std::size_t nodes = 0;
    std::size_t expanded = 0; // text and data, which the readers bound by the file size
    bool writable = true;
    bool xml = true;    // the XML form carries every value exactly
    bool binary = true; // the binary form does

    void text(const std::string& s) {
        if ((expanded += s.size()) > limits.maxFileBytes || !isValidUtf8(s)) writable = false;
        else if (xml && !XmlPropertyList::canCarry(s)) xml = false;
    }

    void value(const Value& v, std::size_t depth) {
        if (++nodes > limits.maxNodes || depth > limits.maxDepth) {
            writable = false;
            return;
        }
        switch (v.kind()) {
        case Value::Kind::Absent: writable = false; return;
        case Value::Kind::String: text(*v.asString()); return;
        case Value::Kind::Data:
            if ((expanded += v.asData()->bytes.size()) > limits.maxFileBytes) writable = false;
            return;
        case Value::Kind::Date: {
            double s = v.asDate()->secondsSinceReference;
            if (!(s >= kEarliestDate && s < kEndOfLatestDate)) writable = false;
            else if (!XmlPropertyList::canCarry(*v.asDate())) xml = false;
            return;
        }
        case Value::Kind::Opaque: {
            const Opaque& o = *v.asOpaque();
            if (o.form != Opaque::Form::Binary) {
                binary = false;
                if (o.bytes.find('\0') != std::string::npos) writable = false;
            } else {
                xml = false;
                if (!BinaryPropertyList::isLeafObject(o.bytes)) writable = false;
            }
            return;
        }
        case Value::Kind::Array:
            for (const auto& item : *v.asArray()) {
                value(item, depth + 1);
                if (!writable) return;
            }
            return;
        case Value::Kind::Dictionary: dictionary(*v.asDictionary(), depth); return;
        default: return;
        }
    }

    void dictionary(const Dictionary& d, std::size_t depth) {
        for (const auto& [key, item] : d) {
            if (++nodes > limits.maxNodes) writable = false;
            text(key);
            value(item, depth + 1);
            if (!writable) return;
        }
    }
};

template <class Root>
std::string serialize(const Root& root, PropertyListFormat format) {
    const PropertyListLimits limits;
    Survey survey{limits};
    if constexpr (std::is_same_v<Root, Dictionary>) {
        ++survey.nodes;
        survey.dictionary(root, 0);
    } else {
        survey.value(root, 0);
    }
    if (!survey.writable || (!survey.xml && !survey.binary)) return {};
    const bool binary = format == PropertyListFormat::Binary ? survey.binary : !survey.xml;
    std::string bytes = binary ? BinaryPropertyList::write(root, survey.nodes) : XmlPropertyList::write(root);
    // Never a file its own reader would turn away.
    if (bytes.size() > limits.maxFileBytes) return {};
    return bytes;
}

std::optional<std::string> readHostFile(const std::string& hostPath, std::size_t maxBytes) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes) {
        std::string buffer(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        bool ok = true;
        while (done < buffer.size()) {
            ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        buffer.resize(done); // a file cut short while read is read as it now stands
        if (ok) bytes = std::move(buffer);
    }
    ::close(fd);
    return bytes;
}

std::optional<Value> parseOwned(std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.empty() || bytes.size() > limits.maxFileBytes) return std::nullopt;
    if (BinaryPropertyList::looksBinary(bytes)) return BinaryPropertyList::read(bytes, limits);
    return XmlPropertyList::read(bytes, limits);
}

} // namespace

std::optional<Value> parsePropertyList(const std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) return std::nullopt;
    if (BinaryPropertyList::looksBinary(bytes)) return BinaryPropertyList::read(bytes, limits);
    std::string copy = bytes; // the XML parser works in place
    return parseOwned(copy, limits);
}

std::optional<Value> readPropertyListFile(const std::string& devicePath) {
    PropertyListLimits limits;
    auto bytes = readHostFile(Device::hostPath(devicePath), limits.maxFileBytes);
    if (!bytes) return std::nullopt;
    return parseOwned(*bytes, limits);
}

std::optional<Dictionary> readDictionaryFile(const std::string& devicePath) {
    auto value = readPropertyListFile(devicePath);
    if (!value || !value->isDictionary()) return std::nullopt;
    return std::move(*value->asDictionary());
}

std::string serializePropertyList(const Value& root, PropertyListFormat format) { return serialize(root, format); }

std::string serializePropertyList(const Dictionary& root, PropertyListFormat format) { return serialize(root, format); }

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

bool writePropertyListFile(const std::string& devicePath, const Dictionary& root, PropertyListFormat format) {
    std::string bytes = serializePropertyList(root, format);
    if (bytes.empty()) return false;
    return writeFileAtomically(Device::hostPath(devicePath), bytes, 0600);
}

} // namespace platform
