#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Device.h"

#include "support/PythonPeer.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace platform;
using corvane::testing::DeviceTest;
using corvane::testing::runPython;

namespace {

Value sampleDictionary() {
    return Dictionary{
        {"Bool", true},
        {"False", false},
        {"Zero", 0},
        {"Negative", -42},
        {"Max", std::numeric_limits<std::int64_t>::max()},
        {"Min", std::numeric_limits<std::int64_t>::min()},
        {"Real", 0.1},
        {"Huge", 1e300},
        {"Text", "Zoo & <apple> \"quoted\" 'single'"},
        {"Empty", ""},
        {"Unicode", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
        {"Data", Data{{0x00, 0x01, 0x7f, 0xff}}},
        {"NoData", Data{}},
        {"Date", Date{600000000}},
        {"List", Array{1, "two", Array{}, Dictionary{}}},
        {"Identifiers", Array{Dictionary{{"BundleID", "com.apple.camera"}, {"Password", "1234"}, {"IsFolder", false}}}},
    };
}

// Hand-made binary property lists, for the shapes no honest writer produces.
struct BinaryPlist {
    std::vector<std::string> objects;
    std::size_t refSize = 2;

    static std::string bigEndian(std::uint64_t v, std::size_t width) {
        std::string out;
        for (std::size_t k = width; k-- > 0;) out += static_cast<char>((v >> (8 * k)) & 0xff);
        return out;
    }
    static std::string header(unsigned type, std::uint64_t count) {
        if (count < 15) return std::string(1, static_cast<char>((type << 4) | count));
        return std::string(1, static_cast<char>((type << 4) | 0xF)) + "\x13" + bigEndian(count, 8);
    }
    std::size_t add(std::string bytes) {
        objects.push_back(std::move(bytes));
        return objects.size() - 1;
    }
    std::size_t string(const std::string& s) { return add(header(0x5, s.size()) + s); }
    std::size_t utf16(const std::u16string& s) {
        std::string bytes = header(0x6, s.size());
        for (char16_t unit : s) bytes += bigEndian(unit, 2);
        return add(bytes);
    }
    std::size_t date(double seconds) {
        std::uint64_t bits;
        std::memcpy(&bits, &seconds, sizeof bits);
        return add("\x33" + bigEndian(bits, 8));
    }
    // An array (0xA) or set (0xC) of references.
    std::size_t container(unsigned type, const std::vector<std::uint64_t>& refs) {
        std::string bytes = header(type, refs.size());
        for (auto r : refs) bytes += bigEndian(r, refSize);
        return add(bytes);
    }
    std::size_t dictionary(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries) {
        std::string bytes = header(0xD, entries.size());
        for (const auto& e : entries) bytes += bigEndian(e.first, refSize);
        for (const auto& e : entries) bytes += bigEndian(e.second, refSize);
        return add(bytes);
    }
    std::string build(std::uint64_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects) {
            offsets.push_back(out.size());
            out += o;
        }
        std::uint64_t table = out.size();
        for (auto off : offsets) out += bigEndian(off, 4);
        out += std::string(6, '\0') + static_cast<char>(4) + static_cast<char>(refSize);
        out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }
};

// A chain of containers, each holding `fanOut` references to the next, ending in
// a string: a few hundred bytes that expand to fanOut^levels nodes. The bombs
// below expand to 15^5 (about 760 000) nodes: well past the reader's budget, yet
// small enough that a reader without the budget fails the test instead of the
// machine.
std::uint64_t referenceChain(BinaryPlist& p, unsigned type, int levels, int fanOut) {
    std::uint64_t first = p.objects.size();
    for (int i = 0; i < levels; ++i) p.container(type, std::vector<std::uint64_t>(fanOut, first + i + 1));
    p.string("x");
    return first;
}

std::string referenceBomb(unsigned type) {
    BinaryPlist p;
    auto chain = referenceChain(p, type, 5, 15);
    auto key = p.string("Identifiers");
    return p.build(p.dictionary({{key, chain}}));
}

// One string of 100 KB, referenced 200 times: 20 MB of text from a 100 KB file.
std::string textBomb() {
    BinaryPlist p;
    auto text = p.string(std::string(100000, 'x'));
    auto list = p.container(0xA, std::vector<std::uint64_t>(200, text));
    auto key = p.string("k");
    return p.build(p.dictionary({{key, list}}));
}

std::string keyBomb() {
    BinaryPlist p;
    auto chain = referenceChain(p, 0xA, 5, 15);
    auto value = p.string("x");
    return p.build(p.dictionary({{chain, value}}));
}

std::string deepBinary(int levels) {
    BinaryPlist p;
    p.refSize = 4;
    auto chain = referenceChain(p, 0xA, levels, 1);
    auto key = p.string("k");
    return p.build(p.dictionary({{key, chain}}));
}

// A dictionary of one key; libplist asserts (and so aborts the reader) on a key
// that holds a NUL.
std::string binaryKey(bool utf16) {
    BinaryPlist p;
    auto key = utf16 ? p.utf16(std::u16string(u"Pass\0word", 9)) : p.string(std::string("Pass\0word", 9));
    auto value = p.string("1234");
    return p.build(p.dictionary({{key, value}}));
}

std::string deepXml(int levels, const std::string& open = "<array>", const std::string& close = "</array>") {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>";
    for (int i = 0; i < levels; ++i) out += open;
    for (int i = 0; i < levels; ++i) out += close;
    return out + "</dict></plist>\n";
}

} // namespace

