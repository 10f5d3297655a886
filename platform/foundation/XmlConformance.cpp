/*
 * Prepares XML bytes for building and checks them in two steps. toUtf8 brings the bytes to UTF-8,
 * guided by the byte-order mark and the declared encoding. check then runs Scanner once over the
 * text and refuses documents that are not well-formed, that declare entities, or whose start is
 * neither a declaration nor "<plist". Scanner moves one cursor p_ through the prolog, the root
 * element and what follows it. Every tag, comment, instruction, declaration and parenthesised
 * group counts toward maxTags in found.tags. found.markupInText records comments, CDATA or
 * instructions found inside the root; start and end tag names are never matched against each
 * other.
 */
#include "platform/foundation/XmlConformance.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Every byte from 0x80 up counts as a name character, so the bytes of a non-ASCII UTF-8 name
    // pass without being decoded.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, which is enough for "xml" and the encoding names compared
        // against.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// What each byte asks of the scan: nothing, the start of markup, a reference,
// a possible "]]>", a control character XML forbids, or the first byte of
// U+FFFE and U+FFFF (EF BF BE, EF BF BF).
enum Byte : std::uint8_t { Plain, Open, Amp, Bracket, Control, Ef };

// Entries left at zero are Plain, so every byte not set below is skipped over by the scan.
constexpr std::array<std::uint8_t, 256> kBytes = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = Control;
    // Tab, newline and carriage return are the only controls XML allows, so they are set back to
    // Plain.
    t['\t'] = t['\n'] = t['\r'] = Plain;
    t['<'] = Open;
    t['&'] = Amp;
    t[']'] = Bracket;
    t[0xEF] = Ef;
    return t;
}();

