/*
 * Reads and writes the binary property-list form. Reader checks the 32-byte trailer, then walks
 * objects recursively from the top reference. Every visit counts against the node limit, and text,
 * data and key bytes count against the file-size limit, so references shared many times cannot
 * expand a small file without bound. Writer appends objects children first and records each
 * object's start in an offset table, so a container writes the indices of objects already placed.
 * finish then appends that table and the trailer. Text the Writer has already written is written
 * only once and shared. wideInteger and isLeafObject handle the raw objects carried as Opaque
 * values.
 */
#include "platform/foundation/BinaryPropertyList.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Folds width bytes most significant first; for example, bytes 01 02 with width 2 give 0x0102 =
// 258. Only widths up to 8 fit the 64-bit result.
std::uint64_t bigEndian(const unsigned char* p, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < width; ++k) v = (v << 8) | p[k];
    return v;
}

double bigEndianDouble(const unsigned char* p) { return std::bit_cast<double>(bigEndian(p, 8)); }

// Encodes one code point as UTF-8; for example, U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";

class Reader {
public:
    Reader(std::string_view bytes, const PropertyListLimits& limits)
        : d_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), limits_(limits) {}

    std::optional<Value> read() {
        // The smallest valid input holds the 8-byte header plus the 32-byte trailer.
        if (size_ < 8 + 32) return std::nullopt;
        const unsigned char* trailer = d_ + size_ - 32;
        // Trailer layout: bytes 6 and 7 give the offset and reference widths, then three 8-byte
        // big-endian fields give the object count, the top reference and where the offset table
        // starts.
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objectCount_ = bigEndian(trailer + 8, 8);
        std::uint64_t top = bigEndian(trailer + 16, 8);
        tableAt_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ == 0 || offsetSize_ > 8 || refSize_ == 0 || refSize_ > 8) return std::nullopt;
        // The table must start after the header and end before the trailer, and its entries must
        // fit between. For example, size 100, table at 60 and width 2 allow (100-32-60)/2 = 4
        // objects. Dividing instead of multiplying count by width avoids overflow.
        if (tableAt_ < 8 || tableAt_ > size_ - 32 || objectCount_ == 0 ||
            objectCount_ > (size_ - 32 - tableAt_) / offsetSize_)
            return std::nullopt;
        return value(top, 0);
    }

