#pragma once
// What a conforming XML 1.0 reader (expat, as the platform's peers use) would
// refuse, found before pugixml builds anything: pugixml itself keeps undefined
// entities as text, skips DTDs, accepts content after the root element and
// character references XML forbids. A file refused here counts as damaged, so
// the store never rewrites what a peer cannot read. Text that is not UTF-8 is
// let through (it reads with U+FFFD, as the system has always read it).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class XmlConformance {
public:
    // Turns a document into UTF-8 by its byte-order mark and declared encoding:
    // UTF-8, UTF-16 with its mark, ISO-8859-1, windows-1252 and US-ASCII, through
    // iconv. False for any other encoding, a declaration that contradicts the
    // mark, or bytes the encoding does not have. A UTF-8 mark is taken away.
    static bool toUtf8(std::string& bytes);

    struct Found {
        std::size_t tags = 0;     // every '<' that starts markup
        bool markupInText = false; // a CDATA section, comment or processing instruction inside the root
    };
    // True when the UTF-8 document is well-formed as XML 1.0 reads it, declares
    // no entity and refers to no parameter entity in its DTD (declarations of
    // elements, attribute lists and notations are checked and let be), holds
    // no character or reference XML forbids, and
    // starts with its declaration or its plist element (as the platform's peers
    // require); false as soon as more than maxTags tags are seen.
    static bool check(std::string_view document, std::size_t maxTags, Found& found);
};

} // namespace platform