bool nonCharacterAt(const char* p, const char* end) {
    // p[0] is already known to be EF; masking the last byte with FE accepts both BE and BF.
    return end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF && (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE;
}

// Characters XML allows, where no markup is looked for.
bool allowedRun(const char* p, const char* end) {
    for (; p < end; ++p) {
        const std::uint8_t k = kBytes[static_cast<unsigned char>(*p)];
        if (k == Control || (k == Ef && nonCharacterAt(p, end))) return false;
    }
    return true;
}

bool allowedCharacter(std::uint32_t c) {
    // Surrogates D800..DFFF and the values FFFE and FFFF fall outside these ranges, so &#xD800; is
    // refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The XML declaration at the start of a document, when there is one: version
// 1.x, then an optional encoding and standalone, in that order. False when it
// is malformed; `encoding` is empty when none is declared.
bool declaration(std::string_view doc, bool& present, std::string_view& encoding) {
    // A space must follow "<?xml", so "<?xml-stylesheet" is not taken for the declaration.
    present = doc.size() > 5 && doc.compare(0, 5, "<?xml") == 0 && isSpace(doc[5]);
    encoding = {};
    if (!present) return true;
    std::size_t end = doc.find("?>");
    if (end == std::string_view::npos) return false;
    std::string_view rest = doc.substr(5, end - 5);
    // Reads one pseudo-attribute at the front of rest and then cuts it off, so version, encoding
    // and standalone can only match in that order.
    auto pseudo = [&](std::string_view name, std::string_view& value) {
        std::size_t i = 0;
        while (i < rest.size() && isSpace(rest[i])) ++i;
        // i == 0 means no space came before the name, which XML requires.
        if (i == 0 || rest.compare(i, name.size(), name) != 0) return false;
        i += name.size();
        while (i < rest.size() && isSpace(rest[i])) ++i;
        if (i >= rest.size() || rest[i] != '=') return false;
        ++i;
        while (i < rest.size() && isSpace(rest[i])) ++i;
        if (i >= rest.size() || (rest[i] != '"' && rest[i] != '\'')) return false;
        // The value ends at the same quote character that opened it.
        std::size_t close = rest.find(rest[i], i + 1);
        if (close == std::string_view::npos) return false;
        value = rest.substr(i + 1, close - i - 1);
        rest.remove_prefix(close + 1);
        return true;
    };
    std::string_view version, standalone;
    // The version needs "1." and then at least one digit, so "1.0" and "1.1" pass while "1." and
    // "2.0" fail.
    if (!pseudo("version", version) || version.size() < 3 || version.compare(0, 2, "1.") != 0) return false;
    for (char c : version.substr(2))
        if (c < '0' || c > '9') return false;
    // When the next pseudo-attribute is not encoding, rest is left unchanged and the encoding
    // stays empty.
    if (pseudo("encoding", encoding)) {
        if (encoding.empty() || !((encoding[0] >= 'A' && encoding[0] <= 'Z') || (encoding[0] >= 'a' && encoding[0] <= 'z')))
            return false;
        // After a first letter, only ASCII name characters other than ':' are allowed (letters,
        // digits, '.', '_', '-').
        for (char c : encoding)
            if (!(isNameChar(c) && static_cast<unsigned char>(c) < 0x80) || c == ':') return false;
    }
    if (pseudo("standalone", standalone) && standalone != "yes" && standalone != "no") return false;
    // Only space may remain before "?>", so an unknown pseudo-attribute or a wrong order fails
    // here.
    for (char c : rest)
        if (!isSpace(c)) return false;
    return true;
}

bool convert(const char* from, std::string_view in, std::string& out) {
    iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // For these sources each input byte yields at most three UTF-8 bytes, so the buffer cannot run
    // short.
    out.assign(in.size() * 3 + 4, '\0');
    // iconv's signature takes char**, but the input is only read.
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    // An invalid or incomplete sequence fails the whole conversion; a converted prefix is never
    // kept.
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    return true;
}

// One pass over a UTF-8 document, as an XML 1.0 reader checks it for being
// well-formed; pugixml then builds it and checks that tags match.
class Scanner {
public:
    Scanner(std::string_view doc, std::size_t maxTags, XmlConformance::Found& found)
        : p_(doc.data()), end_(doc.data() + doc.size()), maxTags_(maxTags), found_(found) {}

    bool document() {
        bool present;
        std::string_view encoding;
        // A malformed declaration fails the document before anything else is read.
        if (!declaration(std::string_view(p_, end_ - p_), present, encoding)) return false;
        if (present) {
            p_ += std::string_view(p_, end_ - p_).find("?>") + 2; // found by declaration()
        } else if (!at("<plist")) {
            return false; // the platform's peers read nothing else
        }
        bool doctype = false;
        // The prolog allows any number of comments and instructions and at most one DOCTYPE, up to
        // the first start tag.
        for (;;) {
            skipSpace();
            // Text that ends before any element has no root, so it fails.
            if (p_ == end_) return false;
            if (Misc item = misc(); item != Misc::None) {
                if (item == Misc::Malformed) return false;
            } else if (at("<!DOCTYPE")) {
                if (doctype || !documentType()) return false;
                doctype = true;
            } else if (*p_ == '<' && end_ - p_ > 1 && isNameStart(p_[1])) {
                break;
            } else {
                return false;
            }
        }
        if (!content()) return false;
        for (;;) {
            skipSpace();
            if (p_ == end_) return true;
            // Anything else is a second element, or text, after the root.
            if (misc() != Misc::Read) return false;
        }
    }

private:
    const char* p_;
    const char* end_;
    std::size_t maxTags_;
    XmlConformance::Found& found_;
    // The attribute names of the current start tag, kept as views into the document, are used to
    // refuse duplicates.
    std::vector<std::string_view> attributes_;

    bool at(std::string_view s) const {
        return static_cast<std::size_t>(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }

    bool skipSpace() {
        const char* from = p_;
        while (p_ < end_ && isSpace(*p_)) ++p_;
        return p_ != from;
    }

    // The count goes up before each construct is read, so with maxTags 2 the third construct
    // fails.
    bool tag() { return ++found_.tags <= maxTags_; }

    // Moves past `stop`, the characters before it checked.
    bool through(std::string_view stop) {
        // The first occurrence of stop ends the construct, so an instruction or CDATA section
        // cannot contain its own terminator.
        std::string_view rest(p_, end_ - p_);
        std::size_t at = rest.find(stop);
        if (at == std::string_view::npos || !allowedRun(p_, p_ + at)) return false;
        p_ += at + stop.size();
        return true;
    }

    std::string_view name() {
        const char* from = p_;
        // On failure the view is empty and p_ has not moved; callers treat an empty name as an
        // error.
        if (p_ == end_ || !isNameStart(*p_)) return {};
        while (p_ < end_ && isNameChar(*p_)) ++p_;
        return std::string_view(from, p_ - from);
    }

    // A comment or processing instruction, the markup that may stand on either
    // side of the root element.
    enum class Misc { None, Read, Malformed };
    Misc misc() {
        if (at("<!--")) return comment() ? Misc::Read : Misc::Malformed;
        if (at("<?")) return instruction() ? Misc::Read : Misc::Malformed;
        return Misc::None;
    }

    bool comment() {
        if (!tag()) return false;
        p_ += 4;
        // "--" ends a comment and must be followed by '>'.
        std::string_view rest(p_, end_ - p_);
        // The first "--" must close the comment: in "<!-- a -- b -->" it is followed by a space,
        // so the comment fails.
        std::size_t dashes = rest.find("--");
        if (dashes == std::string_view::npos || dashes + 2 >= rest.size() || rest[dashes + 2] != '>' ||
            !allowedRun(p_, p_ + dashes))
            return false;
        p_ += dashes + 3;
        return true;
    }

    bool instruction() {
        if (!tag()) return false;
        p_ += 2;
        // A target matching "xml" in any case, or a missing target, fails; the declaration was
        // consumed earlier only at the very start.
        std::string_view target = name();
        // The declaration belongs at the very start only.
        if (target.empty() || equalsIgnoringCase(target, "xml")) return false;
        if (at("?>")) {
            p_ += 2;
            return true;
        }
        // Target and data must be separated by space: "<?pi?>" passes, while "<?pi!data?>" stops
        // at '!' and fails.
        if (!skipSpace()) return false;
        return through("?>");
    }

    // A document type declaration: a name, an optional external identifier,
    // which is let be, and an optional internal subset.
    bool documentType() {
        if (!tag()) return false;
        p_ += 9;
        // The root name is read for its form only and is not compared with the root element.
        if (!skipSpace() || name().empty()) return false;
        // Whether space followed the name is recorded first, because PUBLIC and SYSTEM require it.
        const bool spaced = skipSpace();
        if (at("PUBLIC") || at("SYSTEM")) {
            if (!spaced || !externalID(false)) return false;
            skipSpace();
        }
        if (p_ < end_ && *p_ == '[') {
            ++p_;
            if (!internalSubset()) return false;
            // internalSubset returns with p_ on ']', which this steps over.
            ++p_;
            skipSpace();
        }
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    // "SYSTEM" and its literal, or "PUBLIC" and its two; a notation may give
    // the public literal alone.
    bool externalID(bool publicAlone) {
        // "PUBLIC" and "SYSTEM" are both six characters long, so one skip serves either.
        const bool isPublic = at("PUBLIC");
        p_ += 6;
        if (!skipSpace()) return false;
        if (!isPublic) return literal(false);
        if (!literal(true)) return false;
        const char* before = p_;
        const bool spaced = skipSpace();
        // A system literal is read only when space and a quote follow; otherwise p_ goes back so
        // the caller still sees the space.
        if (spaced && p_ < end_ && (*p_ == '"' || *p_ == '\'')) return literal(false);
        p_ = before;
        // After PUBLIC a DOCTYPE needs the system literal as well, while a notation may end after
        // the public one.
        return publicAlone;
    }

    // The internal subset up to its ']': comments, instructions and the
    // declarations of elements, attribute lists and notations, which a
    // non-validating reader checks and lets be. Entity declarations and
    // parameter-entity references are refused: they change what the document
    // says, and the platform's peers refuse every entity declaration.
    bool internalSubset() {
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            // ']' ends the subset and is left for documentType to step over.
            if (*p_ == ']') return true;
            if (at("<!--")) {
                if (!comment()) return false;
            } else if (at("<?")) {
                if (!instruction()) return false;
            } else if (at("<!ELEMENT")) {
                // 9 and 10 are the lengths of "<!ELEMENT", "<!ATTLIST" and "<!NOTATION".
                if (!declarationStart(9) || !contentSpec()) return false;
                if (!declarationEnd()) return false;
            } else if (at("<!ATTLIST")) {
                // attributeDefinitions consumes the closing '>' itself, so no declarationEnd
                // follows it.
                if (!declarationStart(9) || !attributeDefinitions()) return false;
            } else if (at("<!NOTATION")) {
                if (!declarationStart(10) || !skipSpace() || !(at("PUBLIC") || at("SYSTEM")) || !externalID(true))
                    return false;
                if (!declarationEnd()) return false;
            } else {
                return false; // an entity declaration, a parameter-entity reference, or junk
            }
        }
    }

    // "<!KEYWORD", space and the declared name.
    bool declarationStart(std::size_t keyword) {
        if (!tag()) return false;
        p_ += keyword;
        return skipSpace() && !name().empty();
    }

    bool declarationEnd() {
        skipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    bool keyword(std::string_view word) {
        if (!at(word)) return false;
        const char* after = p_ + word.size();
        // A keyword must end at a name boundary, so "ID" never matches the start of "IDREF" and
        // "ANY" never matches "ANYTHING".
        if (after < end_ && isNameChar(*after)) return false;
        p_ = after;
        return true;
    }

    bool quantifier() {
        if (p_ < end_ && (*p_ == '?' || *p_ == '*' || *p_ == '+')) ++p_;
        return true;
    }

    // EMPTY, ANY, mixed content or a content model of names.
    bool contentSpec() {
        if (!skipSpace()) return false;
        if (keyword("EMPTY") || keyword("ANY")) return true;
        if (p_ == end_ || *p_ != '(') return false;
        const char* open = p_;
        ++p_;
        skipSpace();
        // Without #PCDATA, p_ goes back to '(' so that contentParticle reads the whole group.
        if (!at("#PCDATA")) {
            p_ = open;
            return contentParticle(0);
        }
        p_ += 7;
        bool names = false;
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ')') {
                ++p_;
                // Mixed content that lists names must end ")*", while "(#PCDATA)" may drop the
                // star: "(#PCDATA|a)" fails and "(#PCDATA)" passes.
                if (p_ < end_ && *p_ == '*') {
                    ++p_;
                    return true;
                }
                return !names;
            }
            if (*p_ != '|') return false;
            ++p_;
            skipSpace();
            if (name().empty()) return false;
            names = true;
        }
    }

    // A name or a parenthesised choice or sequence, with its quantifier; the
    // nesting is bounded by the tag limit.
    bool contentParticle(std::size_t depth) {
        if (p_ < end_ && *p_ == '(') {
            // Each group counts as a tag, and nesting deeper than 256 fails, so recursion stays
            // bounded even under a large tag limit.
            if (!tag() || depth > 256) return false;
            ++p_;
            char separator = 0;
            for (;;) {
                skipSpace();
                if (!contentParticle(depth + 1)) return false;
                skipSpace();
                if (p_ == end_) return false;
                if (*p_ == ')') {
                    ++p_;
                    return quantifier();
                }
                // A group uses one kind of separator: "(a,b|c)" fails at '|' because ',' came
                // first.
                if ((*p_ != '|' && *p_ != ',') || (separator && *p_ != separator)) return false;
                separator = *p_++;
            }
        }
        // A leaf is a name followed by an optional quantifier.
        return !name().empty() && quantifier();
    }

    // Attribute definitions up to the declaration's '>': each a name, a type
    // and a default, whose value may hold only the references XML allows.
    bool attributeDefinitions() {
        for (;;) {
            const bool spaced = skipSpace();
            if (p_ < end_ && *p_ == '>') {
                ++p_;
                return true;
            }
            if (!spaced || name().empty() || !skipSpace()) return false;
            if (keyword("CDATA") || keyword("IDREFS") || keyword("IDREF") || keyword("ID") || keyword("ENTITIES") ||
                keyword("ENTITY") || keyword("NMTOKENS") || keyword("NMTOKEN")) {
            } else if (keyword("NOTATION")) {
                if (!skipSpace() || !enumeration(false)) return false;
            } else if (!enumeration(true)) {
                return false;
            }
            if (!skipSpace()) return false;
            // #REQUIRED and #IMPLIED take no value. #FIXED needs space before its value; without
            // any keyword a plain default value follows.
            if (keyword("#REQUIRED") || keyword("#IMPLIED")) continue;
            if (keyword("#FIXED") && !skipSpace()) return false;
            if (!attributeValue()) return false;
        }
    }

    // "(a | b)", of names or of name tokens.
    bool enumeration(bool tokens) {
        if (p_ == end_ || *p_ != '(') return false;
        ++p_;
        for (;;) {
            skipSpace();
            const char* from = p_;
            while (p_ < end_ && isNameChar(*p_)) ++p_;
            // Name tokens may begin with any name character, but NOTATION values must begin like a
            // name.
            if (p_ == from || (!tokens && !isNameStart(*from))) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ')') {
                ++p_;
                return true;
            }
            if (*p_ != '|') return false;
            ++p_;
        }
    }

    bool attributeValue() {
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
        const char quote = *p_++;
        while (p_ < end_ && *p_ != quote) {
            const std::uint8_t k = kBytes[static_cast<unsigned char>(*p_)];
            // '<' is refused inside a value, and '&' must open a valid reference.
            if (k == Open || k == Control || (k == Ef && nonCharacterAt(p_, end_))) return false;
            if (k == Amp) {
                if (!reference()) return false;
            } else {
                ++p_;
            }
        }
        if (p_ == end_) return false;
        ++p_;
        return true;
    }

    // A quoted literal of the external identifier; a public one holds only
    // the few characters XML allows there.
    bool literal(bool isPublic) {
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
        const char quote = *p_++;
        const char* from = p_;
        while (p_ < end_ && *p_ != quote) ++p_;
        if (p_ == end_) return false;
        if (isPublic) {
            // A literal quoted with ' ends at the first ', so the apostrophe in this set can only
            // appear in double-quoted literals.
            static constexpr std::string_view kPunctuation = " \r\n-'()+,./:=?;!*#@$_%";
            for (const char* c = from; c < p_; ++c)
                if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                      kPunctuation.find(*c) != std::string_view::npos))
                    return false;
        } else if (!allowedRun(from, p_)) {
            return false;
        }
        ++p_;
        return true;
    }

    // "&name;" for the five predefined entities, or a character reference to a
    // character XML allows.
    bool reference() {
        ++p_;
        if (p_ < end_ && *p_ == '#') {
            ++p_;
            const bool hex = p_ < end_ && *p_ == 'x';
            if (hex) ++p_;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            for (; p_ < end_; ++p_, ++digits) {
                const char c = *p_;
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) break;
                // Past 10FFFF the value stops growing, so long digit runs cannot overflow and
                // still fail allowedCharacter: &#x110000; and &#99999999999; are both refused.
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            }
            // "&#;" and "&#x;" have no digits and fail, as does a reference with no closing ';'.
            if (digits == 0 || p_ == end_ || *p_ != ';' || !allowedCharacter(value)) return false;
            ++p_;
            return true;
        }
        // Only the five predefined entities can be named, because no others may be declared.
        std::string_view entity = name();
        if (p_ == end_ || *p_ != ';') return false;
        ++p_;
        return entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" || entity == "apos";
    }

    // A start tag; `empty` when it closes itself.
    bool startTag(bool& empty) {
        if (!tag()) return false;
        ++p_;
        if (name().empty()) return false;
        // The list is cleared for each start tag, so duplicates are checked within one tag only.
        attributes_.clear();
        for (;;) {
            const bool spaced = skipSpace();
            if (at("/>")) {
                p_ += 2;
                empty = true;
                return true;
            }
            if (at(">")) {
                ++p_;
                empty = false;
                return true;
            }
            // Attributes must be separated by space, so <a x="1"y="2"> fails.
            if (!spaced) return false;
            std::string_view attribute = name();
            if (attribute.empty()) return false;
            // A repeated name, as in <a x="1" x="2">, fails.
            for (std::string_view other : attributes_)
                if (other == attribute) return false;
            attributes_.push_back(attribute);
            skipSpace();
            if (p_ == end_ || *p_ != '=') return false;
            ++p_;
            skipSpace();
            if (!attributeValue()) return false;
        }
    }

    bool endTag() {
        if (!tag()) return false;
        p_ += 2;
        if (name().empty()) return false;
        skipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    // The root element and all it holds.
    bool content() {
        bool empty = false;
        if (!startTag(empty)) return false;
        // depth counts open elements. A self-closing root such as "<plist/>" skips the loop.
        std::size_t depth = empty ? 0 : 1;
        // Runs of Plain bytes, the bulk of the text, are skipped before the switch is reached.
        while (depth > 0) {
            while (p_ < end_ && kBytes[static_cast<unsigned char>(*p_)] == Plain) ++p_;
            if (p_ == end_) return false;
            switch (kBytes[static_cast<unsigned char>(*p_)]) {
            case Open:
                if (end_ - p_ < 2) return false;
                if (p_[1] == '/') {
                    if (!endTag()) return false;
                    --depth;
                } else if (p_[1] == '!' || p_[1] == '?') {
                    // The flag is set as soon as such markup begins inside the root, even if it
                    // then fails to read.
                    found_.markupInText = true;
                    if (at("<!--")) {
                        if (!comment()) return false;
                    } else if (at("<![CDATA[")) {
                        if (!tag()) return false;
                        p_ += 9;
                        // CDATA runs to the first "]]>" with only forbidden characters checked;
                        // any '<' or '&' inside it is text.
                        if (!through("]]>")) return false;
                    } else if (p_[1] == '?') {
                        if (!instruction()) return false;
                    } else {
                        // Any other "<!" in content, a DOCTYPE included, fails.
                        return false;
                    }
                } else {
                    if (!startTag(empty)) return false;
                    if (!empty) ++depth;
                }
                break;
            case Amp:
                if (!reference()) return false;
                break;
            case Bracket:
                // "]]>" is forbidden in text outside CDATA, but a lone ']' is text.
                if (at("]]>")) return false;
                ++p_;
                break;
            case Ef:
                if (nonCharacterAt(p_, end_)) return false;
                ++p_;
                break;
            default: return false; // a control character
            }
        }
        return true;
    }
};

} // namespace