private:
    const unsigned char* d_;
    std::size_t size_;
    const PropertyListLimits& limits_;
    std::size_t offsetSize_ = 0, refSize_ = 0;
    std::uint64_t objectCount_ = 0, tableAt_ = 0;
    std::size_t nodes_ = 0;
    // Text and data as read out; shared references must not make a small file
    // expand past what a file may hold.
    std::size_t expanded_ = 0;

    // The total only grows over a whole read, so text reached again through another reference is
    // counted again.
    bool expand(std::size_t bytes) {
        expanded_ += bytes;
        return expanded_ <= limits_.maxFileBytes;
    }

    // Objects lie between the header and the offset table.
    bool within(std::size_t at, std::uint64_t length) const { return at <= tableAt_ && length <= tableAt_ - at; }

    bool objectAt(std::uint64_t ref, std::size_t& at) const {
        if (ref >= objectCount_) return false;
        // ref is below objectCount_, which read() bounded by the table's room, so this entry lies
        // inside the table.
        std::uint64_t off = bigEndian(d_ + tableAt_ + ref * offsetSize_, offsetSize_);
        // The offset must point into the object area, between the header and the table.
        if (off < 8 || off >= tableAt_) return false;
        at = static_cast<std::size_t>(off);
        return true;
    }

    // The element count of the object at `at` and where its contents start.
    bool countOf(std::size_t at, std::uint64_t& count, std::size_t& start) const {
        // A low nibble of 0xF means the count follows as an integer object; for example, 0x5F 0x10
        // 0x14 gives count 20 with contents at at+3.
        count = d_[at] & 0x0F;
        start = at + 1;
        if (count != 0x0F) return true;
        // The count object must be an integer of width 1, 2, 4 or 8 bytes.
        if (!within(start, 1) || (d_[start] >> 4) != 0x1 || (d_[start] & 0x0F) > 3) return false;
        std::size_t width = std::size_t{1} << (d_[start] & 0x0F);
        if (!within(start + 1, width)) return false;
        count = bigEndian(d_ + start + 1, width);
        start += 1 + width;
        return true;
    }

    // Text of an ASCII (0x5) or UTF-16 (0x6) string object; bytes that are not
    // ASCII, and UTF-16 surrogate halves without their pair, become U+FFFD.
    bool text(std::size_t at, std::string& out) const {
        unsigned type = d_[at] >> 4;
        std::uint64_t count;
        std::size_t start;
        if ((type != 0x5 && type != 0x6) || !countOf(at, count, start)) return false;
        const std::uint64_t unit = type == 0x5 ? 1 : 2;
        // Requiring count <= tableAt_ keeps count * unit from overflowing before the bounds check.
        if (count > tableAt_ || !within(start, count * unit)) return false;
        const unsigned char* p = d_ + start;
        out.clear();
        if (type == 0x5) {
            out.reserve(count);
            for (std::uint64_t k = 0; k < count; ++k) {
                if (p[k] < 0x80) out += static_cast<char>(p[k]);
                else out += kReplacement;
            }
            return true;
        }
        out.reserve(count * 3);
        for (std::uint64_t k = 0; k < count; ++k) {
            // A high surrogate followed by a low one forms one code point; for example, D83D DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            std::uint32_t u = static_cast<std::uint32_t>(bigEndian(p + 2 * k, 2));
            if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count) {
                std::uint32_t low = static_cast<std::uint32_t>(bigEndian(p + 2 * (k + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    ++k;
                    continue;
                }
            }
            // A surrogate half reaching here had no partner, so it becomes U+FFFD.
            if (u >= 0xD800 && u <= 0xDFFF) out += kReplacement;
            else appendUtf8(out, u);
        }
        return true;
    }

    // Keeps an object's raw bytes as a binary Opaque, which Writer::leaf emits again unchanged.
    Value opaque(std::size_t at, std::size_t length) const {
        return Opaque{Opaque::Form::Binary, std::string(reinterpret_cast<const char*>(d_ + at), length)};
    }

    std::optional<Value> value(std::uint64_t ref, std::size_t depth) {
        // Shared references are visited, and counted, each time they are reached. The depth bound
        // also limits the recursion.
        if (++nodes_ > limits_.maxNodes || depth > limits_.maxDepth) return std::nullopt;
        std::size_t at;
        if (!objectAt(ref, at)) return std::nullopt;
        const unsigned marker = d_[at], type = marker >> 4, low = marker & 0x0F;
        switch (type) {
        case 0x0:
            // 0x08 reads as false and 0x09 as true.
            if (marker == 0x08 || marker == 0x09) return Value(marker == 0x09);
            if (marker == 0x00) return opaque(at, 1); // null: nothing the platform holds
            return std::nullopt;
        case 0x1: {
            // low is capped at 14, so the width is at most 16384 bytes and the shift cannot
            // overflow.
            if (low > 14) return std::nullopt;
            const std::size_t width = std::size_t{1} << low;
            if (!within(at + 1, width)) return std::nullopt;
            const unsigned char* p = d_ + at + 1;
            // Widths below 8 come out non-negative, and an 8-byte value is taken as two's
            // complement, so FF×8 reads as -1.
            if (width <= 8) return Value(static_cast<std::int64_t>(bigEndian(p, width))); // 8 bytes are signed
            if (width == 16) {
                // Signed 128 bits: held when the high half only extends the sign.
                std::uint64_t high = bigEndian(p, 8), lowHalf = bigEndian(p + 8, 8);
                // For example, 16 bytes of FF have a high half of all ones and a low half with its
                // top bit set, so they read as -1.
                bool negative = lowHalf >> 63;
                if (high == (negative ? ~std::uint64_t{0} : 0)) return Value(static_cast<std::int64_t>(lowHalf));
            }
            // Other widths, and 16-byte values beyond 64 bits, are kept as the raw object.
            return opaque(at, 1 + width);
        }
        case 0x2:
            if (marker == 0x22 && within(at + 1, 4)) {
                // A 4-byte float is widened to double.
                return Value(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(d_ + at + 1, 4)))));
            }
            if (marker == 0x23 && within(at + 1, 8)) return Value(bigEndianDouble(d_ + at + 1));
            return std::nullopt;
        case 0x3: {
            if (marker != 0x33 || !within(at + 1, 8)) return std::nullopt;
            double seconds = bigEndianDouble(d_ + at + 1);
            // A date outside the accepted range is kept as its raw 9 bytes, not dropped.
            if (seconds >= kEarliestDate && seconds < kEndOfLatestDate) return Value(Date{seconds});
            return opaque(at, 9);
        }
        case 0x4: {
            std::uint64_t count;
            std::size_t start;
            // The byte count is checked against the object area and added to the expansion total
            // before anything is copied.
            if (!countOf(at, count, start) || !within(start, count) || !expand(count)) return std::nullopt;
            return Value(Data{std::vector<std::uint8_t>(d_ + start, d_ + start + count)});
        }
        case 0x5:
        case 0x6: {
            std::string s;
            if (!text(at, s) || !expand(s.size())) return std::nullopt;
            return Value(std::move(s));
        }
        case 0x8:
            if (!within(at + 1, low + 1u)) return std::nullopt;
            // The object is the marker plus low + 1 bytes, kept raw.
            return opaque(at, 2 + low); // a keyed archiver's reference
        case 0xA:
        case 0xC: // a set reads as an array, as it always has
        case 0xD: {
            std::uint64_t count;
            std::size_t start;
            if (!countOf(at, count, start)) return std::nullopt;
            // A dictionary lists count key references, then count value references.
            const std::uint64_t refs = type == 0xD ? count * 2 : count;
            // Capping count by maxNodes first bounds refs * refSize_ before the bounds check.
            if (count > limits_.maxNodes || !within(start, refs * refSize_)) return std::nullopt;
            const unsigned char* p = d_ + start;
            if (type != 0xD) {
                Array a;
                a.reserve(count);
                for (std::uint64_t k = 0; k < count; ++k) {
                    auto item = value(bigEndian(p + k * refSize_, refSize_), depth + 1);
                    if (!item) return std::nullopt;
                    a.push_back(std::move(*item));
                }
                return Value(std::move(a));
            }
            Dictionary dict;
            std::string key;
            for (std::uint64_t k = 0; k < count; ++k) {
                std::size_t keyAt;
                // Keys count as nodes and are read directly as text, not through value, so a key
                // that is not a string object fails the whole read.
                if (++nodes_ > limits_.maxNodes || !objectAt(bigEndian(p + k * refSize_, refSize_), keyAt) ||
                    !text(keyAt, key) || !expand(key.size()))
                    return std::nullopt;
                auto item = value(bigEndian(p + (count + k) * refSize_, refSize_), depth + 1);
                if (!item) return std::nullopt;
                // Keys arriving in increasing order append at the end without a search. Otherwise
                // insert_or_assign is used, so a repeated key takes the later value.
                if (dict.empty() || dict.rbegin()->first < key) dict.emplace_hint(dict.end(), key, std::move(*item));
                else dict.insert_or_assign(key, std::move(*item)); // a repeated key: the last one holds
            }
            return Value(std::move(dict));
        }
        default:
            return std::nullopt;
        }
    }
};