TEST(PropertyListTest, EveryKindRoundTripsInBothFormats) {
    const Value sample = sampleDictionary();
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        SCOPED_TRACE(format == PropertyListFormat::Xml ? "xml" : "binary");
        std::string bytes = serializePropertyList(sample, format);
        EXPECT_EQ(bytes.rfind(format == PropertyListFormat::Xml ? "<?xml" : "bplist00", 0), 0u);
        auto back = parsePropertyList(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sample);
    }
}

TEST(PropertyListTest, TextThatXmlCannotCarryForcesTheBinaryFormat) {
    struct Case {
        const char* name;
        std::string text;
        bool binary;
    } cases[] = {
        {"plain", "1234", false},
        {"tab and line feed", "a\tb\nc", false},
        {"markup characters", "<&>]]>", false},
        {"control character", "ab\x01" "cd", true},
        {"escape", "\x1b[0m", true},
        {"carriage return", "line\r", true},
        {"NUL", std::string("Pass\0word", 9), true},
        {"non-character", "\xEF\xBF\xBF", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool asKey : {false, true}) {
            Value root = asKey ? Value(Dictionary{{c.text, "v"}}) : Value(Dictionary{{"Password", c.text}});
            std::string bytes = serializePropertyList(root);
            EXPECT_EQ(bytes.rfind("bplist00", 0) == 0, c.binary) << (asKey ? "as key" : "as value");
            auto back = parsePropertyList(bytes);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, root);
        }
    }
}

TEST(PropertyListTest, TextThatIsNotUtf8IsRefusedByTheWriter) {
    // Nothing the readers hand out is ever like this (see validUtf8); a value
    // built with it would not read back equal, so it is never written.
    const std::string cases[] = {"\xFF" "ab", "\xC0\x80", "\xED\xA0\x80", "ab\xE2\x82", "\xF4\x90\x80\x80"};
    for (const auto& text : cases) {
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            EXPECT_EQ(serializePropertyList(Dictionary{{"Name", text}}, format), "");
            EXPECT_EQ(serializePropertyList(Dictionary{{text, "v"}}, format), "");
            EXPECT_EQ(serializePropertyList(Value(Array{Dictionary{{"BundleID", text}}}), format), "");
        }
    }
}

