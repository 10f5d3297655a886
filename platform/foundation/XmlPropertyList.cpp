#include "platform/foundation/XmlPropertyList.h"

#include "platform/foundation/XmlConformance.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
constexpr unsigned kParseOptionsKeepingSpace = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                               pugi::parse_ws_pcdata | pugi::parse_embed_pcdata;

// ---- Dates: days of the proleptic Gregorian calendar (H. Hinnant's algorithm).

constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

constexpr std::int64_t kReferenceDay = daysFromCivil(2001, 1, 1);

std::string_view trimmed(std::string_view s) {
    constexpr const char* kSpace = " \t\n\r";
    auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t count, unsigned& out) {
    out = 0;
    for (std::size_t k = 0; k < count; ++k) {
        char c = s[at + k];
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

std::optional<double> parseDate(std::string_view s) {
    s = trimmed(s);
    unsigned y, mo, d, h, mi, se;
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    if (!digitsAt(s, 0, 4, y) || !digitsAt(s, 5, 2, mo) || !digitsAt(s, 8, 2, d) || !digitsAt(s, 11, 2, h) ||
        !digitsAt(s, 14, 2, mi) || !digitsAt(s, 17, 2, se))
        return std::nullopt;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59) return std::nullopt;
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[mo - 1] + (mo == 2 && leap)) return std::nullopt;
    const std::int64_t days = daysFromCivil(y, mo, d) - kReferenceDay;
    return static_cast<double>(days * 86400 + h * 3600 + mi * 60 + se);
}

std::optional<std::int64_t> parseInteger(std::string_view s) {
    s = trimmed(s);
    bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseReal(std::string_view s) {
    s = trimmed(s);
    bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with white space anywhere and the padding that ends it, as the
// platform writes it; anything else is no data this reader can vouch for.
std::optional<std::vector<std::uint8_t>> parseData(std::string_view s) {
    std::vector<std::uint8_t> out;
    out.reserve(s.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0, digits = 0, padding = 0;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = base64Digit(c);
        if (v < 0 || padding) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        ++digits;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    if ((digits + padding) % 4 != 0 || padding > 2) return std::nullopt;
    return out;
}

// ---- Writing.

// What each byte asks of the writer, as flags: escaped (1); not carried by the
// XML form as it is (2: control characters other than tab and line feed); the
// first byte of U+FFFE and U+FFFF, checked further (4). One lookup per byte
// keeps the writer's walk over long files cheap.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 2;
    t['\t'] = t['\n'] = 0;
    t['\r'] = 2 | 1; // only in an opaque value's text: a reader turns a bare one into '\n'
    t['&'] = t['<'] = t['>'] = 1;
    t[0xEF] = 4;
    return t;
}();

void escapeInto(std::string& out, std::string_view s) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!(kByteClass[static_cast<unsigned char>(s[i])] & 1)) continue;
        const char* entity = nullptr;
        switch (s[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: entity = "&#13;"; break;
        }
        out.append(s.data() + from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(s.data() + from, s.size() - from);
}

// The text each kind of value is written as: one definition, whether the value
// was built or is copied from a parsed file.
std::string integerText(std::int64_t i) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, i).ptr;
    return std::string(buf, end);
}

std::string realText(double r) {
    if (std::isnan(r)) return "nan";
    if (std::isinf(r)) return r < 0 ? "-inf" : "inf";
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, r).ptr;
    return std::string(buf, end);
}

std::string dateText(double seconds) {
    auto total = static_cast<std::int64_t>(seconds);
    std::int64_t days = total / 86400, rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days + kReferenceDay, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return buf;
}