std::size_t widthFor(std::uint64_t largest) {
    // Smallest width holding largest; for example, 300 needs 2 bytes.
    return largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : largest <= 0xFFFFFFFFu ? 4 : 8;
}

class Writer {
public:
    // References are object indices up to nodes - 1, so nodes must be at least the number of
    // objects written; for example, nodes 300 gives 2-byte references.
    explicit Writer(std::size_t nodes) : refSize_(widthFor(nodes ? nodes - 1 : 0)) { out_ = "bplist00"; }

    std::uint64_t value(const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Boolean: return leaf(*v.asBoolean() ? "\x09" : "\x08");
        case Value::Kind::Integer: {
            std::int64_t i = *v.asInteger();
            auto at = begin();
            // Non-negative values take the smallest of 1, 2 or 4 bytes. Negatives and larger
            // values take 8 bytes, which the reader treats as signed, so -1 becomes 0x13 followed
            // by eight FF bytes.
            if (i >= 0 && i <= 0xFF) number(0x10, static_cast<std::uint64_t>(i), 1);
            else if (i >= 0 && i <= 0xFFFF) number(0x11, static_cast<std::uint64_t>(i), 2);
            else if (i >= 0 && i <= 0xFFFFFFFFll) number(0x12, static_cast<std::uint64_t>(i), 4);
            else number(0x13, static_cast<std::uint64_t>(i), 8);
            return at;
        }
        case Value::Kind::Real: {
            auto at = begin();
            number(0x23, std::bit_cast<std::uint64_t>(*v.asReal()), 8);
            return at;
        }
        case Value::Kind::Date: {
            auto at = begin();
            number(0x33, std::bit_cast<std::uint64_t>(v.asDate()->secondsSinceReference), 8);
            return at;
        }
        case Value::Kind::Data: {
            const auto& b = v.asData()->bytes;
            auto at = begin();
            header(0x4, b.size());
            out_.append(reinterpret_cast<const char*>(b.data()), b.size());
            return at;
        }
        case Value::Kind::String: return string(*v.asString());
        case Value::Kind::Opaque:
            // The Opaque holds decimal text, which is turned into a 16-byte integer object.
            if (v.asOpaque()->form == Opaque::Form::XmlInteger) return leaf(*BinaryPropertyList::wideInteger(v.asOpaque()->bytes));
            return leaf(v.asOpaque()->bytes);
        case Value::Kind::Array: {
            std::vector<std::uint64_t> refs;
            refs.reserve(v.asArray()->size());
            // Children are written first, so their indices exist before the array's own offset is
            // recorded.
            for (const auto& item : *v.asArray()) refs.push_back(value(item));
            auto at = begin();
            header(0xA, refs.size());
            for (auto r : refs) number(-1, r, refSize_);
            return at;
        }
        case Value::Kind::Dictionary: return dictionary(*v.asDictionary());
        case Value::Kind::Absent: break; // refused before writing
        }
        // Absent falls through to a single 0x00 byte.
        return leaf("\x00");
    }

    std::uint64_t dictionary(const Dictionary& d) {
        std::vector<std::uint64_t> refs;
        refs.reserve(d.size() * 2);
        // All keys first, then all values, the order the reader expects.
        for (const auto& [key, item] : d) refs.push_back(string(key));
        for (const auto& [key, item] : d) refs.push_back(value(item));
        auto at = begin();
        header(0xD, d.size());
        for (auto r : refs) number(-1, r, refSize_);
        return at;
    }

    std::string finish(std::uint64_t top) {
        const std::uint64_t table = out_.size();
        // Offsets only grow, so the last one is the largest and sets the width.
        const std::size_t offsetSize = widthFor(offsets_.empty() ? 0 : offsets_.back());
        out_.reserve(out_.size() + offsets_.size() * offsetSize + 32);
        for (auto off : offsets_) number(-1, off, offsetSize);
        // Six unused bytes, then the two widths and three 8-byte fields, matching the layout
        // read() checks.
        out_.append(6, '\0');
        out_ += static_cast<char>(offsetSize);
        out_ += static_cast<char>(refSize_);
        number(-1, offsets_.size(), 8);
        number(-1, top, 8);
        number(-1, table, 8);
        return std::move(out_);
    }

