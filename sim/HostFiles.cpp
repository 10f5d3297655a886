#include "sim/HostFiles.h"

#include <filesystem>
#include <fstream>

namespace sim {

bool HostFiles::copyRegularFile(const std::string& from, const std::string& to) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error)) return false;
    const std::string incoming = to + ".incoming";
    std::filesystem::copy_file(from, incoming, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::filesystem::rename(incoming, to, error);
    if (!error) return true;
    std::filesystem::remove(incoming, error);
    return false;
}

bool HostFiles::looksLikePNG(const std::string& path) {
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    std::ifstream in(path, std::ios::binary);
    std::string head(kSignature.size(), '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kSignature;
}

} // namespace sim
