/*
 * Checks the fuzz targets run on what the readers hand out. A failed check prints its name to
 * stderr and aborts, so the fuzzer records it as a crash. Values are walked recursively: arrays by
 * position, dictionaries key by key in iteration order.
 */
#include "FuzzSupport.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/PromptView.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane::fuzz {

using platform::Value;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void dismissAllPrompts() {
    auto& prompts = platform::Application::shared().prompts();
    while (!prompts.empty()) {
        std::size_t before = prompts.size();
        auto top = prompts.back();
        top->dismissWithClickedButtonIndex(top->cancelButtonIndex(), false);
        // Each dismissal must shrink the stack; otherwise this loop would never end.
        require(prompts.size() < before, "a prompt closes when dismissed");
    }
}

bool wellFormed(const Value& v) {
    if (auto s = v.asString()) return platform::isValidUtf8(*s);
    if (auto d = v.asDate())
        return d->secondsSinceReference >= platform::kEarliestDate && d->secondsSinceReference < platform::kEndOfLatestDate;
    if (auto a = v.asArray()) {
        for (const auto& item : *a)
            if (!wellFormed(item)) return false;
    }
    if (auto d = v.asDictionary()) {
        for (const auto& [key, item] : *d)
            if (!platform::isValidUtf8(key) || !wellFormed(item)) return false;
    }
    // Arrays and dictionaries reach this line only after all their items pass; only an absent
    // value fails here.
    return !v.isAbsent();
}

bool sameValue(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    // Every bit of a real, a NaN's sign and payload included.
    if (auto r = a.asReal()) return std::bit_cast<std::uint64_t>(*r) == std::bit_cast<std::uint64_t>(*b.asReal());
    // An XML integer beyond 64 bits is the binary form's 16-byte integer of the same value.
    if (auto o = a.asOpaque(); o && o->form != b.asOpaque()->form) {
        // If neither side is an XmlInteger, xml becomes b and the form check below rejects the
        // pair.
        const platform::Opaque* xml = o->form == platform::Opaque::Form::XmlInteger ? o : b.asOpaque();
        const platform::Opaque* binary = xml == o ? b.asOpaque() : o;
        auto wide = platform::BinaryPropertyList::wideInteger(xml->bytes);
        return xml->form == platform::Opaque::Form::XmlInteger && binary->form == platform::Opaque::Form::Binary && wide &&
               *wide == binary->bytes;
    }
    if (auto l = a.asArray()) {
        const auto& m = *b.asArray();
        if (l->size() != m.size()) return false;
        for (std::size_t i = 0; i < l->size(); ++i)
            if (!sameValue((*l)[i], m[i])) return false;
        return true;
    }
    if (auto l = a.asDictionary()) {
        const auto& m = *b.asDictionary();
        if (l->size() != m.size()) return false;
        // Sizes match, so both are walked in lockstep; equal dictionaries must iterate their keys
        // in the same order.
        for (auto i = l->begin(), j = m.begin(); i != l->end(); ++i, ++j)
            if (i->first != j->first || !sameValue(i->second, j->second)) return false;
        return true;
    }
    // All other kinds, opaques of the same form included, use the value's own equality.
    return a == b;
}

} // namespace corvane::fuzz