std::string base64(const std::vector<std::uint8_t>& b) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((b.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(b[i]) << 16;
        if (i + 1 < b.size()) n |= static_cast<std::uint32_t>(b[i + 1]) << 8;
        if (i + 2 < b.size()) n |= b[i + 2];
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < b.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < b.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

const char* opaqueElement(Opaque::Form form) {
    switch (form) {
    case Opaque::Form::XmlInteger: return "integer";
    case Opaque::Form::XmlReal: return "real";
    case Opaque::Form::XmlDate: return "date";
    default: return "data";
    }
}

class Writer {
public:
    Writer() {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
    }

    std::string finish() {
        out_ += "</plist>\n";
        return std::move(out_);
    }

    void value(const Value& v, std::size_t depth) {
        switch (v.kind()) {
        case Value::Kind::Boolean: tag(depth, *v.asBoolean() ? "<true/>\n" : "<false/>\n"); return;
        case Value::Kind::Integer: leaf(depth, "integer", integerText(*v.asInteger())); return;
        case Value::Kind::Real: leaf(depth, "real", realText(*v.asReal())); return;
        case Value::Kind::String: leaf(depth, "string", *v.asString()); return;
        case Value::Kind::Date: leaf(depth, "date", dateText(v.asDate()->secondsSinceReference)); return;
        case Value::Kind::Data: leaf(depth, "data", base64(v.asData()->bytes)); return;
        case Value::Kind::Opaque: leaf(depth, opaqueElement(v.asOpaque()->form), v.asOpaque()->bytes); return;
        case Value::Kind::Array: {
            if (v.asArray()->empty()) {
                tag(depth, "<array/>\n");
                return;
            }
            tag(depth, "<array>\n");
            for (const auto& item : *v.asArray()) value(item, depth + 1);
            tag(depth, "</array>\n");
            return;
        }
        case Value::Kind::Dictionary: dictionary(*v.asDictionary(), depth); return;
        case Value::Kind::Absent: return; // refused before writing
        }
    }

    void dictionary(const Dictionary& d, std::size_t depth) {
        if (d.empty()) {
            tag(depth, "<dict/>\n");
            return;
        }
        tag(depth, "<dict>\n");
        for (const auto& [key, item] : d) {
            leaf(depth + 1, "key", key);
            value(item, depth + 1);
        }
        tag(depth, "</dict>\n");
    }

    // The pieces a value is written in, each on a line of its own.
    void tag(std::size_t depth, std::string_view text) {
        out_.append(depth, '\t');
        out_ += text;
    }

    void leaf(std::size_t depth, std::string_view name, std::string_view text) {
        out_.append(depth, '\t');
        out_.append("<", 1).append(name).append(">", 1);
        escapeInto(out_, text);
        out_.append("</", 2).append(name).append(">\n", 2);
    }

    // Takes back what was written since the mark.
    std::size_t mark() const { return out_.size(); }
    void rewind(std::size_t mark) { out_.resize(mark); }

private:
    std::string out_;
};

// ---- Reading.

// What the reader does with the elements it walks: builds their values; only
// checks that they would build (the parts of a file a caller does not need); or
// writes them as the writer would write their built values (the parts of a file
// a merge keeps, without building them). The same walk and the same counts in
// every mode, so a file that reads as damaged one way reads as damaged every way.
enum class Walk { Check, Build, Write };

class Reader {
public:
    explicit Reader(const PropertyListLimits& limits, Writer* out = nullptr) : limits_(limits), out_(out) {}

    // Checking or writing, a value that reads gives an absent value.
    template <Walk W>
    std::optional<Value> value(pugi::xml_node node, std::size_t depth) {
        if (++nodes_ > limits_.maxNodes || depth > limits_.maxDepth) return std::nullopt;
        if constexpr (W == Walk::Write) ++written_;
        const char* name = node.name();
        switch (name[0]) {
        case 'd':
            if (!std::strcmp(name, "dict")) return dictionary<W>(node, depth);
            if (!std::strcmp(name, "date"))
                return leaf<W>(node, depth, "date", Opaque::Form::XmlDate,
                               [](std::string_view s) -> std::optional<Date> {
                                   if (auto d = parseDate(s)) return Date{*d};
                                   return std::nullopt;
                               },
                               [](const Date& d) { return dateText(d.secondsSinceReference); });
            if (!std::strcmp(name, "data"))
                return leaf<W>(node, depth, "data", Opaque::Form::XmlData,
                               [](std::string_view s) -> std::optional<Data> {
                                   if (auto d = parseData(s)) return Data{std::move(*d)};
                                   return std::nullopt;
                               },
                               [](const Data& d) { return base64(d.bytes); });
            break;
        case 'a':
            if (!std::strcmp(name, "array")) return array<W>(node, depth);
            break;
        case 's':
            if (!std::strcmp(name, "string")) return string<W>(node, depth);
            break;
        case 'i':
            if (!std::strcmp(name, "integer"))
                return leaf<W>(node, depth, "integer", Opaque::Form::XmlInteger, parseInteger, integerText);
            break;
        case 'r':
            if (!std::strcmp(name, "real")) return leaf<W>(node, depth, "real", Opaque::Form::XmlReal, parseReal, realText);
            break;
        case 't':
            if (!std::strcmp(name, "true")) return boolean<W>(depth, true);
            break;
        case 'f':
            if (!std::strcmp(name, "false")) return boolean<W>(depth, false);
            break;
        }
        return std::nullopt;
    }

    // One key of a root dictionary, built; every other value only checked.
    // Absent (the optional) when the file would not read or its root is no
    // dictionary; an absent value when the key is missing.
    std::optional<Value> rootKey(pugi::xml_node node, std::string_view key) {
        if (++nodes_ > limits_.maxNodes || std::strcmp(node.name(), "dict") != 0) return std::nullopt;
        Value found;
        bool ok = entries(node, [&](std::string_view keyText, pugi::xml_node item) {
            // A key with bytes that are not UTF-8 reads with U+FFFD in their place.
            bool wanted = keyText == key || (!isValidUtf8(keyText) && validUtf8(keyText) == key);
            if (!wanted) return value<Walk::Check>(item, 1).has_value();
            auto v = value<Walk::Build>(item, 1);
            if (!v) return false;
            found = std::move(*v); // a repeated key: the last one holds
            return true;
        });
        if (!ok) return std::nullopt;
        return found;
    }

    // Writes a root dictionary with the entries of `set` put in and the keys of
    // `erase` taken out (a key in both is set); every kept value is written from
    // the file, every dropped one only checked. False when the file would not
    // read or its root is no dictionary.
    bool mergeRoot(pugi::xml_node node, const Dictionary& set, const std::vector<std::string>& erase) {
        if (++nodes_ > limits_.maxNodes || std::strcmp(node.name(), "dict") != 0) return false;
        return writeDictionary(node, 0, set, erase);
    }

    // Kept values and keys written; the root is not counted.
    std::size_t written() const { return written_; }
    // True when something written holds text the XML form cannot carry.
    bool uncarried() const { return uncarried_; }

private:
    struct Entry {
        std::string key; // as read: valid UTF-8
        pugi::xml_node item;
    };

    const PropertyListLimits& limits_;
    Writer* out_;
    std::size_t nodes_ = 0;
    std::size_t written_ = 0;
    bool uncarried_ = false;
    std::string_view text_; // the last leaf's text: in the parser's buffer, or in joined_
    std::string joined_;
    std::vector<std::vector<Entry>> entriesAt_; // by depth, reused from one dictionary to the next

    // The text of a leaf element, comments left out and CDATA sections joined
    // in, as every XML reader gives it. False when it holds an element.
    bool leafText(pugi::xml_node node) {
        text_ = node.value();
        if (!node.first_child()) return true; // the common case: no copy
        joined_.assign(text_);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) return false;
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) joined_ += child.value();
        }
        text_ = joined_;
        return true;
    }

    Value opaque(Opaque::Form form) { return Opaque{form, std::string(text_)}; }

    template <Walk W>
    std::optional<Value> boolean(std::size_t depth, bool b) {
        if constexpr (W == Walk::Write) {
            out_->tag(depth, b ? "<true/>\n" : "<false/>\n");
            return Value();
        }
        return Value(b);
    }

    // A number, date or data: read from its text by the form's rules, and when
    // the text breaks them, an opaque value that is written back as it stood.
    template <Walk W, class Parse, class Text>
    std::optional<Value> leaf(pugi::xml_node node, std::size_t depth, std::string_view name, Opaque::Form form,
                              Parse parse, Text text) {
        if (!leafText(node)) return std::nullopt;
        if constexpr (W == Walk::Check) {
            return Value();
        } else {
            auto parsed = parse(text_);
            if constexpr (W == Walk::Write) {
                if (parsed) out_->leaf(depth, name, text(*parsed));
                else out_->leaf(depth, name, text_);
                return Value();
            } else {
                if (parsed) return Value(std::move(*parsed));
                return opaque(form);
            }
        }
    }

    template <Walk W>
    std::optional<Value> string(pugi::xml_node node, std::size_t depth) {
        if (!leafText(node)) return std::nullopt;
        if constexpr (W == Walk::Check) return Value();
        if constexpr (W == Walk::Build) return Value(validUtf8(text_));
        // Written as it reads: bytes that are not UTF-8 as U+FFFD.
        if (isValidUtf8(text_)) {
            writeText(depth, "string", text_);
        } else {
            writeText(depth, "string", validUtf8(text_));
        }
        return Value();
    }

    // Valid UTF-8 text, written; text the XML form cannot carry is noted.
    void writeText(std::size_t depth, std::string_view name, std::string_view text) {
        if (!XmlPropertyList::canCarry(text)) uncarried_ = true;
        out_->leaf(depth, name, text);
    }

    template <Walk W>
    std::optional<Value> array(pugi::xml_node node, std::size_t depth) {
        Array a;
        std::size_t start = 0;
        if constexpr (W == Walk::Write) {
            start = out_->mark();
            out_->tag(depth, "<array>\n");
        }
        bool empty = true;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            empty = false;
            auto item = value<W>(child, depth + 1);
            if (!item) return std::nullopt;
            if constexpr (W == Walk::Build) a.push_back(std::move(*item));
        }
        if constexpr (W == Walk::Write) {
            if (!empty) {
                out_->tag(depth, "</array>\n");
            } else {
                out_->rewind(start);
                out_->tag(depth, "<array/>\n");
            }
        }
        if constexpr (W == Walk::Build) return Value(std::move(a));
        return Value();
    }

    // Each key of a dictionary element with the element of its value, in file
    // order. The key's text is valid only until the value is read.
    template <class Each>
    bool entries(pugi::xml_node node, Each&& each) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") != 0 || !leafText(child) || ++nodes_ > limits_.maxNodes)
                return false;
            pugi::xml_node item = child.next_sibling();
            while (item && item.type() != pugi::node_element) item = item.next_sibling();
            if (!item || !each(text_, item)) return false;
            child = item;
        }
        return true;
    }

    template <Walk W>
    std::optional<Value> dictionary(pugi::xml_node node, std::size_t depth) {
        if constexpr (W == Walk::Check) {
            if (!entries(node, [&](std::string_view, pugi::xml_node item) {
                    return value<Walk::Check>(item, depth + 1).has_value();
                }))
                return std::nullopt;
            return Value();
        } else if constexpr (W == Walk::Build) {
            Dictionary dict;
            bool ok = entries(node, [&](std::string_view keyText, pugi::xml_node item) {
                std::string key = validUtf8(keyText);
                auto v = value<Walk::Build>(item, depth + 1);
                if (!v) return false;
                // Files are mostly written in key order: then each key goes at the end.
                if (dict.empty() || dict.rbegin()->first < key) dict.emplace_hint(dict.end(), std::move(key), std::move(*v));
                else dict.insert_or_assign(std::move(key), std::move(*v)); // a repeated key: the last one holds
                return true;
            });
            if (!ok) return std::nullopt;
            return Value(std::move(dict));
        } else {
            static const Dictionary kNothing;
            if (!writeDictionary(node, depth, kNothing, {})) return std::nullopt;
            return Value();
        }
    }

    // Writes a dictionary element as the built dictionary would be written: keys
    // in order, a repeated key's last entry the one kept (the others only
    // checked), with the entries of `set` in their places and `erase` left out.
    bool writeDictionary(pugi::xml_node node, std::size_t depth, const Dictionary& set, const std::vector<std::string>& erase) {
        if (entriesAt_.empty()) entriesAt_.resize(limits_.maxDepth + 1); // once, before any level is in use
        std::vector<Entry>& list = entriesAt_[depth];
        std::size_t count = 0;
        bool ordered = true;
        bool ok = entries(node, [&](std::string_view keyText, pugi::xml_node item) {
            if (count == list.size()) list.emplace_back();
            Entry& e = list[count++];
            if (isValidUtf8(keyText)) e.key.assign(keyText);
            else e.key = validUtf8(keyText);
            e.item = item;
            if (count > 1 && !(list[count - 2].key < e.key)) ordered = false;
            return true;
        });
        if (!ok) return false;
        if (!ordered)
            std::stable_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
                             [](const Entry& a, const Entry& b) { return a.key < b.key; });

        const std::size_t start = out_->mark();
        out_->tag(depth, "<dict>\n");
        bool empty = true;
        auto next = set.begin();
        auto putSetBefore = [&](const std::string* key) {
            for (; next != set.end() && (!key || next->first < *key); ++next) {
                out_->leaf(depth + 1, "key", next->first);
                out_->value(next->second, depth + 1);
                empty = false;
            }
        };
        for (std::size_t i = 0; i < count; ++i) {
            const Entry& e = list[i];
            putSetBefore(&e.key);
            const bool dropped = (next != set.end() && next->first == e.key) ||
                                 (i + 1 < count && list[i + 1].key == e.key) ||
                                 std::find(erase.begin(), erase.end(), e.key) != erase.end();
            if (dropped) {
                if (!value<Walk::Check>(e.item, depth + 1)) return false;
                continue;
            }
            ++written_;
            writeText(depth + 1, "key", e.key);
            if (!value<Walk::Write>(e.item, depth + 1)) return false;
            empty = false;
        }
        putSetBefore(nullptr);
        if (!empty) {
            out_->tag(depth, "</dict>\n");
        } else {
            out_->rewind(start);
            out_->tag(depth, "<dict/>\n");
        }
        return true;
    }
};

