// Reading, writing and reading again: whatever the writer accepts reads back
// the same value in both forms, and writing it again gives the same bytes. An
// XML file reads as the same file would with its CDATA sections written as
// escaped text and its comments and processing instructions left out: the
// white space beside them is text like any other.

#include "FuzzSupport.h"

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstring>
#include <string>

using corvane::fuzz::require;
using corvane::fuzz::sameValue;

namespace {

// The bytes with every CDATA section turned into escaped text and every
// comment and processing instruction (the declaration aside) taken out.
std::string withoutMarkup(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto through = [&](std::size_t from, const char* stop) { return bytes.find(stop, from); };
    // The prolog stays as it is (the declaration, and a DOCTYPE whose literals
    // may hold anything): only what follows the root's start is changed.
    std::size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (;;) {
        while (i < bytes.size() && std::strchr(" \t\r\n", bytes[i])) ++i;
        std::size_t end = std::string::npos;
        if (bytes.compare(i, 4, "<!--") == 0) {
            end = through(i + 4, "-->");
            if (end != std::string::npos) end += 3;
        } else if (bytes.compare(i, 2, "<?") == 0) {
            end = through(i + 2, "?>");
            if (end != std::string::npos) end += 2;
        } else if (bytes.compare(i, 9, "<!DOCTYPE") == 0) {
            char quote = 0;
            for (std::size_t k = i + 9; k < bytes.size() && end == std::string::npos; ++k) {
                if (quote) quote = bytes[k] == quote ? 0 : quote;
                else if (bytes[k] == '"' || bytes[k] == '\'') quote = bytes[k];
                else if (bytes[k] == '>') end = k + 1;
            }
        } else {
            break;
        }
        if (end == std::string::npos) return bytes;
        i = end;
    }
    out.assign(bytes, 0, i);
    while (i < bytes.size()) {
        if (bytes.compare(i, 4, "<!--") == 0) {
            std::size_t end = through(i + 4, "-->");
            if (end == std::string::npos) return bytes;
            i = end + 3;
        } else if (bytes.compare(i, 2, "<?") == 0) {
            std::size_t end = through(i + 2, "?>");
            if (end == std::string::npos) return bytes;
            i = end + 2;
        } else if (bytes.compare(i, 9, "<![CDATA[") == 0) {
            std::size_t end = through(i + 9, "]]>");
            if (end == std::string::npos) return bytes;
            for (std::size_t k = i + 9; k < end; ++k) {
                switch (bytes[k]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case ']': out += "&#93;"; break; // never "]]>" with the text after the section
                default: out += bytes[k];
                }
            }
            i = end + 3;
        } else {
            out += bytes[i++];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parsePropertyList(bytes);
    if (!value) return 0;
    // Text in one byte encoding or another; UTF-16 is left to the readers.
    if (bytes.rfind("\xFE\xFF", 0) != 0 && bytes.rfind("\xFF\xFE", 0) != 0 && bytes.rfind("bplist00", 0) != 0) {
        const std::string plain = withoutMarkup(bytes);
        if (plain != bytes) {
            auto same = platform::parsePropertyList(plain);
            require(same.has_value() && sameValue(*same, *value),
                    "CDATA, comments and instructions read as the text they stand for");
        }
    }
    for (auto format : {platform::PropertyListFormat::Xml, platform::PropertyListFormat::Binary}) {
        std::string written = platform::serializePropertyList(*value, format);
        if (written.empty()) continue; // refused: opaque values of both forms, or too large
        auto again = platform::parsePropertyList(written);
        require(again.has_value(), "the writer's output reads");
        require(sameValue(*again, *value), "the writer's output reads back the same value");
        require(platform::serializePropertyList(*again, format) == written, "writing again gives the same bytes");
    }
    return 0;
}
