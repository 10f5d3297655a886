// Exact reading and writing, checked against Python's plistlib (and libplist)
// as independent peers: every value the writer accepts reads back equal in both
// forms, and numbers, dates and text read from files by the form's own rules.

#include "platform/foundation/PropertyList.h"

#include "support/PythonPeer.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

using namespace platform;
using corvane::testing::DeviceTest;
using corvane::testing::runPython;

namespace {

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// One line of text per value that the Python side makes the same way from what
// plistlib reads (see kCanonical): types, exact bits of reals, UTF-8 of text.
std::string canonical(const Value& v) {
    // Produces one line per value in the same text as `canon` in kCanonical, so a value read here
    // and the same file read by plistlib compare as plain strings. Each kind has a one-letter tag,
    // and nested values recurse. Example: `Array{true, 1}` becomes "[T,i1,]".
    switch (v.kind()) {
    case Value::Kind::Boolean: return *v.asBoolean() ? "T" : "F";
    case Value::Kind::Integer: return "i" + std::to_string(*v.asInteger());
    case Value::Kind::Real: {
        std::ostringstream out;
        // Prints the raw IEEE bits in hex without leading zeros, matching Python's "%x". So 1.0
        // gives "r3ff0000000000000", 0.0 gives "r0" and -0.0 gives "r8000000000000000", which
        // keeps the sign of zero and NaN payloads apart.
        out << "r" << std::hex << std::bit_cast<std::uint64_t>(*v.asReal());
        return out.str();
    }
    case Value::Kind::String: return "s" + hex(*v.asString());
    case Value::Kind::Date: {
        std::ostringstream out;
        // Dates become whole microseconds since the reference date, as on the Python side.
        // Example: 0.5 seconds gives "t500000".
        out << "t" << std::llround(v.asDate()->secondsSinceReference * 1e6);
        return out.str();
    }
    case Value::Kind::Data: {
        const auto& b = v.asData()->bytes;
        // Bytes are passed through the same hex helper as strings; only the tag differs.
        return "d" + hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    case Value::Kind::Array: {
        std::string out = "[";
        for (const auto& item : *v.asArray()) out += canonical(item) + ",";
        return out + "]";
    }
    case Value::Kind::Dictionary: {
        std::string out = "{";
        // Keys print in the Dictionary's own iteration order, while the Python side sorts keys by
        // their UTF-8 bytes. The two lines agree only when that order is byte order.
        for (const auto& [key, item] : *v.asDictionary()) out += hex(key) + ":" + canonical(item) + ",";
        return out + "}";
    }
    // Any other kind, for example an opaque value, prints "?", while Python prints "?" followed by
    // the repr of the object.
    default: return "?";
    }
}

// Python twin of `canonical`. `surrogatepass` lets strings holding lone surrogates still encode.
// `load` turns any exception into "error" plus the class name, so one refused file prints a line
// instead of ending the run. This keeps output line i tied to input path i.
constexpr const char* kCanonical = R"(
import datetime, plistlib, struct, sys
EPOCH = datetime.datetime(2001, 1, 1)
def canon(v):
    if isinstance(v, bool): return "T" if v else "F"
    if isinstance(v, int): return "i%d" % v
    if isinstance(v, float): return "r%x" % struct.unpack(">Q", struct.pack(">d", v))[0]
    if isinstance(v, str): return "s" + v.encode("utf-8", "surrogatepass").hex()
    if isinstance(v, datetime.datetime): return "t%d" % ((v - EPOCH) // datetime.timedelta(microseconds=1))
    if isinstance(v, bytes): return "d" + v.hex()
    if isinstance(v, list): return "[" + "".join(canon(x) + "," for x in v) + "]"
    if isinstance(v, dict):
        keys = sorted(v, key=lambda k: k.encode("utf-8", "surrogatepass"))
        return "{" + "".join(k.encode("utf-8", "surrogatepass").hex() + ":" + canon(v[k]) + "," for k in keys) + "}"
    return "?" + repr(v)
def load(path):
    try:
        with open(path, "rb") as f:
            return canon(plistlib.load(f))
    except Exception as e:
        return "error " + type(e).__name__
)";

// Random values of every kind the writer accepts, with the text and numbers
// that have gone wrong before: control characters, NUL, markup, non-BMP text,
// U+FFFF, integer and date edges, reals that print oddly.
class ValueMaker {
public:
    // A fixed seed makes every run draw the same values, so a failure can be reproduced from its
    // canonical line.
    explicit ValueMaker(unsigned seed) : rng_(seed) {}

    Value make(int depth) {
        // Cases 7 and 8 make arrays and dictionaries. Below depth 3 they can be drawn; deeper,
        // `pick(7)` allows only scalars, so nesting always ends. Text has two cases, 3 and 4, so
        // it is drawn twice as often as any other scalar.
        switch (pick(depth > 3 ? 7 : 9)) {
        case 0: return Value(pick(2) == 0);
        case 1: return Value(pickFrom(kIntegers));
        case 2: return Value(pickFrom(kReals));
        case 3:
        case 4: return Value(text());
        case 5: {
            double whole = pickFrom(kDates);
            // A third of dates get half a second added, to cover fractional dates. This happens
            // only while the result stays below kEndOfLatestDate, so no date is drawn beyond the
            // accepted range.
            return Value(Date{pick(3) == 0 && whole + 0.5 < kEndOfLatestDate ? whole + 0.5 : whole});
        }
        case 6: {
            Data d;
            // Draws zero to five random bytes, so empty data is covered.
            for (int n = pick(6); n > 0; --n) d.bytes.push_back(static_cast<std::uint8_t>(pick(256)));
            return Value(std::move(d));
        }
        case 7: {
            Array a;
            for (int n = pick(5); n > 0; --n) a.push_back(make(depth + 1));
            return Value(std::move(a));
        }
        default: {
            Dictionary d;
            // Keys come from `text()`, so they may be empty, hold NUL, or repeat. A repeated key
            // overwrites the earlier entry, so a dictionary can end up with fewer entries than
            // were drawn.
            for (int n = pick(5); n > 0; --n) d[text()] = make(depth + 1);
            return Value(std::move(d));
        }
        }
    }

    Dictionary root() {
        Dictionary d;
        // The root always draws at least one entry, but repeated keys can merge its entries.
        for (int n = 1 + pick(6); n > 0; --n) d[text()] = make(1);
        return d;
    }

private:
    std::mt19937 rng_;
    static constexpr std::int64_t kIntegers[] = {0, 1, -1, 255, 256, 65535, 65536, 4294967295ll, 4294967296ll,
                                                 std::numeric_limits<std::int64_t>::max(),
                                                 std::numeric_limits<std::int64_t>::min(), -42, 10};
    static constexpr double kReals[] = {0.0, -0.0, 0.1, 1e300, -2.5, 5e-324, 1.0, 123456789.125,
                                        std::numeric_limits<double>::infinity(), 1e16, 3.0e-7};
    static constexpr double kDates[] = {0, 600000000, -1, kEarliestDate, kEndOfLatestDate - 1, -978307200, 1e9};
    static constexpr const char* kPieces[] = {"a", "Password", "&", "<", ">", "]]>", "\t", "\n", "\r", "\x01", "\x1f",
                                              "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xEF\xBF\xBD", " ",
                                              "\xE2\x80\xA8", "&amp;", "\x7f", "0x1F"};

    // Returns a value from 0 to n-1; n must be positive.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    template <class T, std::size_t N>
    T pickFrom(const T (&items)[N]) {
        // Picks uniformly (up to modulo bias) from a fixed table; N comes from the array type, so
        // the tables need no separate counts.
        return items[rng_() % N];
    }
    std::string text() {
        std::string s;
        // Joins zero to four pieces, each replaced by a single NUL one time in twelve, so NUL
        // shows up inside, at the start of and at the end of strings.
        for (int n = pick(5); n > 0; --n) s += pick(12) == 0 ? std::string(1, '\0') : std::string(pickFrom(kPieces));
        return s;
    }
};

} // namespace

// The fixture supplies `device`, whose `root()` is the host directory that device paths such as
// "/c0.plist" resolve into.
class PropertyListExactTest : public DeviceTest {};

TEST_F(PropertyListExactTest, EveryValueTheWriterAcceptsReadsBackEqualHereAndInPlistlib) {
    CORVANE_REQUIRE_PYTHON();
    // Draws 150 roots and writes each in both forms, giving 300 files that plistlib later reads in
    // one Python run.
    ValueMaker maker(20261213);
    std::vector<std::string> expected;
    std::string list;
    int binaryByChoice = 0;
    for (int i = 0; i < 150; ++i) {
        Dictionary value = maker.root();
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            std::string bytes = serializePropertyList(value, format);
            // An empty result means the writer refused the value. The maker only draws kinds the
            // writer is expected to accept, so any refusal fails here.
            ASSERT_NE(bytes, "") << canonical(Value(value));
            // Asking for XML may still yield the binary form when a value needs it. Only XML
            // requests are counted, so the count ranges from 0 to 150.
            binaryByChoice += format == PropertyListFormat::Xml && bytes.rfind("bplist00", 0) == 0;
            auto back = parsePropertyList(bytes);
            ASSERT_TRUE(back) << canonical(Value(value));
            EXPECT_EQ(canonical(*back), canonical(Value(value)));
            EXPECT_EQ(*back, Value(value)); // -0.0 and 0.0 aside, which canonical tells apart

            // File names are numbered by `expected.size()`, so file vN pairs with `expected[N]`
            // and with the Nth output line.
            std::string path = device.root() + "/v" + std::to_string(expected.size()) + ".plist";
            // Binary mode keeps "\r" and NUL bytes exactly as the writer produced them.
            std::ofstream(path, std::ios::binary) << bytes;
            list += path + "\n";
            expected.push_back(canonical(Value(value)));
        }
    }
    // Both forms were exercised through the writer's own choice.
    EXPECT_GT(binaryByChoice, 10);
    // Out of 150 XML requests, between 11 and 139 must have come back as binary, so both branches
    // of the writer's choice ran.
    EXPECT_LT(binaryByChoice, 140);

