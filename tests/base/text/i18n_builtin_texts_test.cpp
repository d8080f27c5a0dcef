#include "base/text/builtin_texts.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Row {
    std::uint32_t id;
    const char16_t* text;  // null: the entry has no text
};

void ExpectRows(const BuiltinTextList& list, std::uint32_t count, const std::vector<Row>& rows) {
    ASSERT_EQ(list.count, count);
    EXPECT_EQ(list.texts[count - 1], nullptr);
    for (const Row& row : rows) {
        const char16_t* text = list.texts[row.id];
        if (!row.text) {
            EXPECT_EQ(text, nullptr) << "id " << row.id;
        } else {
            ASSERT_NE(text, nullptr) << "id " << row.id;
            EXPECT_EQ(std::u16string(text), std::u16string(row.text)) << "id " << row.id;
        }
    }
}

TEST(BuiltinTexts, SystemList) {
    ExpectRows(kSystemBuiltinTexts, 256,
               {{0, nullptr},
                {5, u"Yes"},
                {6, u"No"},
                {9, u"{02}"},
                {10, u"!),.:;?]}"},
                {11, u"([{'\""},
                {12, u"{03}"},
                {13, u" \t\r\n"},
                {20, u"Speed(%s)"},
                {53, u"%s Ver.%d.%02d%s%s %s"},
                {62, u""},
                {120, u"Save"},
                {121, u"Load"},
                {125, u"Return to Title"},
                {126, u"Exit Game"},
                {129, u"Cancel"},
                {130, u"OK"},
                {148, u""},
                {198, u""},
                {212, u"AaGgPpQqYy_"},
                {214, u"italic|Italic|ITALIC|oblique|Oblique|OBLIQUE"},
                {235, u"Error"},
                {236, u"Warning"},
                {237, u"Confirmation"},
                {238, u"Information"},
                {240, nullptr},
                {245, u"Please restart the game to change the language."},
                {255, nullptr}});
}

TEST(BuiltinTexts, RightsNoticeTakesYearThenBrand) {
    const std::u16string notice = kSystemBuiltinTexts.texts[250];
    const auto first = notice.find(u"%s");
    ASSERT_NE(first, std::u16string::npos);
    EXPECT_NE(notice.find(u"%s", first + 2), std::u16string::npos);
    EXPECT_EQ(notice.find(u'%', notice.find(u"%s", first + 2) + 2), std::u16string::npos);
}

TEST(BuiltinTexts, ConfigList) {
    ExpectRows(kConfigBuiltinTexts, 51,
               {{0, u"Sound Settings"},
                {14, u"%d%%"},
                {30, u"%d.%d Seconds"},
                {31, u"%lu Speed"},
                {36, u"1st Gear"},
                {37, u"2nd Gear"},
                {38, u"3rd Gear"},
                {39, u"4th Gear"},
                {49, u"14th Gear"},
                {50, nullptr}});
}

TEST(BuiltinTexts, SaveLoadList) {
    std::vector<Row> rows = {
        {2, u"Game data has been saved."},
        {6, u"No data"},
        {31, u"+%03d \"%s\"\r\n+Loading data.\r\n+Is that okay?"},
        {32, u"Game data loaded."},
        {33, u"Failed to load game data."},
        {50, u"No saving allowed."},
        {62, nullptr},
    };
    const char16_t* const numbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"};
    for (std::uint32_t i = 0; i < 10; ++i)
        rows.push_back({10 + i, numbers[i]});
    ExpectRows(kSaveLoadBuiltinTexts, 63, rows);
}

TEST(BuiltinTexts, EveryListHasTextsUpToItsClosingNull) {
    for (const BuiltinTextList* list :
         {&kSystemBuiltinTexts, &kConfigBuiltinTexts, &kSaveLoadBuiltinTexts}) {
        int with_text = 0;
        for (std::uint32_t i = 0; i + 1 < list->count; ++i)
            with_text += list->texts[i] && list->texts[i][0] ? 1 : 0;
        // Only a few entries are null or empty on purpose.
        EXPECT_GE(with_text, static_cast<int>(list->count) - 10) << list->count;
    }
}

TEST(BuiltinTexts, KeyboardPairs) {
    const BuiltinNamedTextList& list = kKeyboardBuiltinTexts;
    ASSERT_EQ(list.count, 15u);
    EXPECT_EQ(list.pairs[14].name, nullptr);
    EXPECT_EQ(list.pairs[14].text, nullptr);
    std::vector<std::pair<std::string, std::u16string>> pairs;
    for (std::uint32_t i = 0; i + 1 < list.count; ++i)
        pairs.emplace_back(list.pairs[i].name, list.pairs[i].text);
    const std::vector<std::pair<std::string, std::u16string>> expected = {
        {"_Vk13", u"Pause"}, {"Yen", u"\u00A5"},  {"_Vk60", u"Num 0"}, {"_Vk61", u"Num 1"},
        {"_Vk62", u"Num 2"}, {"_Vk63", u"Num 3"}, {"_Vk64", u"Num 4"}, {"_Vk65", u"Num 5"},
        {"_Vk66", u"Num 6"}, {"_Vk67", u"Num 7"}, {"_Vk68", u"Num 8"}, {"_Vk69", u"Num 9"},
        {"_Vk6C", u"Num ,"}, {"_Vk6E", u"Num ."},
    };
    EXPECT_EQ(pairs, expected);
}

}  // namespace
