/*
 * Checks the built-in texts that stand in when a language file has none. The first tests hold the
 * program's own lists to their sizes, their closing nulls and the reference table, using the same
 * FindDifferingTexts and FindMissingTexts that the reporting tool is built on. The fixture tests
 * then damage one entry through AlteredTables and expect exactly that entry to be reported, which
 * shows that a clean result from the checks means something. The remaining tests read the lists
 * directly for placeholders, gaps and key names.
 */
#include "base/text/builtin_texts.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/i18n_texts_support.h"
#include "base/text_convert.h"
#include "tools/text_check/reference_texts.h"
#include "tools/text_check/text_check.h"

namespace i18n_builtin_texts_test {

namespace {

// The bytes are copied into a string of the caller's own; the cast turns the converter's character
// type into plain char.
std::string Utf8(const char16_t* text) {
    return reinterpret_cast<const char*>(WideToUtf8(text));
}

TEST(BuiltinTexts, EveryTableHasItsCountAndEndsWithNull) {
    // The counts include the closing null, so the last usable id is count - 1 less one: 254 for
    // "system".
    const struct {
        TextTable table;
        const char* section;
        std::uint32_t count;
    } cases[] = {
        {TextTable::system, "system", 256},        {TextTable::config, "config", 51},
        {TextTable::saveload, "saveload", 63},     {TextTable::app, "app", 26},
        {TextTable::pad_dinput, "pad_dinput", 21}, {TextTable::pad_xinput, "pad_xinput", 11},
    };
    // A table added to the enumeration without a row here fails at this point instead of going
    // unchecked.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kTextTableCount));
    for (const auto& c : cases) {
        const TextTablePair& pair = GetTextTablePair(c.table);
        EXPECT_STREQ(pair.table.section(), c.section);
        // Asserted, not just expected, because the next line uses the count as an index.
        ASSERT_EQ(pair.fallback.count, c.count) << c.section;
        EXPECT_EQ(pair.fallback.texts[c.count - 1], nullptr) << c.section;
    }
}

// The reference table holds every text the screens show word for word, with
// the ids that have no text on purpose; the lists hold each exactly.
TEST(BuiltinTexts, ListsHoldTheReferenceTextsWordForWord) {
    const std::vector<CheckedTable> tables = ProgramTextTables();
    // Each difference becomes a failure of its own, so one run names all of them.
    for (const TextProblem& problem : FindDifferingTexts(tables, ReferenceTexts()))
        ADD_FAILURE() << DescribeTextProblem(problem);
    // With no language document the built-in lists have to supply every needed text by themselves.
    EXPECT_TRUE(FindMissingTexts(tables, ReferenceTexts(), nullptr).empty());
    // Guards against an empty or shortened reference table, with which both checks above would
    // pass without comparing much.
    EXPECT_GT(ReferenceTexts().size(), 200u);
}

TEST(BuiltinTexts, ReferenceTextsNameTheTablesAndIdsTheScreensRead) {
    // A sample of the table, read through the program's own lookup.
    const struct {
        // The row for "app" 15 expects an empty text, which is a value of its own and not the same
        // as having no text.
        TextTable table;
        std::uint32_t id;
        const char16_t* text;
    } cases[] = {
        {TextTable::system, 130, u"OK"},
        {TextTable::system, 245, u"Please restart the game to change the language."},
        {TextTable::saveload, 32, u"Game data loaded."},
        {TextTable::app, 17, u"Do Not Organize"},
        {TextTable::app, 15, u""},
        {TextTable::pad_xinput, 3, u"[ffff00]Y[]"},
        {TextTable::pad_dinput, 19, u"20"},
    };
    for (const auto& c : cases) {
        const auto& references = ReferenceTexts();
        const auto it = std::find_if(references.begin(), references.end(), [&](const auto& r) {
            return r.table == c.table && r.id == c.id;
        });
        // Stops before the iterator is read when the reference table lacks the pair of table and
        // id.
        ASSERT_NE(it, references.end()) << Utf8(c.text);
        EXPECT_EQ(std::u16string(it->text), c.text);
    }
}

// The checks load language documents as the program does: decode errors
// go to a log of the fixture's own.
using BuiltinTextCheck = i18n_testing::TextTableTest;

// The program's tables with one list replaced by a copy of its own.
class AlteredTables {
public:
    // The id is used as an index without a check, so it must be below the list's count. The text
    // is kept as a pointer and has to outlive the object; string literals and null both do.
    AlteredTables(TextTable table, std::uint32_t id, const char16_t* text)
        : tables_(ProgramTextTables()) {
        for (CheckedTable& t : tables_) {
            if (t.table != table)
                continue;
            // Copies the pointers, not the characters, so the program's own list is left untouched
            // when one entry is replaced.
            texts_.assign(t.list.texts, t.list.texts + t.list.count);
            texts_[id] = text;
            // From here tables_ points into texts_. A copy of the object would still point into
            // the vector of the first one, so use it where it was built.
            t.list.texts = texts_.data();
        }
    }
    const std::vector<CheckedTable>& tables() const { return tables_; }

private:
    std::vector<CheckedTable> tables_;
    std::vector<const char16_t*> texts_;
};

TEST_F(BuiltinTextCheck, AnAlteredTextIsNamedByTableAndId) {
    const AlteredTables altered(TextTable::app, 17, u"Do Not Organise");
    const std::vector<TextProblem> problems =
        FindDifferingTexts(altered.tables(), ReferenceTexts());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(DescribeTextProblem(problems[0]),
              "app 17: the built-in list has \"Do Not Organise\" where \"Do Not Organize\" is "
              "expected");

    std::ostringstream out;
    // The report writes the description, then a line with the total, and returns nonzero when
    // something was found.
    EXPECT_EQ(ReportTextProblems(altered.tables(), ReferenceTexts(), nullptr, out), 1);
    EXPECT_EQ(out.str(),
              "app 17: the built-in list has \"Do Not Organise\" where \"Do Not Organize\" is "
              "expected\n1 problem\n");
}

TEST_F(BuiltinTextCheck, TheUnalteredListsPass) {
    std::ostringstream out;
    EXPECT_EQ(ReportTextProblems(ProgramTextTables(), ReferenceTexts(), nullptr, out), 0);
    // Compares just the start of the output; what follows the semicolon is left open.
    EXPECT_EQ(out.str().rfind("6 tables complete; ", 0), 0u) << out.str();
}

TEST_F(BuiltinTextCheck, EscapesAndNullsAreShownInTheReport) {
    // A text with line breaks where the reference has it, and a null where
    // the reference has a text.
    const AlteredTables with_breaks(TextTable::system, 13, u" \t\r");
    const std::vector<TextProblem> breaks =
        FindDifferingTexts(with_breaks.tables(), ReferenceTexts());
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(DescribeTextProblem(breaks[0]),
              "system 13: the built-in list has \" \\t\\r\" where \" \\t\\r\\n\" is expected");

    // A null entry is described as "no text" without quotes, which keeps it apart from an empty
    // string.
    const AlteredTables nulled(TextTable::pad_xinput, 6, nullptr);
    const std::vector<TextProblem> missing = FindDifferingTexts(nulled.tables(), ReferenceTexts());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(DescribeTextProblem(missing[0]),
              "pad_xinput 6: the built-in list has no text where \"Back\" is expected");
}

TEST_F(BuiltinTextCheck, IdsWithoutTextAreMissingUnlessTheLanguageFileHasThem) {
    // "saveload" 6 without its built-in text; "app" 3 has none, read by nothing.
    const AlteredTables altered(TextTable::saveload, 6, nullptr);
    std::vector<TextProblem> problems =
        FindMissingTexts(altered.tables(), ReferenceTexts(), nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(DescribeTextProblem(problems[0]),
              "saveload 6: no text in the built-in list nor in the language file");

    // A language file that has the text; an explicit null or an entry that
    // does not decode leaves the id without one.
    const nlohmann::json with_text = {{"saveload", {{"6", "Keine Daten"}}}};
    EXPECT_TRUE(FindMissingTexts(altered.tables(), ReferenceTexts(), &with_text).empty());
    // The six strings fill ids 0 to 5, so the value under test lands on id 6. Having an entry
    // there is not enough: it must decode to a text.
    for (const nlohmann::json& value : {nlohmann::json(nullptr), nlohmann::json::array()}) {
        const nlohmann::json document = {
            {"saveload", nlohmann::json::array({"0", "1", "2", "3", "4", "5", value})}};
        problems = FindMissingTexts(altered.tables(), ReferenceTexts(), &document);
        ASSERT_EQ(problems.size(), 1u) << value.dump();
        EXPECT_EQ(problems[0].id, 6u);
    }
}

TEST_F(BuiltinTextCheck, OnlyTheAppListLeavesUnreadIdsWithoutText) {
    // "system" 1 without its text is missing; "app" 1 never had one.
    const AlteredTables altered(TextTable::system, 1, nullptr);
    const std::vector<TextProblem> problems =
        FindMissingTexts(altered.tables(), ReferenceTexts(), nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_STREQ(problems[0].section, "system");
    EXPECT_EQ(problems[0].id, 1u);
    // The entry is null and yet absent from the problems above, so the gap is accepted on purpose.
    EXPECT_EQ(GetTextTablePair(TextTable::app).fallback.texts[1], nullptr);
}

TEST(BuiltinTexts, RightsNoticeTakesYearThenBrand) {
    const std::u16string notice = kSystemBuiltinTexts.texts[250];
    // The notice needs two string placeholders. Each search resumes two characters after the last
    // hit, past the "%s" itself, and no percent sign may follow the second, since a printf-style
    // format would take it for another conversion.
    const auto first = notice.find(u"%s");
    ASSERT_NE(first, std::u16string::npos);
    EXPECT_NE(notice.find(u"%s", first + 2), std::u16string::npos);
    EXPECT_EQ(notice.find(u'%', notice.find(u"%s", first + 2) + 2), std::u16string::npos);
}

TEST(BuiltinTexts, EveryListHasTextsUpToItsClosingNull) {
    // The app list is not among these, as it leaves unread ids without text.
    for (const BuiltinTextList* list :
         {&kSystemBuiltinTexts, &kConfigBuiltinTexts, &kSaveLoadBuiltinTexts,
          &kPadDInputBuiltinTexts, &kPadXInputBuiltinTexts}) {
        // The loop stops before the closing null. As the count includes that null, the bound
        // allows nine gaps at most: 246 texts out of 255 entries for "system".
        int with_text = 0;
        for (std::uint32_t i = 0; i + 1 < list->count; ++i)
            with_text += list->texts[i] && list->texts[i][0] ? 1 : 0;
        // Only a few entries are null or empty on purpose.
        EXPECT_GE(with_text, static_cast<int>(list->count) - 10) << list->count;
    }
}

TEST(BuiltinTexts, KeyboardPairs) {
    const BuiltinNamedTextList& list = kKeyboardBuiltinTexts;
    // Fourteen pairs and a closing pair of nulls. These texts are found by name, not by position.
    ASSERT_EQ(list.count, 15u);
    EXPECT_EQ(list.pairs[14].name, nullptr);
    EXPECT_EQ(list.pairs[14].text, nullptr);
    std::vector<std::pair<std::string, std::u16string>> pairs;
    // The closing pair must stay out, since a string cannot be built from a null pointer.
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

}  // namespace i18n_builtin_texts_test
