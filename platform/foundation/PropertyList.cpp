#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/XmlPropertyList.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <limits>
#include <random>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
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
        case Value::Kind::Real:
            // XML's "nan" reads back as the one quiet NaN: any other keeps its
            // sign and payload in the binary form only.
            if (std::isnan(*v.asReal()) &&
                std::bit_cast<std::uint64_t>(*v.asReal()) != std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()))
                xml = false;
            return;
        case Value::Kind::Opaque: {
            const Opaque& o = *v.asOpaque();
            if (o.form != Opaque::Form::Binary) {
                // An XML integer beyond 64 bits goes into the binary form as a
                // 16-byte integer; other kept text only XML carries.
                if (o.form != Opaque::Form::XmlInteger || !BinaryPropertyList::wideInteger(o.bytes)) binary = false;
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

std::optional<Value> parseOwned(std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.empty() || bytes.size() > limits.maxFileBytes) return std::nullopt;
    if (BinaryPropertyList::looksBinary(bytes)) return BinaryPropertyList::read(bytes, limits);
    return XmlPropertyList::read(bytes, limits);
}

// One key of a dictionary: the XML form builds only that key's value; the
// binary form, rare and small, is read whole.
std::optional<Value> keyOwned(std::string& bytes, std::string_view key, const PropertyListLimits& limits) {
    if (bytes.empty() || bytes.size() > limits.maxFileBytes) return std::nullopt;
    if (!BinaryPropertyList::looksBinary(bytes)) return XmlPropertyList::readKey(bytes, key, limits);
    auto root = BinaryPropertyList::read(bytes, limits);
    if (!root || !root->isDictionary()) return std::nullopt;
    auto& dict = *root->asDictionary();
    auto it = dict.find(std::string(key));
    return it == dict.end() ? Value() : std::move(it->second);
}

} // namespace

std::optional<std::string> readHostFile(const std::string& hostPath, std::size_t maxBytes, bool followLink) {
    // Without blocking: a FIFO or a device where a file is expected must not hang
    // the reader; only a regular file is read.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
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

std::optional<Value> parsePropertyList(const std::string& bytes, const PropertyListLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) return std::nullopt;
    if (BinaryPropertyList::looksBinary(bytes)) return BinaryPropertyList::read(bytes, limits);
    std::string copy = bytes; // the XML parser works in place
    return parseOwned(copy, limits);
}

std::optional<Value> readPropertyListFile(const std::string& devicePath) {
    PropertyListLimits limits;
    auto bytes = readHostFile(Device::hostPath(devicePath), limits.maxFileBytes, false);
    if (!bytes) return std::nullopt;
    return parseOwned(*bytes, limits);
}

std::optional<Dictionary> readDictionaryFile(const std::string& devicePath) {
    auto value = readPropertyListFile(devicePath);
    if (!value || !value->isDictionary()) return std::nullopt;
    return std::move(*value->asDictionary());
}

std::optional<Value> readDictionaryFileKey(const std::string& devicePath, std::string_view key) {
    PropertyListLimits limits;
    auto bytes = readHostFile(Device::hostPath(devicePath), limits.maxFileBytes, false);
    if (!bytes) return std::nullopt;
    return keyOwned(*bytes, key, limits);
}

std::optional<Value> parseDictionaryKey(const std::string& bytes, std::string_view key, const PropertyListLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) return std::nullopt;
    std::string copy = bytes; // the XML parser works in place
    return keyOwned(copy, key, limits);
}

std::string serializePropertyList(const Value& root, PropertyListFormat format) { return serialize(root, format); }

std::string serializePropertyList(const Dictionary& root, PropertyListFormat format) { return serialize(root, format); }