bool XmlConformance::toUtf8(std::string& bytes) {
    // Tests whether the bytes begin with the n-byte mark m.
    const auto mark = [&](const char* m, std::size_t n) { return bytes.size() >= n && bytes.compare(0, n, m, n) == 0; };
    bool present;
    std::string_view encoding;
    // UTF-16 in either byte order is converted without its mark, and a declaration in it may name
    // no encoding or UTF-16 only.
    if (mark("\xFE\xFF", 2) || mark("\xFF\xFE", 2)) {
        std::string out;
        // FE FF marks big-endian and FF FE marks little-endian.
        if (!convert(bytes[0] == '\xFE' ? "UTF-16BE" : "UTF-16LE", std::string_view(bytes).substr(2), out)) return false;
        if (!declaration(out, present, encoding) || (!encoding.empty() && !equalsIgnoringCase(encoding, "UTF-16")))
            return false;
        bytes = std::move(out);
        return true;
    }
    // The UTF-8 mark is removed so that the declaration test sees "<?xml" at offset 0.
    const bool utf8Mark = mark("\xEF\xBB\xBF", 3);
    if (utf8Mark) bytes.erase(0, 3);
    if (!declaration(bytes, present, encoding)) return false;
    // With no declared encoding the text is taken as UTF-8 and left as it is for Scanner.
    if (encoding.empty() || equalsIgnoringCase(encoding, "UTF-8")) return true;
    if (utf8Mark) return false; // a mark that says otherwise than the declaration
    // Declared names accepted besides UTF-8, each paired with the iconv name to convert from; any
    // other name fails.
    static constexpr struct {
        const char* declared;
        const char* converter;
    } kSingleByte[] = {{"ISO-8859-1", "ISO-8859-1"}, {"latin1", "ISO-8859-1"}, {"windows-1252", "WINDOWS-1252"},
                       {"cp1252", "WINDOWS-1252"},   {"US-ASCII", "ASCII"},     {"ascii", "ASCII"}};
    for (const auto& e : kSingleByte) {
        if (!equalsIgnoringCase(encoding, e.declared)) continue;
        std::string out;
        // Conversion from ASCII stops at any byte above 7F, so a document declared ASCII must
        // really be ASCII.
        if (!convert(e.converter, bytes, out)) return false;
        bytes = std::move(out);
        return true;
    }
    return false;
}

bool XmlConformance::check(std::string_view document, std::size_t maxTags, Found& found) {
    // found is reset first, so counts from an earlier check never carry over.
    found = Found{};
    return Scanner(document, maxTags, found).document();
}

} // namespace platform