TEST(PropertyListTest, ValidUtf8ReplacesEachMaximalSubpart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\x98\x80", "plain \xC3\xA9 \xF0\x9F\x98\x80"},
        {"\xFF" "ab", "\xEF\xBF\xBD" "ab"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong NUL: two stray bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate half
        {"a\xE2\x82", "a\xEF\xBF\xBD"},                          // cut-off sequence: one
        {"\xE2\x82" "b", "\xEF\xBF\xBD" "b"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    }
}

TEST(PropertyListTest, HostileInputIsUnreadableNotADanger) {
    std::string xml = serializePropertyList(sampleDictionary(), PropertyListFormat::Xml);
    std::string binary = serializePropertyList(sampleDictionary(), PropertyListFormat::Binary);
    std::string badTrailer = binary;
    badTrailer.replace(badTrailer.size() - 8, 8, BinaryPlist::bigEndian(1ull << 40, 8));
    BinaryPlist cycle;
    cycle.container(0xA, {0});
    BinaryPlist hugeCount;
    hugeCount.add(BinaryPlist::header(0xA, 1ull << 40));

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "this is not a property list"},
        {"binary header alone", "bplist00"},
        {"truncated XML", xml.substr(0, xml.size() / 2)},
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"offset table out of range", badTrailer},
        {"deep XML", deepXml(100000)},
        // Nesting the parser sees but a scan for '<' and '>' alone would not: a
        // '/>' inside a quoted value is no self-closing tag, and a '>' inside a
        // comment or processing instruction does not end it.
        {"deep XML behind quoted '/>'", deepXml(200, "<array a=\"/>\">")},
        {"deep XML with closers in comments", deepXml(200, "<array><!-- > </array> -->")},
        {"deep XML with closers in instructions", deepXml(200, "<array><? > </array> ?>")},
        {"deep binary", deepBinary(100000)},
        {"array reference bomb", referenceBomb(0xA)},
        {"set reference bomb", referenceBomb(0xC)},
        {"reference bomb as a key", keyBomb()},
        {"array holding itself", cycle.build(0)},
        {"shared text expanding past a file's size", textBomb()},
        {"NUL byte in XML", std::string("<plist><dict><key>k</key><string>a") + '\0' + "b</string></dict></plist>"},
        {"NUL as a character reference", "<plist><dict><key>k</key><string>a&#x00;b</string></dict></plist>"},
        {"unknown element", "<plist><dict><key>k</key><strong>a</strong></dict></plist>"},
        {"key without a value", "<plist><dict><key>k</key></dict></plist>"},
        {"two roots", "<plist><dict/><dict/></plist>"},
        {"array claiming 2^40 elements", hugeCount.build(0)},
    };
    for (const auto& c : cases) EXPECT_FALSE(parsePropertyList(c.bytes)) << c.name;
}

// A read of one key builds only that key's value, yet must agree with a whole
// read in every case: damage anywhere in the file, however deep and in whatever
// other key, makes the key absent too.
TEST(PropertyListTest, OneKeyReadsAsTheWholeFileWould) {
    const std::string xml = serializePropertyList(sampleDictionary(), PropertyListFormat::Xml);
    const std::string plist = "<plist version=\"1.0\">";
    auto nestedArrays = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) open += "<array>", close += "</array>";
        return open + close;
    };
    const std::string cases[] = {
        xml,
        serializePropertyList(sampleDictionary(), PropertyListFormat::Binary),
        xml.substr(0, xml.size() / 2),
        "",
        plist + "<array><string>Text</string></array></plist>",
        plist + "<string>Text</string></plist>",
        // damage after, before and inside the wanted key's value
        plist + "<dict><key>Text</key><string>a</string><key>Other</key><strong/></dict></plist>",
        plist + "<dict><key>Other</key><array><dict><key>x</key></dict></array><key>Text</key><string>a</string></dict></plist>",
        plist + "<dict><key>Text</key><array><true/><key>x</key></array></dict></plist>",
        plist + "<dict><key>Other</key><string>a<b/></string><key>Text</key><string>a</string></dict></plist>",
        // nesting past the limit in another key
        plist + "<dict><key>Text</key><string>a</string><key>Deep</key>" + nestedArrays(70) + "</dict></plist>",
        // the last of a repeated key holds; keys written as CDATA or with bytes that are not UTF-8
        plist + "<dict><key>Text</key><string>first</string><key>Text</key><integer>010</integer></dict></plist>",
        plist + "<dict><key>Te<![CDATA[xt]]></key><string>joined</string></dict></plist>",
        plist + "<dict><key>\xFF</key><string>replaced</string><key>Text</key><date>0000-01-01T00:00:00Z</date></dict></plist>",
        plist + "<dict><key>Other</key><integer>12abc</integer></dict></plist>",
        plist + "<dict/></plist>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 200));
        auto whole = parsePropertyList(bytes);
        for (std::string key : {"Text", "Other", "\xEF\xBF\xBD", "Identifiers", "Missing"}) {
            SCOPED_TRACE(key);
            auto one = parseDictionaryKey(bytes, key);
            if (!whole || !whole->isDictionary()) {
                EXPECT_FALSE(one);
                continue;
            }
            ASSERT_TRUE(one);
            EXPECT_EQ(*one, (*whole)[key]);
        }
    }
}

