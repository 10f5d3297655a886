/*
 * Copies files from this machine into the device folder. Every source is opened through
 * openRegularFile, which refuses FIFOs, devices and folders before any byte is read.
 * copyRegularFile streams that source into the descriptor that platform::replaceFileAtomically
 * hands its callback. copyFolder walks a tree, making folders and passing each regular file to
 * copyRegularFile. looksLikePNG compares the first eight bytes of a file with the signature.
 */
#include "sim/HostFiles.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

// The source opened without blocking (a FIFO is no file); -1 unless it is a regular file.
int openRegularFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO that has no writer from hanging, and the type is then
    // checked on the opened descriptor rather than on the path, so it is the thing actually opened
    // that must be a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool HostFiles::copyRegularFile(const std::string& from, const std::string& to, unsigned mode) {
    int source = openRegularFile(from);
    if (source < 0) return false;
    // The callback's result decides whether the target is replaced: a read or write failure
    // returns false and the old target stays as it was.
    bool ok = platform::replaceFileAtomically(to, mode, [&](int target) {
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = ::read(source, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than treated as a failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            // Zero bytes means end of file; an empty source yields an empty target.
            if (n == 0) return true;
            if (!platform::writeAll(target, buffer, static_cast<std::size_t>(n))) return false;
        }
    });
    ::close(source);
    return ok;
}

bool HostFiles::copyFolder(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!platform::makeHostFolders(to)) return false;
    // Iteration stops as soon as an error is set, and the final return reports a failed increment
    // as a failure.
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        // For example, from "/a" and entry "/a/b/c.png" the relative part is "b/c.png", which is
        // appended to the destination folder.
        const fs::path target = fs::path(to) / fs::relative(it->path(), from, error);
        if (error) return false;
        // symlink_status reports a link as a link, so a link to a folder is skipped below rather
        // than descended into.
        fs::file_status status = it->symlink_status(error);
        if (error) return false;
        if (fs::is_directory(status)) {
            // A link (or a file) where a folder goes is taken away, never followed.
            fs::file_status there = fs::symlink_status(target, error);
            if (fs::exists(there) && !fs::is_directory(there)) fs::remove(target, error);
            if (!platform::makeHostFolders(target.string())) return false;
        } else if (fs::is_regular_file(status)) {
            // Each installed file is given mode 0644, whatever the source's mode.
            if (!copyRegularFile(it->path().string(), target.string(), 0644)) return false;
        }
        // Links and special files among the resources are not installed.
    }
    return !error;
}

bool HostFiles::looksLikePNG(const std::string& path) {
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    int fd = openRegularFile(path);
    if (fd < 0) return false;
    std::string head(kSignature.size(), '\0');
    ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    // A file shorter than eight bytes, or a failed read, gives false.
    return n == static_cast<ssize_t>(head.size()) && head == kSignature;
}

} // namespace sim