// The one value a file holds, the plist element around it taken away; null when
// the bytes are no XML property list.
pugi::xml_node parseRoot(pugi::xml_document& doc, std::string& bytes, const PropertyListLimits& limits) {
    // The parser makes at most one node per tag, so counting them bounds its
    // memory; what a conforming reader refuses never gets as far as the parser.
    XmlConformance::Found found;
    if (!XmlConformance::toUtf8(bytes) || !XmlConformance::check(bytes, 2 * limits.maxNodes + 16, found)) return {};
    // White space beside a CDATA section, comment or processing instruction is
    // text like any other; only then does the parser keep every white-space
    // node, which files without such markup never need.
    const unsigned options = found.markupInText ? kParseOptionsKeepingSpace : kParseOptions;
    if (!doc.load_buffer_inplace(bytes.data(), bytes.size(), options, pugi::encoding_utf8)) return {};
    pugi::xml_node root = doc.document_element();
    if (root && !std::strcmp(root.name(), "plist")) {
        pugi::xml_node only;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (only) return {};
            only = child;
        }
        root = only;
    }
    return root;
}

} // namespace

std::optional<Value> XmlPropertyList::read(std::string& bytes, const PropertyListLimits& limits) {
    pugi::xml_document doc;
    pugi::xml_node root = parseRoot(doc, bytes, limits);
    if (!root) return std::nullopt;
    return Reader(limits).value<Walk::Build>(root, 0);
}