TEST(PropertyListTest, BothFormsAndTheWriterShareOneNestingLimit) {
    // The root is at depth 0; the limit is 64. What the writer accepts, both
    // readers read; what either reader refuses, the writer never writes.
    auto nested = [](int depth) {
        Value v = Array{};
        for (int i = 1; i < depth; ++i) v = Array{v};
        return Value(Dictionary{{"k", v}}); // the innermost array is at `depth`
    };
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        std::string ok = serializePropertyList(nested(64), format);
        ASSERT_NE(ok, "");
        EXPECT_EQ(parsePropertyList(ok), nested(64));
        EXPECT_EQ(serializePropertyList(nested(65), format), "");
    }
    // Files made by others: deepXml(n) and deepBinary(n) hold their deepest value at n and n + 1.
    EXPECT_TRUE(parsePropertyList(deepXml(64)));
    EXPECT_FALSE(parsePropertyList(deepXml(65)));
    EXPECT_TRUE(parsePropertyList(deepBinary(63)));
    EXPECT_FALSE(parsePropertyList(deepBinary(64)));
    // The same nesting with a value only the binary form carries: still readable
    // after the rewrite, which is binary.
    Value deep = nested(64);
    (*deep.asDictionary())["Password"] = "a\x01";
    std::string rewritten = serializePropertyList(deep);
    ASSERT_EQ(rewritten.rfind("bplist00", 0), 0u);
    EXPECT_EQ(parsePropertyList(rewritten), deep);
}

TEST(PropertyListTest, NodeAndSizeLimitsHoldForTheWriterToo) {
    PropertyListLimits limits;
    // The root, its key, the array and its items: one node too many.
    Array many(limits.maxNodes - 2, Value(1));
    EXPECT_EQ(serializePropertyList(Dictionary{{"k", many}}), "");
    many.pop_back();
    std::string ok = serializePropertyList(Dictionary{{"k", many}}, PropertyListFormat::Binary);
    ASSERT_NE(ok, "");
    EXPECT_TRUE(parsePropertyList(ok));
    // Larger than a file the reader accepts.
    EXPECT_EQ(serializePropertyList(Dictionary{{"Blob", Data{std::vector<std::uint8_t>(9u << 20)}}}), "");
}

TEST(PropertyListTest, BinaryKeysAndStringsKeepTheirNul) {
    // libplist aborted on such a key and cut such a string; plistlib and the
    // platform read both whole.
    for (bool utf16 : {false, true}) {
        auto read = parsePropertyList(binaryKey(utf16));
        ASSERT_TRUE(read) << utf16;
        EXPECT_EQ((*read)[std::string("Pass\0word", 9)], Value("1234"));
    }
}

TEST(PropertyListTest, LimitsLeaveHonestFilesAlone) {
    // Nesting well past anything the system writes, and shared references that
    // expand moderately, still read.
    EXPECT_TRUE(parsePropertyList(deepXml(40)));
    EXPECT_TRUE(parsePropertyList(deepBinary(40)));
    BinaryPlist shared;
    auto chain = referenceChain(shared, 0xA, 3, 15); // 15^3 strings
    auto key = shared.string("k");
    auto value = parsePropertyList(shared.build(shared.dictionary({{key, chain}})));
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["k"].asArray()->size(), 15u);

    // Comments, even with an entry commented out, and the usual declarations are
    // no reason to turn a file away.
    auto edited = parsePropertyList("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                    "<!-- edited by hand -->\n"
                                    "<plist version=\"1.0\"><dict><key>k</key><string>a &gt; b</string>\n"
                                    "<!-- <key>Old</key><array><string>gone</string></array> -->\n"
                                    "</dict></plist>\n");
    ASSERT_TRUE(edited);
    EXPECT_EQ(*edited, Value(Dictionary{{"k", "a > b"}}));

    PropertyListLimits small;
    small.maxFileBytes = 64;
    EXPECT_FALSE(parsePropertyList(serializePropertyList(sampleDictionary()), small));
}