private:
    std::string out_;
    std::vector<std::uint64_t> offsets_;
    std::size_t refSize_;
    // Text is written once and shared: the same keys stand in every lock entry.
    std::unordered_map<std::string_view, std::uint64_t> strings_;

    // Each object's index is its position in offsets_.
    std::uint64_t begin() {
        offsets_.push_back(out_.size());
        return offsets_.size() - 1;
    }

    std::uint64_t leaf(std::string_view bytes) {
        auto at = begin();
        // Empty bytes become one zero byte, so the object still takes up space at its offset.
        out_.append(bytes.empty() ? std::string_view("\0", 1) : bytes);
        return at;
    }

    // A marker byte (none when negative), then the value big-endian in `width` bytes.
    void number(int marker, std::uint64_t v, std::size_t width) {
        if (marker >= 0) out_ += static_cast<char>(marker);
        for (std::size_t k = width; k-- > 0;) out_ += static_cast<char>((v >> (8 * k)) & 0xFF);
    }

    void header(unsigned type, std::uint64_t count) {
        if (count < 15) {
            out_ += static_cast<char>((type << 4) | count);
            return;
        }
        out_ += static_cast<char>((type << 4) | 0xF);
        std::size_t width = widthFor(count);
        // Count marker 0x10 plus log2 of the width; for example, count 300 uses width 2 and marker
        // 0x11.
        number(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3), count, width);
    }

    std::uint64_t string(const std::string& s) {
        // Text met again reuses its first index. The map's keys view the caller's strings, which
        // must stay unchanged until writing ends.
        if (auto it = strings_.find(s); it != strings_.end()) return it->second;
        auto at = begin();
        strings_.emplace(s, at);
        bool ascii = true;
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (ascii) {
            header(0x5, s.size());
            out_ += s;
            return at;
        }
        // Valid UTF-8 (checked before writing) to UTF-16 big-endian.
        std::u16string units;
        units.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            auto c = static_cast<unsigned char>(s[i]);
            // Sequence length is taken from the lead byte.
            std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            // Stops at the end of the string, so a cut-off sequence cannot read past it.
            for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += len;
            // Code points above the 16-bit range become a surrogate pair; for example, 0x1F600
            // becomes D83D DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(cp));
            }
        }
        // The count is in UTF-16 units, not bytes.
        header(0x6, units.size());
        for (char16_t u : units) number(-1, u, 2);
        return at;
    }
};

} // namespace

