// Reading any bytes: never a crash, a hang or a runaway allocation, and what
// reads is well formed (valid UTF-8 text, dates in range). A read of one key
// agrees with the whole read, whatever the damage and wherever it is.

#include "FuzzSupport.h"

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parsePropertyList(bytes);
    if (value) corvane::fuzz::require(corvane::fuzz::wellFormed(*value), "what reads is well formed");

    const platform::Dictionary* dict = value ? value->asDictionary() : nullptr;
    std::string keys[] = {"Identifiers", dict && !dict->empty() ? dict->rbegin()->first : "UniversalPassword"};
    for (const std::string& key : keys) {
        auto one = platform::parseDictionaryKey(bytes, key);
        corvane::fuzz::require(one.has_value() == (dict != nullptr), "a key reads when the whole file does");
        if (one) corvane::fuzz::require(corvane::fuzz::sameValue(*one, (*value)[key]), "a key reads as in the whole file");
    }
    return 0;
}