TEST(PropertyListTest, DatesOutOfRangeReadAsOpaqueAndWriteBackAsTheyStood) {
    // Only a peer's own keys hold dates; whatever their value, they must not
    // stop the file from being read and written back unchanged.
    BinaryPlist p;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
    const double odd[] = {1e300, -1e300, std::nan(""), kEndOfLatestDate, kEarliestDate - 1, // out of range
                          4e9, -4e9, 600000000.25, kEarliestDate};                              // held
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        auto key = p.string("Date" + std::to_string(i));
        entries.emplace_back(key, p.date(odd[i]));
    }
    auto read = parsePropertyList(p.build(p.dictionary(entries)));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->asDictionary()->size(), std::size(odd));
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        const Value& v = (*read)["Date" + std::to_string(i)];
        SCOPED_TRACE(i);
        if (i < 5) {
            ASSERT_TRUE(v.isOpaque());
            EXPECT_FALSE(v.asDate());
        } else {
            EXPECT_EQ(v, Value(Date{odd[i]}));
        }
    }
    // Opaque binary values and a fraction of a second need the binary form.
    std::string bytes = serializePropertyList(*read);
    ASSERT_EQ(bytes.rfind("bplist00", 0), 0u);
    auto again = parsePropertyList(bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *read);
    // A date out of range that the system itself would write is refused.
    EXPECT_EQ(serializePropertyList(Dictionary{{"When", Date{1e300}}}), "");
    EXPECT_EQ(serializePropertyList(Dictionary{{"When", Date{std::nan("")}}}), "");
}

class PropertyListFileTest : public DeviceTest {};

TEST_F(PropertyListFileTest, DictionaryFilesReadOnlyWithADictionaryRoot) {
    const std::string path = "/var/mobile/Library/Preferences/test.plist";
    struct Case {
        const char* name;
        Value root;
        bool readable;
    } cases[] = {
        {"dictionary", sampleDictionary(), true},
        {"empty dictionary", Dictionary{}, true},
        {"array", Array{Dictionary{{"BundleID", "x"}}}, false},
        {"string", "Approved", false},
        {"integer", 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            ASSERT_TRUE(writePropertyListFile(path, c.root, format));
            auto any = readPropertyListFile(path);
            ASSERT_TRUE(any);
            EXPECT_EQ(*any, c.root);
            auto dict = readDictionaryFile(path);
            EXPECT_EQ(dict.has_value(), c.readable);
            if (dict) {
                EXPECT_EQ(Value(*dict), c.root);
            }
        }
    }
    EXPECT_FALSE(readDictionaryFile("/var/mobile/Library/Preferences/missing.plist"));
}

TEST_F(PropertyListFileTest, OversizeFileIsUnreadable) {
    // A valid dictionary, only too big for a preference file to be honest.
    const std::string path = "/var/mobile/Library/Preferences/big.plist";
    device.writeHostFile(path, serializePropertyList(Dictionary{{"Blob", std::string(9u << 20, 'a')}}));
    EXPECT_FALSE(readDictionaryFile(path));
    device.writeHostFile(path, serializePropertyList(Dictionary{{"Blob", std::string(1u << 20, 'a')}}));
    EXPECT_TRUE(readDictionaryFile(path));
}

TEST_F(PropertyListFileTest, PlistlibReadsWhatWeWrite) {
    CORVANE_REQUIRE_PYTHON();
    Value sample = sampleDictionary();
    ASSERT_TRUE(writePropertyListFile("/written.xml.plist", sample));
    Dictionary withControl = *sample.asDictionary();
    withControl["Password"] = "pa\x01ss\rword";
    withControl["Key\x02"] = "v";
    ASSERT_TRUE(writePropertyListFile("/written.bin.plist", Value(withControl)));
    EXPECT_EQ(device.readHostFile("/written.xml.plist").rfind("<?xml", 0), 0u);
    EXPECT_EQ(device.readHostFile("/written.bin.plist").rfind("bplist00", 0), 0u);

    auto run = runPython(device.root(), R"(
import datetime, plistlib, sys
expected = {
    "Bool": True, "False": False, "Zero": 0, "Negative": -42,
    "Max": 2**63 - 1, "Min": -2**63, "Real": 0.1, "Huge": 1e300,
    "Text": "Zoo & <apple> \"quoted\" 'single'", "Empty": "", "Unicode": "h\u00e9llo \U0001F600",
    "Data": b"\x00\x01\x7f\xff", "NoData": b"",
    "Date": datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=600000000),
    "List": [1, "two", [], {}],
    "Identifiers": [{"BundleID": "com.apple.camera", "Password": "1234", "IsFolder": False}],
}
with open(sys.argv[1], "rb") as f:
    xml = plistlib.load(f)
with open(sys.argv[2], "rb") as f:
    binary = plistlib.load(f)
control = dict(expected, Password="pa\x01ss\rword", **{"Key\x02": "v"})
print("xml", "ok" if xml == expected else repr(xml))
print("binary", "ok" if binary == control else repr(binary))
)",
                         {device.host("/written.xml.plist"), device.host("/written.bin.plist")});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "xml ok\nbinary ok\n");
}