    // Python splits the list on any white space, so none of the paths, and so not `device.root()`,
    // may contain spaces.
    std::ofstream(device.root() + "/list") << list;
    auto run = runPython(device.root(), std::string(kCanonical) + R"(
for path in open(sys.argv[1]).read().split():
    print(load(path))
)",
                         {device.root() + "/list"});
    // `load` catches read errors itself, so a nonzero status means the script failed, not that a
    // file was refused.
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, expected[i]) << "file v" << i;
    }
}

TEST_F(PropertyListExactTest, NumbersDatesAndTextReadByTheFormsOwnRulesBesidePlistlib) {
    CORVANE_REQUIRE_PYTHON();
    // Each case is one <dict> entry "V" in a file of its own, with a neighbour
    // key. `ours` is what the system sees (absent for an opaque value); `peer`
    // is what plistlib reads from the same file.
    const Value opaque; // marks a value read as opaque
    struct Case {
        const char* name;
        std::string element;
        Value ours;
        std::string peer;
    } cases[] = {
        {"leading zero is decimal", "<integer>010</integer>", 10, "i10"},
        {"sign", "<integer>+7</integer>", 7, "i7"},
        {"negative edge", "<integer>-9223372036854775808</integer>", std::numeric_limits<std::int64_t>::min(),
         "i-9223372036854775808"},
        {"white space around", "<integer>\n\t12 </integer>", 12, "i12"},
        // plistlib reads hex; the platform refuses it, so it is no value to the system.
        {"hex", "<integer>0x1F</integer>", opaque, "i31"},
        {"garbage after digits", "<integer>12abc</integer>", opaque, "error ValueError"},
        {"beyond 64 bits", "<integer>18446744073709551616</integer>", opaque, "i18446744073709551616"},
        {"empty integer", "<integer></integer>", opaque, "error ValueError"},
        {"real", "<real>0.1</real>", 0.1, canonical(0.1)},
        {"real with exponent", "<real>-2.5e3</real>", -2500.0, canonical(-2500.0)},
        {"real garbage", "<real>1.5x</real>", opaque, "error ValueError"},
        // Reals written back must keep every bit: these need all 17 digits, or
        // stand at the edges of the doubles.
        {"real needing 17 digits", "<real>0.30000000000000004</real>", 0.30000000000000004, canonical(0.30000000000000004)},
        {"real needing 17 digits, large", "<real>123456789.12345679</real>", 123456789.12345679,
         canonical(123456789.12345679)},
        {"smallest subnormal", "<real>4.9406564584124654e-324</real>", 5e-324, canonical(5e-324)},
        {"smallest normal", "<real>2.2250738585072014e-308</real>", std::numeric_limits<double>::min(),
         canonical(std::numeric_limits<double>::min())},
        {"largest finite", "<real>1.7976931348623157e308</real>", std::numeric_limits<double>::max(),
         canonical(std::numeric_limits<double>::max())},
        {"negative zero", "<real>-0.0</real>", -0.0, canonical(-0.0)},
        {"infinity", "<real>-inf</real>", -std::numeric_limits<double>::infinity(),
         canonical(-std::numeric_limits<double>::infinity())},
        {"year 1", "<date>0001-01-01T00:00:00Z</date>", Date{kEarliestDate}, canonical(Date{kEarliestDate})},
        {"year 9999", "<date>9999-12-31T23:59:59Z</date>", Date{kEndOfLatestDate - 1}, canonical(Date{kEndOfLatestDate - 1})},
        {"leap day", "<date>2024-02-29T12:00:00Z</date>", Date{730900800}, canonical(Date{730900800})},
        {"no such day", "<date>2023-02-29T12:00:00Z</date>", opaque, "error ValueError"},
        {"year 0", "<date>0000-06-01T00:00:00Z</date>", opaque, "error ValueError"},
        {"NUL-free text with markup", "<string>a &amp; &lt;b&gt; &#x1F600;</string>", "a & <b> \xF0\x9F\x98\x80",
         canonical("a & <b> \xF0\x9F\x98\x80")},
        {"CDATA and comment", "<string>a<![CDATA[<&>]]><!-- c -->b</string>", "a<&>b", canonical("a<&>b")},
        {"only spaces", "<string>  </string>", "  ", canonical("  ")},
        {"carriage return line feed", "<string>a\r\nb</string>", "a\nb", canonical("a\nb")},
        // Not UTF-8: plistlib refuses the whole file; the system reads U+FFFD.
        {"stray byte", "<string>\xFF" "ab</string>", "\xEF\xBF\xBD" "ab", "error ExpatError"},
        {"overlong NUL", "<string>\xC0\x80</string>", "\xEF\xBF\xBD\xEF\xBF\xBD", "error ExpatError"},
        {"data", "<data>\n AAEC\n /w==\n</data>", Data{{0, 1, 2, 0xff}}, canonical(Data{{0, 1, 2, 0xff}})},
        {"data cut short", "<data>AAE</data>", opaque, "error Error"},
    };
    // Every case file puts the neighbour key "Other" before "V", so the rewrite below can change a
    // key other than the one under test.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Other</key><true/><key>V</key>";
    std::string list;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string path = device.root() + "/c" + std::to_string(i) + ".plist";
        // Binary mode keeps "\r\n", "\xFF" and other raw bytes exactly, since several cases depend
        // on them.
        std::ofstream(path, std::ios::binary) << head << cases[i].element << "</dict></plist>\n";
        list += path + "\n";
    }
    std::ofstream(device.root() + "/list") << list;
    // When plistlib reads the whole file, the script reloads it and prints the canonical line of
    // "V" alone, so `peer` is compared per value. Error lines pass through unchanged.
    auto run = runPython(device.root(), std::string(kCanonical) + R"(
for path in open(sys.argv[1]).read().split():
    r = load(path)
    if r.startswith("{"):
        d = plistlib.load(open(path, "rb"))
        r = canon(d["V"])
    print(r)
)",
                         {device.root() + "/list"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string peer;
        ASSERT_TRUE(std::getline(lines, peer));
        EXPECT_EQ(peer, c.peer);

        // The same file as above, named by its device path rather than its host path.
        const std::string path = "/c" + std::to_string(i) + ".plist";
        auto read = readDictionaryFile(path);
        // An element the system cannot type becomes an opaque value; it does not make the whole
        // dictionary unreadable.
        ASSERT_TRUE(read) << "an odd value never makes the file unreadable";
        const Value& v = (*read)["V"];
        if (c.ours.isAbsent()) {
            ASSERT_TRUE(v.isOpaque());
            // An opaque value must not also answer as any typed value.
            EXPECT_FALSE(v.asInteger() || v.asReal() || v.asDate() || v.asData());
        } else {
            EXPECT_EQ(v, c.ours);
        }

        // Rewriting the file with another key changed keeps this one as it stood.
        (*read)["Other"] = false;
        ASSERT_TRUE(writePropertyListFile(path, *read));
        auto again = readDictionaryFile(path);
        ASSERT_TRUE(again);
        EXPECT_EQ((*again)["V"], v);
        // `==` may treat -0.0 and 0.0 as equal, so the canonical bits are compared as well.
        EXPECT_EQ(canonical((*again)["V"]), canonical(v)) << "every bit, the sign of zero included";
        EXPECT_EQ((*again)["Other"], Value(false));
        if (v.isOpaque()) {
            // An opaque value must reach the rewritten file as its original element text. For
            // example, "<integer>0x1F</integer>" appears unchanged.
            EXPECT_NE(device.readHostFile(path).find(c.element), std::string::npos) << device.readHostFile(path);
        }
    }
}