namespace {

constexpr std::size_t kTemporarySuffix = 6; // "name.XXXXXX"

bool isTemporaryOf(const std::string& entry, const std::string& name) {
    if (entry.size() != name.size() + 1 + kTemporarySuffix || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.')
        return false;
    for (std::size_t i = name.size() + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// A write cut short by a kill leaves its temporary file, a whole copy of the
// file, behind; the next write of the same file takes those away. A writer
// holds a lock on its temporary file until the file is renamed or removed, so
// one whose lock can be taken at once belongs to no live writer: another
// process's write under way is never touched. Only regular files of this
// naming are opened, never what a link points to.
void removeLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    int dirFd = ::dirfd(dir);
    while (struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name)) continue;
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, there {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_ino == held.st_ino &&
            there.st_dev == held.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A new temporary file next to the target: created exclusively, owner-only from
// the start and never through a link. `held` is a second descriptor of it that
// holds its lock until the caller has renamed or removed it; the descriptor
// written through can then be closed (and its close checked) before the rename.
int createTemporary(const std::string& hostPath, std::string& path, int& held) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = hostPath + ".";
        for (std::size_t i = 0; i < kTemporarySuffix; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        held = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        int taken = -1;
        if (held >= 0)
            while ((taken = ::flock(held, LOCK_EX)) != 0 && errno == EINTR) {
            }
        struct stat mine {}, locked {};
        const bool ours = taken == 0 && ::fstat(fd, &mine) == 0 && ::fstat(held, &locked) == 0 &&
                          mine.st_ino == locked.st_ino && mine.st_dev == locked.st_dev;
        if (ours && locked.st_nlink > 0) return fd;
        // Another writer's sweep took the file away between its creation and
        // the lock: start again with a new one. A file left unlocked for any
        // other reason is taken away first.
        if (held < 0 ? errno != ENOENT : taken != 0) ::unlink(path.c_str());
        if (held >= 0) ::close(held);
        held = -1;
        ::close(fd);
    }
    return -1;
}

} // namespace

FileLock::FileLock(const std::string& hostPath) {
    fd_ = ::open((hostPath + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int taken;
    while ((taken = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (taken != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false; // a short write that makes no progress is a failure
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool replaceFileAtomically(const std::string& hostPath, unsigned mode, const std::function<bool(int fd)>& fill) {
    std::string folder = ".";
    std::string name = hostPath;
    if (auto slash = hostPath.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : hostPath.substr(0, slash);
        name = hostPath.substr(slash + 1);
    }
    removeLeftovers(folder, name);
    std::string temporary;
    int held = -1;
    int fd = createTemporary(hostPath, temporary, held);
    if (fd < 0) return false;
    bool ok = (mode & 0777) == 0600 || ::fchmod(fd, mode & 0777) == 0;
    ok = ok && fill(fd);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces whatever stands at the path, a link included, and never
    // writes through it.
    ok = ok && ::rename(temporary.c_str(), hostPath.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    ::close(held); // only now may a sweep take what is left under that name
    if (!ok) return false;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool writeFileAtomically(const std::string& hostPath, const std::string& bytes, unsigned mode) {
    return replaceFileAtomically(hostPath, mode, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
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

bool mergeDictionaryFile(const std::string& devicePath, const Dictionary& set, const std::vector<std::string>& erase,
                         MissingFile missing) {
    const PropertyListLimits limits;
    Survey survey{limits};
    survey.dictionary(set, 0);
    if (!survey.writable) return false;

    const std::string hostPath = Device::hostPath(devicePath);
    // Every writer holds the lock from its read to its rename, so what it reads
    // is the latest file and no other writer's change is lost. Readers take no
    // lock: the rename gives them one whole file or the other.
    FileLock lock(hostPath);
    if (!lock.held()) return false;
    Dictionary whole;
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) == 0) {
        // A link or anything else but a file is damage, never followed and left alone.
        if (!S_ISREG(st.st_mode)) return false;
        auto bytes = readHostFile(hostPath, limits.maxFileBytes, false);
        if (!bytes || bytes->empty()) return false;
        if (survey.xml && !BinaryPropertyList::looksBinary(*bytes)) {
            // The common case: the kept values go from the parsed file straight
            // to the new one, never built.
            auto merged = XmlPropertyList::merge(*bytes, set, erase, limits);
            if (!merged) return false;
            if (!merged->whole) {
                if (merged->keptNodes + survey.nodes > limits.maxNodes || merged->bytes.size() > limits.maxFileBytes)
                    return false;
                return writeFileAtomically(hostPath, merged->bytes, 0600);
            }
            whole = std::move(*merged->whole);
        } else {
            auto root = parseOwned(*bytes, limits);
            if (!root || !root->isDictionary()) return false;
            whole = std::move(*root->asDictionary());
        }
    } else if (errno != ENOENT) {
        return false;
    } else if (missing == MissingFile::LeaveAbsent) {
        return true;
    }
    for (const auto& key : erase) whole.erase(key);
    for (const auto& [key, value] : set) whole[key] = value;
    std::string bytes = serializePropertyList(whole);
    if (bytes.empty()) return false;
    return writeFileAtomically(hostPath, bytes, 0600);
}

} // namespace platform
