#pragma once
// The property-list value: what every preference, catalogue and record of the
// tablet is made of. Absent stands for "nothing" (nil); every reader treats it as
// empty or false.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

struct Data {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Data&) const = default;
};

struct Date {
    double secondsSinceReference = 0; // seconds since 2001-01-01 00:00:00 UTC
    bool operator==(const Date&) const = default;
};

// A value a property-list file holds that the platform cannot: an integer beyond
// 64 bits, a date out of range, garbage where a number belongs. It reads as
// absent to every typed access, and a rewrite of the file puts it back exactly
// as it stood, so keeping a file never changes what the system never wrote.
struct Opaque {
    // Where it stood: an element of the XML form (its text kept), or an object
    // of the binary form (its bytes kept).
    enum class Form : std::uint8_t { XmlInteger, XmlReal, XmlDate, XmlData, Binary };
    Form form = Form::Binary;
    std::string bytes;
    bool operator==(const Opaque&) const = default;
};

class Value {
public:
    enum class Kind { Absent, Boolean, Integer, Real, String, Date, Data, Array, Dictionary, Opaque };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(platform::Date d) : v_(d) {}
    Value(platform::Data d) : v_(std::move(d)) {}
    Value(platform::Array a) : v_(std::move(a)) {}
    Value(platform::Dictionary d) : v_(std::move(d)) {}
    Value(platform::Opaque o) : v_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isAbsent() const { return kind() == Kind::Absent; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isOpaque() const { return kind() == Kind::Opaque; }
    explicit operator bool() const { return !isAbsent(); }

    // Typed access: a pointer to the held value, or null when the value is of
    // another kind. This is how wrong types read as absent.
    const bool* asBoolean() const { return std::get_if<bool>(&v_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&v_); }
    const double* asReal() const { return std::get_if<double>(&v_); }
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const platform::Date* asDate() const { return std::get_if<platform::Date>(&v_); }
    const platform::Data* asData() const { return std::get_if<platform::Data>(&v_); }
    const platform::Array* asArray() const { return std::get_if<platform::Array>(&v_); }
    const platform::Dictionary* asDictionary() const { return std::get_if<platform::Dictionary>(&v_); }
    const platform::Opaque* asOpaque() const { return std::get_if<platform::Opaque>(&v_); }
    platform::Array* asArray() { return std::get_if<platform::Array>(&v_); }
    platform::Dictionary* asDictionary() { return std::get_if<platform::Dictionary>(&v_); }

    // The truth value a boolean read makes of a stored object: booleans as they
    // are, numbers when non-zero, strings as the platform's boolValue does
    // (leading spaces, optional sign and zeros, then Y/y/T/t or a digit 1-9).
    // Anything else, and absent, is false.
    bool truthValue() const;

    // What the "%@" format makes of the value: a string unchanged, an integer as
    // decimal text, a real as its shortest decimal text, a boolean as "1" or "0".
    // Absent and opaque give "(null)"; containers give a readable property-list-like text.
    std::string description() const;

    // A key of a dictionary value; absent when this is no dictionary or the key is missing.
    const Value& operator[](const std::string& key) const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, platform::Date,
                 platform::Data, platform::Array, platform::Dictionary, platform::Opaque>
        v_;
};

// Writes the description; this is how logs and test failures show a value.
std::ostream& operator<<(std::ostream& out, const Value& value);

// Text as it may enter the system: valid UTF-8, each ill-formed sequence (a
// stray byte, an overlong form, a surrogate half, a cut-off sequence) replaced
// by U+FFFD as Unicode's "maximal subpart" rule says. Valid text is unchanged.
std::string validUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Length in UTF-16 code units, as the platform measures text.
std::size_t utf16Length(const std::string& utf8);

// The platform's default string comparison: case-sensitive, by UTF-16 code unit.
// Negative, zero or positive like strcmp.
int compareStrings(const std::string& a, const std::string& b);

} // namespace platform
