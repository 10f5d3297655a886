#pragma once
// The binary property-list form ("bplist00"), read and written by our own code:
// it keeps every value exactly (integers of 16 bytes, dates as the double they
// are, text holding a NUL, opaque values as the bytes they stood in), and its
// reader walks the object table with the same depth and node budget as the XML
// reader, so no shared reference can expand a small file without bound.

#include "platform/foundation/PropertyList.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class BinaryPropertyList {
public:
    static bool looksBinary(std::string_view bytes) { return bytes.substr(0, 8) == "bplist00"; }

    // Absent on damage or past a limit.
    static std::optional<Value> read(std::string_view bytes, const PropertyListLimits& limits);

    // The bytes of a value that was first found writable in this form; nodes is
    // the number of values and keys it holds.
    static std::string write(const Value& root, std::size_t nodes);
    static std::string write(const Dictionary& root, std::size_t nodes);

    // True when the bytes are one leaf object this form can hold as it stood.
    static bool isLeafObject(std::string_view bytes);
    // The 16-byte integer object of an XML integer's decimal text (white space
    // around it, an optional sign) beyond 64 bits, when it fits in 128: how an
    // integer such as 2^64 - 1, kept from an XML file, is carried in this form.
    static std::optional<std::string> wideInteger(std::string_view text);
};

} // namespace platform
