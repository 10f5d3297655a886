/*
 * Checks that Value prints as the text a %@ format gives: booleans as 1 and 0, whole doubles
 * without a fraction, and an empty Value as (null). Also checks that the default string comparison
 * orders by UTF-16 code unit.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using platform::Value;

TEST(ValueTest, DescriptionIsTheTextOfPercentAt) {
    struct Case { Value value; const char* text; } cases[] = {
        {Value("abc"), "abc"}, {Value(42), "42"}, {Value(-7), "-7"}, {Value(true), "1"},
        {Value(false), "0"}, {Value(0.5), "0.5"}, {Value(1234.0), "1234"}, {Value(), "(null)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.description(), c.text);
}

TEST(ValueTest, DefaultComparisonIsByCodeUnit) {
    // Case counts here: "Z" sorts before "a" because its code unit is the smaller one.
    EXPECT_LT(platform::compareStrings("Zoo", "apple"), 0);
    EXPECT_GT(platform::compareStrings("b", "B"), 0);
    EXPECT_EQ(platform::compareStrings("same", "same"), 0);
    // A character beyond the basic plane sorts by its surrogate, before U+FF21.
    EXPECT_LT(platform::compareStrings("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"), 0);
    EXPECT_EQ(platform::utf16Length("\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(platform::utf16Length("h\xC3\xA9"), 2u);
}
