#pragma once
// The XML property-list form, read with pugixml and written by our own small
// writer. Numbers and dates are read from their text by the form's own rules
// (decimal integers with an optional sign; reals; dates as
// YYYY-MM-DDTHH:MM:SSZ); text that breaks those rules reads as an opaque value
// and is written back as it stood. Every string and key read is valid UTF-8.

#include "platform/foundation/PropertyList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class XmlPropertyList {
public:
    // Parses in place: the bytes are used as the parser's buffer and left changed.
    // Absent on damage or past a limit.
    static std::optional<Value> read(std::string& bytes, const PropertyListLimits& limits);
    // One key of a root dictionary, read as read() would read it, the rest of
    // the file only checked: absent when read() would find damage or no
    // dictionary; an absent value when the key is missing.
    static std::optional<Value> readKey(std::string& bytes, std::string_view key, const PropertyListLimits& limits);

    // A merge into a root dictionary: `set` put in and `erase` taken out (a key
    // in both is set), every kept value written as write() would write it once
    // read, without building it. The entries of `set` must have been found
    // writable in this form. Absent when read() would find damage or no
    // dictionary. The bytes are used as the parser's buffer and left changed.
    struct Merged {
        std::string bytes;      // the merged file, unless a kept value needs the binary form
        std::size_t keptNodes = 0; // the root and the kept keys and values, as the limits count them
        std::optional<Dictionary> whole; // else: the root dictionary as read, for the caller to merge
    };
    static std::optional<Merged> merge(std::string& bytes, const Dictionary& set, const std::vector<std::string>& erase,
                                       const PropertyListLimits& limits);

    // The bytes of a value that was first found writable in this form.
    static std::string write(const Value& root);
    static std::string write(const Dictionary& root);

    // True when a strict XML reader gives the (valid UTF-8) text back unchanged:
    // no control character other than tab and line feed (a carriage return
    // comes back as a line feed), no U+FFFE or U+FFFF.
    static bool canCarry(std::string_view text);
    // True when the date is a whole second, which is all the XML form holds.
    static bool canCarry(const Date& date);
};

} // namespace platform