TEST_F(PropertyListFileTest, WeReadWhatPlistlibWritesIncludingSharedReferences) {
    CORVANE_REQUIRE_PYTHON();
    auto run = runPython(device.root(), R"(
import datetime, plistlib, sys
entry = {"BundleID": "com.apple.mobileslideshow", "Password": "1234", "IsFolder": False}
row = list(range(50))
common = {
    "Identifiers": [entry, entry, entry],       # one object, referenced three times
    "Grid": [row] * 40,                          # 2000 integers from 50 objects
    "Negative": -5, "Max": 2**63 - 1, "Real": 2.5, "True": True,
    "Text": "\u00fcn\u00efcode \U0001F600", "Data": b"\x00\x01", "Empty": {},
    "Date": datetime.datetime(2001, 1, 1, 0, 0, 10),
}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(common, f, fmt=plistlib.FMT_XML)
binary = dict(common, Control="a\x01b",
              Before=datetime.datetime(2000, 12, 31, 23, 59, 58, 500000))
with open(sys.argv[2], "wb") as f:
    plistlib.dump(binary, f, fmt=plistlib.FMT_BINARY)
)",
                         {device.host("/py.xml.plist"), device.host("/py.bin.plist")});
    ASSERT_EQ(run.status, 0) << run.output;

    Array row;
    for (int i = 0; i < 50; ++i) row.push_back(i);
    Value entry = Dictionary{{"BundleID", "com.apple.mobileslideshow"}, {"Password", "1234"}, {"IsFolder", false}};
    Dictionary common{
        {"Identifiers", Array{entry, entry, entry}},
        {"Grid", Array(40, Value(row))},
        {"Negative", -5},
        {"Max", std::numeric_limits<std::int64_t>::max()},
        {"Real", 2.5},
        {"True", true},
        {"Text", "\xC3\xBCn\xC3\xAF" "code \xF0\x9F\x98\x80"},
        {"Data", Data{{0x00, 0x01}}},
        {"Empty", Dictionary{}},
        {"Date", Date{10}},
    };
    auto xml = readDictionaryFile("/py.xml.plist");
    ASSERT_TRUE(xml);
    EXPECT_EQ(Value(*xml), Value(common));

    Dictionary binaryExpected = common;
    binaryExpected["Control"] = "a\x01" "b";
    binaryExpected["Before"] = Date{-1.5};
    auto binary = readDictionaryFile("/py.bin.plist");
    ASSERT_TRUE(binary);
    EXPECT_EQ(Value(*binary), Value(binaryExpected));
}

