/*
 * Checks the parsing of a member name into a numeric id and the rendering of a JSON value as
 * UTF-16 text. Rendering returns 0 for a text, 1 for null and a negative code for failure. Several
 * tests start with "old" in the output string, to show that it is replaced even when the call
 * fails.
 */
#include "base/text/text_table_value.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The value counts only when ok is true; blank separates an empty key from a malformed one.
struct KeyCase {
    std::string text;
    bool ok;
    bool blank;
    std::int32_t value;
};

TEST(TableKey, ReadsWholeNumbersBetweenBlanks) {
    // Blanks are spaces and tabs, not newlines. Leading zeros stay decimal, and one step beyond
    // either end of the 32-bit range fails instead of wrapping.
    const KeyCase cases[] = {
        {"7", true, false, 7},
        {" \t12\t ", true, false, 12},
        {"007", true, false, 7},
        {"-0", true, false, 0},
        {"-3", true, false, -3},
        {"2147483647", true, false, 2147483647},
        {"-2147483648", true, false, std::numeric_limits<std::int32_t>::min()},
        {"", false, true, 0},
        {" \t ", false, true, 0},
        {"2147483648", false, false, 0},
        {"-2147483649", false, false, 0},
        {"99999999999999999999999", false, false, 0},
        {"+5", false, false, 0},
        {"-", false, false, 0},
        {"- 5", false, false, 0},
        {"1 2", false, false, 0},
        {"0x10", false, false, 0},
        {"5\n", false, false, 0},
        {"x", false, false, 0},
    };
    for (const KeyCase& c : cases) {
        const TableKey key = ParseTableKey(c.text.data(), c.text.size());
        EXPECT_EQ(key.ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(key.blank, c.blank) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(key.value, c.value) << '"' << c.text << '"';
        }
    }
    // A null pointer counts as blank whatever the length says.
    EXPECT_TRUE(ParseTableKey(nullptr, 5).blank);
}

TEST(TableKey, LengthBoundsTheText) {
    const char text[] = "12345";
    const TableKey key = ParseTableKey(text, 2);
    EXPECT_TRUE(key.ok);
    EXPECT_EQ(key.value, 12);
}

struct ValueCase {
    json value;
    std::u16string text;
};

TEST(ValueText, RendersEachKindOfValue) {
    // Nested strings lose their quotes, and floating-point numbers keep six significant digits.
    // Null prints as a word inside an array, unlike a null on its own. Members come out in key
    // order because the JSON library sorts them.
    const ValueCase cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9 \xE3\x81\x82", u"caf\u00E9 \u3042"},
        {12, u"12"},
        {-7, u"-7"},
        {std::numeric_limits<std::uint64_t>::max(), u"18446744073709551615"},
        {true, u"1"},
        {false, u"0"},
        {1.5, u"1.5"},
        {0.1, u"0.1"},
        {1e20, u"1e+20"},
        {123456789.0, u"1.23457e+08"},
        {json::array({1, "a", nullptr}), u"[1,a,null]"},
        {json::array(), u"[]"},
        {json::object(), u"{}"},
        {{{"a", 1}}, u"{a:1}"},
        {{{"b", json::array({true})}, {"a", json::object()}}, u"{a:{},b:[1]}"},
        {json::binary({1, 2}), u"{\"bytes\":[1,2],\"subtype\":null}"},
    };
    for (const ValueCase& c : cases) {
        std::u16string text = u"old";
        EXPECT_EQ(ValueToText(c.value, text), 0) << c.value.dump();
        EXPECT_EQ(text, c.text) << c.value.dump();
    }
}

TEST(ValueText, NullIsAnEmptyTextWithResultOne) {
    std::u16string text = u"old";
    EXPECT_EQ(ValueToText(json(nullptr), text), 1);
    EXPECT_EQ(text, u"");
}

TEST(ValueText, InvalidUtf8FailsWithAnEmptyText) {
    // The bad bytes sit in a plain string, an array element and an object key.
    for (const json& value : {json(std::string("ab\xFF")), json::array({std::string("\xC3")}),
                              json{{std::string("\xFE"), 1}}}) {
        std::u16string text = u"old";
        // The message needs the replace handler, since a plain dump throws on invalid UTF-8.
        EXPECT_LT(ValueToText(value, text), 0)
            << value.dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(text, u"");
    }
}

TEST(EntryText, ArrayGivesItsFirstElement) {
    std::u16string text;
    EXPECT_EQ(EntryText(json::array({"first", "second"}), text), 0);
    EXPECT_EQ(text, u"first");
    // The first element decides even when it is null; the second is not tried.
    EXPECT_EQ(EntryText(json::array({nullptr, "second"}), text), 1);
    EXPECT_EQ(text, u"");
    // One level is unwrapped, so the inner array is rendered whole.
    EXPECT_EQ(EntryText(json::array({json::array({1, 2})}), text), 0);
    EXPECT_EQ(text, u"[1,2]");
    EXPECT_EQ(EntryText(json(3), text), 0);
    EXPECT_EQ(text, u"3");
}

TEST(EntryText, EmptyArrayIsOutOfBounds) {
    std::u16string text = u"old";
    EXPECT_EQ(EntryText(json::array(), text), E_BOUNDS);
    EXPECT_EQ(text, u"");
}

}  // namespace
