// Reading any bytes: never a crash, a hang or a runaway allocation, and what
// reads is well formed (valid UTF-8 text, dates in range).

#include "FuzzSupport.h"

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parsePropertyList(bytes);
    if (value) corvane::fuzz::require(corvane::fuzz::wellFormed(*value), "what reads is well formed");
    return 0;
}