// A merge copies the values it keeps from the parsed file instead of building
// them, yet must write, byte for byte, what a whole read, a change of the
// dictionary and a fresh write would; a file that does not read, damaged even in
// a key the merge replaces or takes out, is never replaced.
TEST_F(PropertyListFileTest, MergeWritesWhatAWholeReadAndWriteWould) {
    const std::string path = "/var/mobile/Library/Preferences/merge.plist";
    const std::string plist = "<plist version=\"1.0\">";
    const std::string xml = serializePropertyList(sampleDictionary());
    const std::size_t maxNodes = PropertyListLimits{}.maxNodes;
    std::string atNodeLimit = plist + "<dict><key>k</key><array>"; // the root, the key, the array and its items
    for (std::size_t i = 0; i + 3 < maxNodes; ++i) atNodeLimit += "<true/>";
    atNodeLimit += "</array></dict></plist>";
    const std::optional<std::string> files[] = {
        std::nullopt, // no file yet
        xml,
        serializePropertyList(sampleDictionary(), PropertyListFormat::Binary),
        plist + "<dict/></plist>",
        // keys out of order and repeated, at the root and deeper
        plist + "<dict><key>b</key><integer>1</integer><key>a</key><dict><key>z</key><true/><key>y</key>"
                "<false/><key>z</key><string>last</string></dict><key>b</key><integer>2</integer></dict></plist>",
        // keys that are not UTF-8 or written in pieces; one becomes a key that is already there
        plist + "<dict><key>\xEF\xBF\xBD</key><string>first</string><key>\xFF</key><string>second</string>"
                "<key>Te<![CDATA[xt]]><!-- c --></key><string>a<![CDATA[<b>]]>c&amp;d</string></dict></plist>",
        // what the platform cannot hold, kept as it stood; what it can, kept as it reads
        plist + "<dict><key>Octal</key><integer>010</integer><key>Hex</key><integer>0x1F</integer>"
                "<key>Junk</key><integer>12abc</integer><key>Big</key><integer>99999999999999999999</integer>"
                "<key>Year0</key><date>0000-01-01T00:00:00Z</date><key>Year1</key><date> 0001-01-01T00:00:00Z </date>"
                "<key>BadData</key><data>AB=C</data><key>Data</key><data> AAEC\n/w== </data>"
                "<key>Real</key><real>+1E3</real><key>Nan</key><real>nan</real><key>Text</key><string>\xFF" "ab</string>"
                "<key>Yes</key><true>ignored</true><key>Empty</key><array>\n\t</array><key>Blank</key><dict></dict>"
                "</dict></plist>",
        // text only the binary form carries, beside values both forms carry
        plist + "<dict><key>Ctl</key><string>a&#1;b</string><key>Cr</key><string>a&#13;b</string>"
                "<key>n</key><integer>3</integer></dict></plist>",
        // text only the binary form carries beside a value only the XML form keeps: no form holds both
        plist + "<dict><key>Ctl</key><string>a&#1;b</string><key>Octal</key><integer>010</integer></dict></plist>",
        deepXml(64),
        atNodeLimit,
        // damaged: in a key the merges replace or take out, deeper, or no dictionary at all
        plist + "<dict><key>Text</key><string>a<b/></string><key>n</key><integer>1</integer></dict></plist>",
        plist + "<dict><key>b</key><array><dict><key>x</key></dict></array></dict></plist>",
        plist + "<dict><key>b</key><integer>1</integer><key>Text</key><strong/></dict></plist>",
        deepXml(65),
        plist + "<array/></plist>",
        xml.substr(0, xml.size() / 2),
        "",
    };
    struct Change {
        const char* name;
        Dictionary set;
        std::vector<std::string> erase;
    };
    const Change changes[] = {
        {"set a new key", {{"LockSelf", true}}, {}},
        {"replace a key", {{"Text", "new"}, {"b", Array{1, Dictionary{{"k", "v"}}}}}, {}},
        {"take keys out", {}, {"Text", "b", "Missing"}},
        {"take every key out", {}, {"a", "b", "k", "n", "Ctl", "Cr", "Octal", "\xEF\xBF\xBD", "Text"}},
        {"set and take out one key", {{"Text", "kept"}}, {"Text"}},
        {"set text only binary carries", {{"Password", "a\x01"}}, {}},
        {"set an empty list and dictionary", {{"A", Array{}}, {"D", Dictionary{}}}, {}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file ? file->substr(0, 160) : "(no file)");
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            std::filesystem::remove(Device::hostPath(path));
            if (file) device.writeHostFile(path, *file);

            std::optional<Dictionary> expected = file ? std::nullopt : std::optional<Dictionary>(Dictionary{});
            if (file) {
                if (auto root = parsePropertyList(*file); root && root->isDictionary()) expected = *root->asDictionary();
            }
            std::string want;
            if (expected) {
                for (const auto& key : change.erase) expected->erase(key);
                for (const auto& [key, value] : change.set) (*expected)[key] = value;
                want = serializePropertyList(*expected);
            }

            const bool written = mergeDictionaryFile(path, change.set, change.erase);
            EXPECT_EQ(written, !want.empty());
            if (!want.empty()) {
                EXPECT_EQ(device.readHostFile(path), want);
            } else if (file) {
                EXPECT_EQ(device.readHostFile(path), *file) << "a file that was not merged stays as it was";
            } else {
                EXPECT_FALSE(std::filesystem::exists(Device::hostPath(path)));
            }
        }
    }
}