std::optional<Value> XmlPropertyList::readKey(std::string& bytes, std::string_view key, const PropertyListLimits& limits) {
    pugi::xml_document doc;
    pugi::xml_node root = parseRoot(doc, bytes, limits);
    if (!root) return std::nullopt;
    return Reader(limits).rootKey(root, key);
}

std::optional<XmlPropertyList::Merged> XmlPropertyList::merge(std::string& bytes, const Dictionary& set,
                                                               const std::vector<std::string>& erase,
                                                               const PropertyListLimits& limits) {
    pugi::xml_document doc;
    pugi::xml_node root = parseRoot(doc, bytes, limits);
    if (!root) return std::nullopt;
    Merged merged;
    {
        Writer w;
        Reader r(limits, &w);
        if (!r.mergeRoot(root, set, erase)) return std::nullopt;
        if (!r.uncarried()) {
            merged.bytes = w.finish();
            merged.keptNodes = 1 + r.written();
            return merged;
        }
    }
    // A kept value holds text only the binary form carries: the caller merges
    // the whole dictionary and writes it in the form that carries it.
    auto whole = Reader(limits).value<Walk::Build>(root, 0);
    if (!whole || !whole->isDictionary()) return std::nullopt;
    merged.whole = std::move(*whole->asDictionary());
    return merged;
}

std::string XmlPropertyList::write(const Value& root) {
    Writer w;
    w.value(root, 0);
    return w.finish();
}

std::string XmlPropertyList::write(const Dictionary& root) {
    Writer w;
    w.dictionary(root, 0);
    return w.finish();
}

bool XmlPropertyList::canCarry(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t c = kByteClass[static_cast<unsigned char>(s[i])];
        if (!(c & 6)) continue;
        if (c & 2) return false;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

bool XmlPropertyList::canCarry(const Date& date) {
    return std::floor(date.secondsSinceReference) == date.secondsSinceReference;
}


} // namespace platform
