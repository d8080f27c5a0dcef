// System queries and fixed answers as script functions: the product's
// names, the language's locale name, and the fixed answers with their
// argument checks.

#include <gtest/gtest.h>

#include <string>

#include "api_fixture.h"
#include "base/lang/language_settings.h"
#include "base/text/product_info.h"
#include "script/api/system_queries.h"

namespace api_system_test {

namespace {

using api_testing::ApiTest;

using ApiSystemTest = ApiTest;

// Runs script chunks through the fixture and compares what comes back, as text, with the C++
// functions behind them or with fixed strings. Eval gives the result of a chunk, ErrorOf gives the
// message of a failed one or an empty text on success, and ArgumentError builds the expected
// message from function name, argument position, type found and type wanted. Two checks go
// straight to tavrin::api instead, for properties that a script result cannot show: a stable data
// pointer and a failed conversion.
TEST_F(ApiSystemTest, QueryNameGivesTheProductTextsByKind) {
    const std::string info = Utf8(GetProductInfo());
    const std::string title = Utf8(GetProductTitle());
    const std::string brand = Utf8(GetProductBrand());
    // An empty product text would equal the answer for an unknown kind, so the comparisons below
    // would prove nothing.
    ASSERT_FALSE(info.empty());
    ASSERT_FALSE(title.empty());
    ASSERT_FALSE(brand.empty());
    EXPECT_EQ(Eval("return _QueryName(1)"), info);
    EXPECT_EQ(Eval("return _QueryName(2)"), title);
    EXPECT_EQ(Eval("return _QueryName(3)"), brand);
    // The kind is truncated toward zero; a numeric text is a number.
    EXPECT_EQ(Eval("return _QueryName(1.9)"), Eval("return _QueryName(1)"));
    EXPECT_EQ(Eval("return _QueryName('3')"), brand);
    // 0.9 and -0.5 truncate to 0 and so count as unknown kinds, 2147483648 is one more than a
    // 32-bit signed integer holds, and 0/0 is NaN. None of them may raise an error.
    for (const char* other : {"0", "4", "-1", "0.9", "-0.5", "2147483648", "0/0"}) {
        // The type is asked for separately, so that the empty answer is known to be a string value
        // and not a missing one.
        EXPECT_EQ(Eval(std::string("return type(_QueryName(") + other + "))"), "string") << other;
        EXPECT_EQ(Eval(std::string("return _QueryName(") + other + ")"), "") << other;
    }
    // The same bytes on every call.
    EXPECT_EQ(tavrin::api::product_name_utf8(2).data(), tavrin::api::product_name_utf8(2).data());
}

TEST_F(ApiSystemTest, QueryNameWantsItsNumber) {
    // A missing argument is reported as "[no object]", while an explicit nil is reported as "nil".
    // The same "[no object]" is the wanted type where a surplus argument is found.
    EXPECT_EQ(ErrorOf("_QueryName()"), ArgumentError("_QueryName", 1, "[no object]", "number"));
    EXPECT_EQ(ErrorOf("_QueryName('one')"), ArgumentError("_QueryName", 1, "string", "number"));
    EXPECT_EQ(ErrorOf("_QueryName(nil)"), ArgumentError("_QueryName", 1, "nil", "number"));
    EXPECT_EQ(ErrorOf("_QueryName(1, 2)"), ArgumentError("_QueryName", 2, "number", "[no object]"));
}

TEST_F(ApiSystemTest, GetLanguageGivesTheLocaleName) {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->tag.empty());
    EXPECT_EQ(Eval("return _GetLanguage()"), Utf8(info->tag));
    EXPECT_EQ(ErrorOf("_GetLanguage(1)"),
              ArgumentError("_GetLanguage", 1, "number", "[no object]"));
}

TEST(ApiSystemLocaleName, EmptyNamesAreEmptyAndUnconvertibleOnesFail) {
    // Starts filled, so that the first case also proves that an empty name overwrites the old
    // content.
    std::string utf8 = "left over";
    EXPECT_TRUE(tavrin::api::locale_name_utf8(u"", utf8));
    EXPECT_EQ(utf8, "");
    EXPECT_TRUE(tavrin::api::locale_name_utf8(u"ja-JP", utf8));
    EXPECT_EQ(utf8, "ja-JP");
    // U+53F0 lies outside ASCII and takes three bytes in UTF-8: E5 8F B0.
    EXPECT_TRUE(tavrin::api::locale_name_utf8(u"zh-Hant-\u53f0", utf8));
    EXPECT_EQ(utf8, "zh-Hant-\xe5\x8f\xb0");
    // A lone surrogate has no UTF-8 form: the binding answers nil.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_FALSE(tavrin::api::locale_name_utf8(lone, utf8));
}

TEST_F(ApiSystemTest, FeatureSwitchesAreOff) {
    for (const char* name : {"IsDebug", "IsCapture", "IsLeague", "IsStreaming", "IsSkipBattle",
                             "IsSkipTrain", "IsEntryRanking", "_IsSteam"}) {
        EXPECT_EQ(Eval(std::string("return ") + name + "()"), "false") << name;
        EXPECT_EQ(ErrorOf(std::string(name) + "(1)"),
                  ArgumentError(name, 1, "number", "[no object]"));
        // A trailing nil still counts as a passed argument, so it is refused like any other value.
        EXPECT_EQ(ErrorOf(std::string(name) + "(nil)"),
                  ArgumentError(name, 1, "nil", "[no object]"));
    }
}

TEST_F(ApiSystemTest, TheSeriesTitlesAnswerFourForThisOne) {
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"_GetCalvora", "0"}, {"_GetOrbelle", "4"}, {"_GetDimmuth", "0"},
        {"_GetFenwake", "0"}, {"_GetGorsel", "0"},  {"_GetHaskeve", "0"},
    };
    // Each function is also called with a surplus string, so a binding that ignores its arguments
    // would not pass.
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(std::string("return ") + c.name + "()"), c.answer) << c.name;
        EXPECT_EQ(ErrorOf(std::string(c.name) + "('x')"),
                  ArgumentError(c.name, 1, "string", "[no object]"));
    }
}

