/*
 * Checks the lookup of texts by name, in a table loaded from a JSON section and in the built-in
 * list behind it. GetKeyboardText asks the language file first and turns to the built-in text when
 * the name is absent there or its value cannot be decoded. Other tests load a NamedTextTable
 * straight from a document to see the `missing` flag, the returned pointers and the logged errors.
 */
#include "base/text/named_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/i18n_texts_support.h"
#include "base/text/builtin_texts.h"

namespace i18n_named_texts_test {

namespace {

using i18n_testing::TextTableTest;
using nlohmann::json;

// Null becomes a visible word, because building a std::u16string from a null pointer is undefined
// behaviour.
std::u16string Str(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

using NamedTexts = TextTableTest;

TEST_F(NamedTexts, WithoutAKeyboardSectionTheBuiltInNamesServe) {
    EXPECT_EQ(Str(GetKeyboardText("Yen")), u"\u00A5");
    EXPECT_EQ(Str(GetKeyboardText("_Vk13")), u"Pause");
    EXPECT_EQ(Str(GetKeyboardText("_Vk6E")), u"Num .");
    // This key has no built-in text; the next test shows that a language file can still name it.
    EXPECT_EQ(GetKeyboardText("_Vk20"), nullptr);
    EXPECT_EQ(GetKeyboardText(""), nullptr);
}

TEST_F(NamedTexts, TheLanguageFileNamesKeysFirst) {
    WriteLanguageFile({{"keyboard", {{"_Vk13", "Pausa"}, {"_Vk20", "Espacio"}}}});
    EXPECT_EQ(Str(GetKeyboardText("_Vk13")), u"Pausa");
    EXPECT_EQ(Str(GetKeyboardText("_Vk20")), u"Espacio");
    EXPECT_EQ(Str(GetKeyboardText("_Vk60")), u"Num 0");
    // The asked name is taken as it stands.
    EXPECT_EQ(GetKeyboardText(" _Vk20"), nullptr);
}

TEST_F(NamedTexts, BlankPaddedDuplicateKeepsTheFirstInNameOrder) {
    NamedTextTable table("keyboard");
    // nlohmann::json keeps object members sorted by name, and a blank sorts before an underscore.
    // The padded name is therefore loaded first, and the plain one is logged as its duplicate.
    const json document{{"keyboard", {{"_Vk13", "later"}, {" _Vk13", "earlier"}}}};
    table.load(&document);
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Error: 'lang_en-US.bin': keyboard: _Vk13: "
                                                      u"key_t is duplicated. (before: _Vk13)"});
    // Starts with the opposite of the expected value, so find has to write the flag itself.
    bool missing = true;
    EXPECT_EQ(Str(table.find("_Vk13", missing)), u"earlier");
    EXPECT_FALSE(missing);
}

TEST_F(NamedTexts, FindDecodesOnceAndKeepsTheText) {
    NamedTextTable table("keyboard");
    // An array gives its first element, a number its digits, and an empty array cannot be decoded.
    // The blanks around Code are removed on loading.
    const json document{{"keyboard",
                         {{"Tab", json::array({"Tabulator", "ignored"})},
                          {"Off", nullptr},
                          {"Bad", json::array()},
                          {" Code \t", 42}}}};
    table.load(&document);
    bool missing = true;
    const char16_t* tab = table.find("Tab", missing);
    EXPECT_EQ(Str(tab), u"Tabulator");
    EXPECT_FALSE(missing);
    // Compares the pointers, not the texts: the second lookup must return the same buffer.
    EXPECT_EQ(table.find("Tab", missing), tab);
    EXPECT_EQ(Str(table.find("Code", missing)), u"42");

    EXPECT_EQ(table.find("Off", missing), nullptr);
    EXPECT_FALSE(missing);
    // An unknown name and a null value look alike, a null pointer with `missing` false. Only the
    // undecodable value below gives an empty text with `missing` true.
    EXPECT_EQ(table.find("Unknown", missing), nullptr);
    EXPECT_FALSE(missing);

    EXPECT_EQ(Str(table.find("Bad", missing)), u"");
    EXPECT_TRUE(missing);
    // The repeated lookup must not log again, so the log holds a single error.
    EXPECT_EQ(Str(table.find("Bad", missing)), u"");
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Error: 'lang_en-US.bin': keyboard: Bad: "
                                                      u"Decode error. (0x8000000b)"});
}

TEST_F(NamedTexts, UndecodableValueGivesWayToTheBuiltInText) {
    WriteLanguageFile({{"keyboard", {{"Yen", json::array()}}}});
    EXPECT_EQ(Str(GetKeyboardText("Yen")), u"\u00A5");
}

TEST_F(NamedTexts, SectionThatIsNotAMapMarksTheTableFailed) {
    for (const json& section : {json::array({"a"}), json("text")}) {
        NamedTextTable table("keyboard");
        const json document{{"keyboard", section}};
        table.load(&document);
        EXPECT_EQ(table.state(), -1);
        bool missing = false;
        // In a failed table each lookup sets `missing`, unlike an unknown name in a table that
        // loaded.
        EXPECT_EQ(table.find("a", missing), nullptr);
        EXPECT_TRUE(missing);
    }
}

TEST(BuiltinNamedTexts, SkipsNullPairs) {
    // A pair counts only if it has both a name and a text, so B is not found.
    const BuiltinNamedText pairs[] = {
        {"A", u"a"}, {nullptr, u"lost"}, {"B", nullptr}, {nullptr, nullptr}};
    const BuiltinNamedTextList list{pairs, 4};
    BuiltinNamedTexts texts(list);
    EXPECT_EQ(Str(texts.find("A")), u"a");
    EXPECT_EQ(texts.find("B"), nullptr);
    EXPECT_EQ(texts.find(""), nullptr);
}

}  // namespace

}  // namespace i18n_named_texts_test