std::optional<Value> BinaryPropertyList::read(std::string_view bytes, const PropertyListLimits& limits) {
    // Input without the "bplist00" header is refused before any parsing.
    if (!looksBinary(bytes)) return std::nullopt;
    return Reader(bytes, limits).read();
}

std::string BinaryPropertyList::write(const Value& root, std::size_t nodes) {
    Writer w(nodes);
    auto top = w.value(root);
    return w.finish(top);
}

std::string BinaryPropertyList::write(const Dictionary& root, std::size_t nodes) {
    Writer w(nodes);
    auto top = w.dictionary(root);
    return w.finish(top);
}

std::optional<std::string> BinaryPropertyList::wideInteger(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\r";
    auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::nullopt;
    // Trims white space from both ends.
    s = s.substr(first, s.find_last_not_of(kSpace) - first + 1);
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    // Magnitudes up to 2^127 (the most negative value); 2^127 - 1 for the positive ones.
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 127) - (negative ? 0 : 1);
    unsigned __int128 magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Same test as magnitude * 10 + digit > limit, without overflow; for example, with limit
        // 25, magnitude 3 and digit 0 give 3 > 2, so the digit is rejected.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // A negative value becomes two's complement within 128 bits.
    const unsigned __int128 bits = negative ? ~magnitude + 1 : magnitude;
    // Marker 0x14 is an integer of 2^4 = 16 bytes, followed by the bits most significant first.
    std::string object(1, '\x14');
    for (int k = 15; k >= 0; --k) object += static_cast<char>(static_cast<std::uint8_t>(bits >> (8 * k)));
    return object;
}

// Accepts the shapes that value() keeps raw: 0x00, the integer sizes, a 9-byte date and a 0x8
// reference. Anything else is refused.
bool BinaryPropertyList::isLeafObject(std::string_view b) {
    if (b.empty()) return false;
    const unsigned marker = static_cast<unsigned char>(b[0]), type = marker >> 4, low = marker & 0x0F;
    if (marker == 0x00) return b.size() == 1;
    if (type == 0x1) return low <= 14 && b.size() == 1 + (std::size_t{1} << low);
    if (marker == 0x33) return b.size() == 9;
    if (type == 0x8) return b.size() == 2 + low;
    return false;
}

} // namespace platform
