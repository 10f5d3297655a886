/*
 * Turns a Value into the text that "%@" gives and into the truth value a boolean read gives, and
 * looks up dictionary keys. describeInto nests arrays and dictionaries with four spaces per level.
 * The UTF-8 check and the UTF-8 repair share wellFormedAt, which measures one well-formed sequence
 * or, on failure, the maximal subpart to replace. Length and comparison go through a separate
 * decoding to UTF-16.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace platform {

namespace {

// With no format given, to_chars writes the shortest text that reads back to the same double, so
// 0.1 gives "0.1"; "0" is returned only on a conversion error.
std::string shortestReal(double d) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

void describeInto(const Value& v, std::string& out, int indent);

void indentInto(std::string& out, int indent) { out.append(static_cast<std::size_t>(indent) * 4, ' '); }

void describeInto(const Value& v, std::string& out, int indent) {
    if (auto a = v.asArray()) {
        out += "(\n";
        for (std::size_t i = 0; i < a->size(); ++i) {
            indentInto(out, indent + 1);
            describeInto((*a)[i], out, indent + 1);
            // The last element gets no comma: a two-element array prints ",\n" after the first
            // element and "\n" after the second.
            out += i + 1 < a->size() ? ",\n" : "\n";
        }
        indentInto(out, indent);
        out += ")";
    } else if (auto d = v.asDictionary()) {
        out += "{\n";
        for (const auto& [key, value] : *d) {
            indentInto(out, indent + 1);
            out += key + " = ";
            describeInto(value, out, indent + 1);
            out += ";\n";
        }
        indentInto(out, indent);
        out += "}";
    } else {
        out += v.description();
    }
}

} // namespace

bool Value::truthValue() const {
    if (auto b = asBoolean()) return *b;
    if (auto i = asInteger()) return *i != 0;
    if (auto r = asReal()) return *r != 0;
    if (auto s = asString()) {
        std::size_t p = 0;
        while (p < s->size() && ((*s)[p] == ' ' || (*s)[p] == '\t' || (*s)[p] == '\n')) ++p;
        if (p < s->size() && ((*s)[p] == '+' || (*s)[p] == '-')) ++p;
        while (p < s->size() && (*s)[p] == '0') ++p;
        // Example: " +007" skips the space, the sign and both zeros and reads '7', so it is true;
        // " -0" runs out of text and is false; "0x1" stops at 'x' and is false.
        if (p >= s->size()) return false;
        char c = (*s)[p];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::string Value::description() const {
    switch (kind()) {
    case Kind::Absent:
    // Opaque prints like absent because every typed access already reads it as absent.
    case Kind::Opaque: return "(null)";
    case Kind::Boolean: return *asBoolean() ? "1" : "0";
    case Kind::Integer: return std::to_string(*asInteger());
    case Kind::Real: return shortestReal(*asReal());
    case Kind::String: return *asString();
    case Kind::Date: return shortestReal(asDate()->secondsSinceReference);
    case Kind::Data: {
        std::string out = "<";
        char hex[3];
        for (std::size_t i = 0; i < asData()->bytes.size(); ++i) {
            // A space goes after every fourth byte, so the bytes 01 02 03 04 05 print as <01020304
            // 05>.
            if (i && i % 4 == 0) out += ' ';
            std::snprintf(hex, sizeof hex, "%02x", asData()->bytes[i]);
            out += hex;
        }
        return out + ">";
    }
    case Kind::Array:
    case Kind::Dictionary: {
        std::string out;
        describeInto(*this, out, 0);
        return out;
    }
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << value.description(); }

const Value& Value::operator[](const std::string& key) const {
    // A single static absent value gives every miss a reference that outlives the call, so
    // v["a"]["b"] also works when "a" is missing.
    static const Value absent;
    auto d = asDictionary();
    if (!d) return absent;
    auto it = d->find(key);
    return it == d->end() ? absent : it->second;
}

namespace {

// Length of the well-formed sequence at `at`, or 0 with `subpart` set to the
// number of bytes to replace by one U+FFFD (Unicode's maximal subpart).
std::size_t wellFormedAt(std::string_view s, std::size_t at, std::size_t& subpart) {
    // subpart starts at 1, so a bad lead byte, or a lead byte whose second byte is out of range,
    // is replaced on its own.
    auto c = static_cast<unsigned char>(s[at]);
    subpart = 1;
    if (c < 0x80) return 1;
    std::size_t len;
    // Only the second byte's range narrows: after E0 it must be A0..BF (no overlong forms), and
    // after F4 it must be 80..8F (nothing past U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F; // no surrogate halves
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        // C0, C1, F5..FF and stray continuation bytes land here, and each is replaced alone.
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // For a sequence cut off by the end of the text, subpart covers the bytes already
        // accepted, so E2 82 at the very end becomes a single U+FFFD.
        if (at + k >= s.size()) return 0;
        auto cc = static_cast<unsigned char>(s[at + k]);
        if (k == 1 ? (cc < lo || cc > hi) : (cc < 0x80 || cc > 0xBF)) return 0;
        // subpart grows with each accepted byte. For E2 82 41, the 41 fails at k=2 with subpart 2,
        // so E2 82 becomes one U+FFFD and 41 is read next as ASCII.
        subpart = k + 1;
    }
    return len;
}

} // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0, subpart;
    while (i < s.size()) {
        // ASCII runs are by far the commonest text: eight bytes at a time.
        if (i + 8 <= s.size()) {
            std::uint64_t word;
            // memcpy avoids an unaligned or type-punned load.
            std::memcpy(&word, s.data() + i, 8);
            // The mask tests the high bit of each of the eight bytes; when none is set, all eight
            // are ASCII.
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        // The tail shorter than eight bytes, and ASCII bytes that share a word with a non-ASCII
        // byte, are taken one at a time.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = wellFormedAt(s, i, subpart);
        if (!len) return false;
        i += len;
    }
    return true;
}

std::string validUtf8(std::string_view s) {
    // Valid text is copied once, without the rebuilding below.
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    // The 8 extra bytes leave room for a few one-byte faults that each grow to a three-byte
    // U+FFFD.
    out.reserve(s.size() + 8);
    std::size_t i = 0, subpart;
    while (i < s.size()) {
        std::size_t len = wellFormedAt(s, i, subpart);
        if (len) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // subpart is never below 1, so the loop always advances.
            i += subpart;
        }
    }
    return out;
}

namespace {

// Decodes UTF-8 into UTF-16 code units; malformed bytes count as one unit each.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        // The lead byte alone sets the length. Continuation bytes are checked only for the
        // 10xxxxxx pattern, not for the ranges that wellFormedAt enforces.
        if (c >= 0xF0 && c < 0xF8) { cp = c & 0x07; len = 4; }
        else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
        else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
        // A lone continuation byte (80..BF) gets len 1 and fails the c < 0x80 test; a longer
        // sequence must fit inside the text.
        bool ok = len == 1 ? c < 0x80 : i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Each bad lead byte gives one U+FFFD, and the next byte is tried as a fresh start.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        // Code points above FFFF become a surrogate pair. For U+1F600, subtracting 10000 leaves
        // F600, which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

} // namespace

// Units are counted after decoding, so an emoji counts 2 and each malformed byte counts 1.
std::size_t utf16Length(const std::string& utf8) { return toUtf16(utf8).size(); }

int compareStrings(const std::string& a, const std::string& b) {
    // Comparing UTF-16 units changes the order above FFFF: U+FF01 (FF01) sorts after U+1F600 (D83D
    // DE00), although its UTF-8 bytes EF BC 81 sort before F0 9F 98 80.
    std::u16string ua = toUtf16(a), ub = toUtf16(b);
    int r = ua.compare(ub);
    // The result is folded to -1, 0 or 1, because compare may return any negative or positive int.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace platform
