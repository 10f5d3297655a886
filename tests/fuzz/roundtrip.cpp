// Reading, writing and reading again: whatever the writer accepts reads back
// the same value in both forms, and writing it again gives the same bytes.

#include "FuzzSupport.h"

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <string>

using corvane::fuzz::require;
using corvane::fuzz::sameValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parsePropertyList(bytes);
    if (!value) return 0;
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