// Malformed and encoded XML files, each beside what plistlib (expat) does with
// the same bytes: a file it refuses reads as damaged here and a merge leaves it
// untouched; a file it reads reads the same here, and a merge keeps it so.
TEST_F(PropertyListExactTest, MalformedAndEncodedXmlBesidePlistlib) {
    CORVANE_REQUIRE_PYTHON();
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string doctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // Builds a file whose first entry is Other = true. `head` replaces the default UTF-8
    // declaration when given, for example to add a DOCTYPE or another encoding.
    auto plist = [&](const std::string& entries, const std::string& head = "") {
        return (head.empty() ? decl : head) + "<plist version=\"1.0\">\n<dict>\n<key>Other</key><true/>\n" + entries +
               "\n</dict>\n</plist>\n";
    };
    // Widens each byte to two after a byte-order mark, so it is right only for ASCII input.
    // Little-endian, "a" becomes the mark, then 'a', then a zero byte.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const std::string latin1Head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const std::string cp1252Head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
    // Wraps the given declarations in an internal DOCTYPE subset around a file whose V is "a", so
    // only the subset varies between those cases.
    auto subset = [&](const std::string& declarations) {
        return plist("<key>V</key><string>a</string>", decl + "<!DOCTYPE plist [" + declarations + "]>\n");
    };
    struct Case {
        const char* name;
        std::string bytes;
        // plistlib reads it, but the store counts it as damage: a reference to
        // a parameter entity, which expat skips only because nothing declared
        // it; declared (as plistlib refuses), it would bring declarations in.
        bool refusedHereOnly = false;
    };
    // The cases are grouped by expected outcome. Which group a case lands in is decided by
    // plistlib's output line, not by its place in this list.
    const Case cases[] = {
        // Refused by a conforming reader.
        {"undefined entity", plist("<key>V</key><string>&nope;</string>")},
        {"entity in upper case", plist("<key>V</key><string>&AMP;</string>")},
        {"internal DTD entity", plist("<key>V</key><string>x&e;y</string>", decl + "<!DOCTYPE plist [<!ENTITY e \"v\">]>\n")},
        {"second plist after the first", plist("<key>V</key><string>a</string>") + "<plist version=\"1.0\"><dict/></plist>\n"},
        {"text after the root", plist("<key>V</key><string>a</string>") + "junk\n"},
        {"text before the declaration", "junk" + plist("<key>V</key><string>a</string>")},
        {"space before the declaration", " " + plist("<key>V</key><string>a</string>")},
        {"reference to U+0001", plist("<key>V</key><string>&#1;</string>")},
        {"reference to a surrogate", plist("<key>V</key><string>&#xD800;</string>")},
        {"reference to U+FFFF", plist("<key>V</key><string>&#xFFFF;</string>")},
        {"reference beyond Unicode", plist("<key>V</key><string>&#x110000;</string>")},
        {"reference without digits", plist("<key>V</key><string>&#x;</string>")},
        {"raw control character in a date", plist("<key>V</key><date>2020-01-01T00:00:00Z\x01</date>")},
        {"raw U+FFFE", plist("<key>V</key><string>\xEF\xBF\xBE</string>")},
        {"]]> in text", plist("<key>V</key><string>a]]>b</string>")},
        {"-- inside a comment", plist("<key>V</key><string>a<!-- a -- b --></string>")},
        {"a declaration inside", plist("<key>V</key><string>a<?XML x?></string>")},
        {"duplicate attribute", decl + "<plist version=\"1.0\" version=\"1.0\"><dict><key>V</key><true/></dict></plist>\n"},
        {"< in an attribute", decl + "<plist version=\"<\"><dict><key>V</key><true/></dict></plist>\n"},
        {"markup in the DOCTYPE's public identifier",
         plist("<key>V</key><string>a</string>", decl + "<!DOCTYPE plist PUBLIC \"-//A<?x?>\" \"b\">\n")},
        {"unknown encoding", plist("<key>V</key><string>a</string>", "<?xml version=\"1.0\" encoding=\"bogus\"?>\n")},
        {"UTF-16 declared, UTF-8 bytes", plist("<key>V</key><string>a</string>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n")},
        {"UTF-16 mark, UTF-8 declared", utf16(plist("<key>V</key><string>a</string>"), false)},
        {"windows-1252 declared, a byte it does not have", plist("<key>V</key><string>\x81</string>", cp1252Head)},
        {"ASCII declared, a byte beyond", plist("<key>V</key><string>caf\xE9</string>", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n")},
        // Read by every reader, and the same way.
        {"space before CDATA", plist("<key>V</key><string>  <![CDATA[blue]]></string>")},
        {"space before a comment in a key", plist("<key>  <!-- c -->Spaced</key><string>v</string>")},
        {"space after CDATA", plist("<key>V</key><string><![CDATA[12]]>  </string>")},
        {"space beside an instruction", plist("<key>V</key><string> <?pi x?> a</string>")},
        {"comments between entries", plist("<!-- c --><key>V</key>\n<!-- d --><string>a</string>")},
        {"character references", plist("<key>V</key><string>&#13;&#x9;&quot;&apos;&#x1F600;&#65;</string>")},
        {"carriage returns, raw and referenced", plist("<key>V</key><string>a&#13;b\r\nc\rd</string>")},
        {"standard DOCTYPE", plist("<key>V</key><string>a</string>", decl + doctype)},
        {"empty internal subset", plist("<key>V</key><string>a</string>", decl + "<!DOCTYPE plist []>\n")},
        {"no declaration", "<plist version=\"1.0\"><dict><key>V</key><string>a</string></dict></plist>"},
        {"UTF-8 mark", "\xEF\xBB\xBF" + plist("<key>V</key><string>caf\xC3\xA9</string>")},
        {"windows-1252", plist("<key>V</key><string>\x80uro caf\xE9</string>", cp1252Head)},
        {"ISO-8859-1", plist("<key>V</key><string>caf\xE9 \x80</string>", latin1Head)},
        {"UTF-16 little-endian with its mark",
         utf16(plist("<key>V</key><string>a</string>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"), false)},
        {"UTF-16 big-endian with its mark, no encoding declared",
         utf16(plist("<key>V</key><string>b</string>", "<?xml version=\"1.0\"?>\n"), true)},
        // Internal subsets: what declares or refers to an entity is refused,
        // and so is a declaration that is not well-formed.
        {"subset declaring an unused entity", subset("<!ENTITY e \"v\">")},
        {"subset declaring an external entity", subset("<!ENTITY e SYSTEM \"file:///etc/passwd\">")},
        {"subset declaring a parameter entity", subset("<!ENTITY % p \"<!ELEMENT x ANY>\">")},
        {"subset referring to a parameter entity", subset("%p;"), true},
        {"parameter entity referred to between declarations", subset("<!ELEMENT extra ANY> %p; <!ELEMENT more ANY>"), true},
        {"entity declared after an element", subset("<!ELEMENT plist ANY><!ENTITY e \"v\">")},
        {"undefined entity in an attribute default", subset("<!ATTLIST plist a CDATA \"&e;\">")},
        {"element without a content model", subset("<!ELEMENT extra>")},
        {"mixed separators in a content model", subset("<!ELEMENT extra (a, b | c)>")},
        {"mixed content of names without its star", subset("<!ELEMENT extra (#PCDATA | a)>")},
        {"attribute of no type", subset("<!ATTLIST plist a \"1\">")},
        {"unclosed subset", plist("<key>V</key><string>a</string>", decl + "<!DOCTYPE plist [<!ELEMENT extra ANY>>\n")},
        {"junk in the subset", subset("junk")},
        // Read by every reader, which lets these declarations be.
        {"subset declaring an element", subset("<!ELEMENT extra ANY>")},
        {"subset declaring content models",
         subset("<!ELEMENT plist (array | data | date | dict | real | integer | string | true | false)>"
                "<!ELEMENT dict (key, (array | string)*)+><!ELEMENT key (#PCDATA)><!ELEMENT string (#PCDATA | b)*>"
                "<!ELEMENT true EMPTY>")},
        {"subset declaring attribute lists",
         subset("<!ATTLIST plist version CDATA \"1.0\" id ID #IMPLIED kind (a | b) 'a' n NOTATION (gif) #REQUIRED>"
                "<!ATTLIST string note CDATA #FIXED \"]> &amp; &#65; %x;\">")},
        {"subset declaring notations", subset("<!NOTATION gif SYSTEM \"image/gif\"><!NOTATION png PUBLIC \"-//P//EN\">")},
        {"subset with comments and instructions", subset("\n  <!-- ]> --> <?pi ]> ?>\n")},
        {"subset beside an external identifier",
         plist("<key>V</key><string>a</string>",
               decl + "<!DOCTYPE plist SYSTEM \"p.dtd\" [<!ELEMENT extra ANY>]>\n")},
    };
    std::string list;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = device.root() + "/m" + std::to_string(i) + ".plist";
        // Binary mode keeps the UTF-16 and single-byte encodings exactly as built.
        std::ofstream(path, std::ios::binary) << cases[i].bytes;
        list += path + "\n";
    }
    std::ofstream(device.root() + "/list") << list;
    const std::string script = std::string(kCanonical) + R"(
for path in open(sys.argv[1]).read().split():
    print(load(path))
)";
    // The same script is used again after merging, so both runs print in the same form.
    auto run = runPython(device.root(), script, {device.root() + "/list"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::vector<std::string> mergedExpected;
    std::string mergedList;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string peer;
        ASSERT_TRUE(std::getline(lines, peer));
        const std::string path = "/m" + std::to_string(i) + ".plist";
        auto ours = readDictionaryFile(path);
        if (cases[i].refusedHereOnly) {
            // A file flagged as refused here only must still be read by plistlib; otherwise the
            // flag would test nothing beyond the ordinary refusal path.
            EXPECT_EQ(peer.rfind("error", 0), std::string::npos) << peer;
        }
        // A refused file must fail every entry point: a full read, a read of one key, a merge that
        // adds a key, and a merge that only removes "Other".
        if (peer.rfind("error", 0) == 0 || cases[i].refusedHereOnly) {
            EXPECT_FALSE(ours) << "plistlib refuses it: " << peer;
            EXPECT_FALSE(readDictionaryFileKey(path, "Other"));
            EXPECT_FALSE(mergeDictionaryFile(path, Dictionary{{"Added", "x"}}));
            EXPECT_FALSE(mergeDictionaryFile(path, {}, {"Other"}));
            // Compares the host bytes with the original, so a failed merge must leave the file
            // exactly as it was.
            EXPECT_EQ(device.readHostFile(path), cases[i].bytes) << "never replaced";
            continue;
        }
        ASSERT_TRUE(ours) << "plistlib reads it: " << peer;
        // Readable files must read here exactly as plistlib reads them, key order and bits
        // included.
        EXPECT_EQ(canonical(Value(*ours)), peer);
        ASSERT_TRUE(mergeDictionaryFile(path, Dictionary{{"Added", "x"}}));
        (*ours)["Added"] = "x";
        mergedExpected.push_back(canonical(Value(*ours)));
        // Python runs on the host, so the device path is mapped to its host path.
        mergedList += device.host(path) + "\n";
    }
    // At least one case must be readable, or the second Python run would check nothing.
    ASSERT_FALSE(mergedExpected.empty());
    std::ofstream(device.root() + "/list") << mergedList;
    auto again = runPython(device.root(), script, {device.root() + "/list"});
    ASSERT_EQ(again.status, 0) << again.output;
    std::istringstream merged(again.output);
    for (const auto& expected : mergedExpected) {
        std::string peer;
        ASSERT_TRUE(std::getline(merged, peer));
        EXPECT_EQ(peer, expected) << "the merged file reads in plistlib as it does here";
    }
}

TEST_F(PropertyListExactTest, BinaryIntegersAndOpaqueObjectsBesidePlistlib) {
    CORVANE_REQUIRE_PYTHON();
    // plistlib writes integers from 2^63 to 2^64 - 1 in 16 bytes; libplist read
    // them as negative numbers. Here they are opaque and written back as they stood.
    auto made = runPython(device.root(), R"(
import plistlib, sys
d = {"Big": 2**64 - 1, "Edge": 2**63, "Max": 2**63 - 1, "Min": -2**63, "Small": -1, "Text": "a\x00b", "Uid": plistlib.UID(7)}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(d, f, fmt=plistlib.FMT_BINARY)
)",
                          {device.host("/big.plist")});
    ASSERT_EQ(made.status, 0) << made.output;
    // Values the 64-bit signed integer cannot hold, and the UID, must not stop the whole file from
    // being read.
    auto read = readDictionaryFile("/big.plist");
    ASSERT_TRUE(read);
    EXPECT_TRUE((*read)["Big"].isOpaque());
    EXPECT_TRUE((*read)["Edge"].isOpaque());
    EXPECT_TRUE((*read)["Uid"].isOpaque());
    EXPECT_EQ((*read)["Max"], Value(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ((*read)["Min"], Value(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ((*read)["Small"], Value(-1));
    // The string is built with an explicit length of 3, since a plain literal would stop at the
    // NUL.
    EXPECT_EQ((*read)["Text"], Value(std::string("a\0b", 3)));

    (*read)["Added"] = "x";
    // Writing back with a key added must carry the opaque Big, Edge and Uid values as they stood.
    // The Python check compares the whole dictionary, so any change to them fails.
    ASSERT_TRUE(writePropertyListFile("/big.plist", *read));
    auto check = runPython(device.root(), R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
want = {"Big": 2**64 - 1, "Edge": 2**63, "Max": 2**63 - 1, "Min": -2**63, "Small": -1, "Text": "a\x00b",
        "Uid": plistlib.UID(7), "Added": "x"}
print("ok" if d == want else repr(d))
)",
                           {device.host("/big.plist")});
    // The output must be exactly "ok" and a newline; otherwise it shows what plistlib read
    // instead.
    EXPECT_EQ(check.output, "ok\n");
}

// When a kept value and a new one need different things of the form, the form
// that carries both is written: XML integers beyond 64 bits go into the binary
// form as 16-byte integers, and a NaN keeps its sign and payload there. Where
// no form carries both, nothing is written and the merge says so.
TEST_F(PropertyListExactTest, TheFormThatCarriesKeptAndNewValuesIsWritten) {
    CORVANE_REQUIRE_PYTHON();
    auto xml = [](const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries + "</dict>\n</plist>\n";
    };
    // Big, Edge and Low do not fit in 64 bits, and Plain does. The later Python check pins Low to
    // -2**127.
    device.writeHostFile("/wide.plist", xml("<key>Big</key><integer>18446744073709551615</integer>\n"
                                            "<key>Edge</key><integer>9223372036854775808</integer>\n"
                                            "<key>Low</key><integer>-170141183460469231731687303715884105728</integer>\n"
                                            "<key>Plain</key><integer>7</integer>\n"));
    // The new Name and Control strings hold characters that the malformed cases show XML refuses
    // even as references. The merged file must therefore be binary, and the wide integers must go
    // into it as 16-byte integers.
    ASSERT_TRUE(mergeDictionaryFile("/wide.plist", Dictionary{{"Name", "\xEF\xBF\xBF"}, {"Control", "a\x01"}}));
    // `rfind` with position 0 checks only the start of the file for the binary magic "bplist00".
    EXPECT_EQ(device.readHostFile("/wide.plist").rfind("bplist00", 0), 0u);

    // Huge is Low without its sign. Low fits the 16-byte binary integer and Huge does not, so XML
    // alone can carry Huge.
    const std::string huge = xml("<key>Huge</key><integer>170141183460469231731687303715884105728</integer>\n");
    device.writeHostFile("/huge.plist", huge);
    // Name again needs binary while Huge needs XML, so no form carries both and the merge must
    // fail.
    EXPECT_FALSE(mergeDictionaryFile("/huge.plist", Dictionary{{"Name", "\xEF\xBF\xBF"}})) << "beyond 128 bits";
    // A merge that cannot write leaves the file byte for byte as it was.
    EXPECT_EQ(device.readHostFile("/huge.plist"), huge);
    // A plain string fits XML, so the same file merges and Huge stays as written.
    EXPECT_TRUE(mergeDictionaryFile("/huge.plist", Dictionary{{"Name", "plain"}})) << "XML alone still carries it";

    // Builds three NaNs with distinct bits: the usual quiet NaN, one with a payload bit set, and
    // one with the sign bit set.
    auto made = runPython(device.root(), R"(
import plistlib, struct, sys
bits = lambda b: struct.unpack(">d", struct.pack(">Q", b))[0]
d = {"Quiet": bits(0x7FF8000000000000), "Payload": bits(0x7FF8000000000001), "Negative": bits(0xFFF8000000000000)}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(d, f, fmt=plistlib.FMT_BINARY)
)",
                          {device.host("/nan.plist")});
    ASSERT_EQ(made.status, 0) << made.output;
    // Merging must keep all three NaN bit patterns, which the Python check reads back from the
    // merged file.
    ASSERT_TRUE(mergeDictionaryFile("/nan.plist", Dictionary{{"Added", true}}));
    auto quiet = readDictionaryFile("/nan.plist");
    ASSERT_TRUE(quiet);
    (*quiet).erase("Payload");
    (*quiet).erase("Negative");
    ASSERT_TRUE(writePropertyListFile("/quiet.plist", *quiet));
    // Checks that the file starts with the XML declaration, meaning the writer chose XML when
    // every value fits it.
    EXPECT_EQ(device.readHostFile("/quiet.plist").rfind("<?xml", 0), 0u) << "the one quiet NaN is XML's \"nan\"";

    auto check = runPython(device.root(), R"(
import plistlib, struct, sys
bits = lambda v: "%x" % struct.unpack(">Q", struct.pack(">d", v))[0]
w = plistlib.load(open(sys.argv[1], "rb"))
n = plistlib.load(open(sys.argv[2], "rb"))
q = plistlib.load(open(sys.argv[3], "rb"))
print(w["Big"] == 2**64 - 1, w["Edge"] == 2**63, w["Low"] == -2**127, w["Plain"] == 7, w["Name"] == "\uffff",
      w["Control"] == "a\x01")
print(bits(n["Quiet"]), bits(n["Payload"]), bits(n["Negative"]), n["Added"], bits(q["Quiet"]))
)",
                           {device.host("/wide.plist"), device.host("/nan.plist"), device.host("/quiet.plist")});
    ASSERT_EQ(check.status, 0) << check.output;
    // The first line checks every entry of the wide merge. The second checks that each NaN kept
    // its exact bits through the merge, that Added was written, and that the XML quiet NaN reads
    // back as 7ff8000000000000.
    EXPECT_EQ(check.output, "True True True True True True\n7ff8000000000000 7ff8000000000001 fff8000000000000 True "
                            "7ff8000000000000\n");
}

TEST_F(PropertyListExactTest, LibplistReadsWhatWeWriteInBothForms) {
    // Needs no Python: libplist, linked in directly, reads the bytes as a second independent peer.
    Dictionary value{{"Identifiers", Array{Dictionary{{"BundleID", "com.apple.camera"}, {"Password", "1234"}, {"IsFolder", false}}}},
                     {"Negative", -5}, {"Real", 0.25}, {"Text", "h\xC3\xA9llo \xF0\x9F\x98\x80"}, {"Data", Data{{1, 2}}},
                     {"Date", Date{600000000}}, {"Big", 70000}};
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        std::string bytes = serializePropertyList(value, format);
        plist_t root = nullptr;
        // Each form goes to the matching libplist parser. A null `root` means libplist refused the
        // bytes.
        if (format == PropertyListFormat::Xml) plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        else plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        ASSERT_TRUE(root);
        char* text = nullptr;
        // libplist hands back a newly allocated copy of the string, which the caller releases with
        // `free`.
        plist_get_string_val(plist_dict_get_item(root, "Text"), &text);
        ASSERT_TRUE(text);
        EXPECT_STREQ(text, "h\xC3\xA9llo \xF0\x9F\x98\x80");
        std::free(text);
        uint64_t n = 0;
        // libplist reads every integer as unsigned 64 bits, so -5 comes back as its
        // two's-complement bits and the cast restores -5.
        plist_get_uint_val(plist_dict_get_item(root, "Negative"), &n);
        EXPECT_EQ(static_cast<std::int64_t>(n), -5);
        EXPECT_EQ(plist_array_get_size(plist_dict_get_item(root, "Identifiers")), 1u);
        // Frees the whole tree libplist built for this form before the next form is parsed.
        plist_free(root);
    }
}