// Both setter calls succeed, the second with a numeric text, yet the getter still answers 0 rather
// than 3 or 2.
TEST_F(ApiSystemTest, BattleSkipModeReadsItsNumberAndKeepsNothing) {
    EXPECT_EQ(ErrorOf("set_btlskipmode_id(3)"), "");
    EXPECT_EQ(ErrorOf("set_btlskipmode_id('2')"), "");
    EXPECT_EQ(Eval("return get_btlskipmode_id()"), "0");
    EXPECT_EQ(Eval("return type(get_btlskipmode_text(3))"), "string");
    EXPECT_EQ(Eval("return get_btlskipmode_text(3)"), "");

    // Both 'x' and '2' are strings, but only a text that converts to a number passes the check;
    // the message names the Lua type of the refused value.
    EXPECT_EQ(ErrorOf("set_btlskipmode_id('x')"),
              ArgumentError("set_btlskipmode_id", 1, "string", "number"));
    EXPECT_EQ(ErrorOf("set_btlskipmode_id()"),
              ArgumentError("set_btlskipmode_id", 1, "[no object]", "number"));
    EXPECT_EQ(ErrorOf("set_btlskipmode_id(1, 2)"),
              ArgumentError("set_btlskipmode_id", 2, "number", "[no object]"));
    EXPECT_EQ(ErrorOf("get_btlskipmode_id(0)"),
              ArgumentError("get_btlskipmode_id", 1, "number", "[no object]"));
    // The text getter needs a number although its answer is empty for 3, and a boolean does not
    // convert to one.
    EXPECT_EQ(ErrorOf("get_btlskipmode_text()"),
              ArgumentError("get_btlskipmode_text", 1, "[no object]", "number"));
    EXPECT_EQ(ErrorOf("get_btlskipmode_text(true)"),
              ArgumentError("get_btlskipmode_text", 1, "boolean", "number"));
}

}  // namespace

}  // namespace api_system_test
