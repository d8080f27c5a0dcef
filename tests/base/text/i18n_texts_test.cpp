/*
 * Checks lookups of numbered interface texts, which come from a section of the language file and
 * fall back to built-in lists. Some tests write a file and use the global tables; others hand a
 * document straight to a private "system" pair. A section is either an object with numeric names,
 * decoded at load, or an array whose index is the id, decoded entry by entry on first use. get()
 * applies the fallback, while find() gives the table's own answer and a missing flag.
 */
#include "base/text/localized_text.h"

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/i18n_texts_support.h"
#include "base/text/builtin_texts.h"

namespace i18n_texts_test {

namespace {

using i18n_testing::TextTableTest;
using nlohmann::json;

// A text for comparisons; null reads as a marker no table holds.
std::u16string Str(const char16_t* text) {
    // Comparing raw char16_t pointers would compare addresses, so texts go through this. Tests
    // that mean the same address compare the pointers directly.
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A fresh "system" pair loaded from its own copy of `document` (an array
// section is read from the document on each first use).
class LoadedSystemTable {
public:
    // load() gets the address of the member, not of the parameter, because the table may read the
    // document later. Copying or moving this object would leave the new table pointing at the old
    // document.
    explicit LoadedSystemTable(json document)
        : document_(std::move(document)), pair_("system", kSystemBuiltinTexts) {
        pair_.table.load(&document_);
    }
    const char16_t* get(std::uint32_t id) { return LocalizedTextTable::get(pair_, id); }
    // The bare table, without the fallback to the built-in list that get() adds.
    LocalizedTextTable& table() { return pair_.table; }

private:
    // Declared before the pair, so it is built first and destroyed last.
    json document_;
    TextTablePair pair_;
};

using Texts = TextTableTest;

TEST_F(Texts, WithoutALanguageFileTheBuiltInTextsServe) {
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 5)), u"Yes");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 130)), u"OK");
    // Ids 0 and 300 have no built-in text. The largest id must give null too, not wrap to -1 as an
    // index.
    EXPECT_EQ(LocalizedTextTable::get(TextTable::system, 0), nullptr);
    EXPECT_EQ(LocalizedTextTable::get(TextTable::system, 300), nullptr);
    EXPECT_EQ(LocalizedTextTable::get(TextTable::system, 4294967295u), nullptr);
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::saveload, 6)), u"No data");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::config, 0)), u"Sound Settings");
    // -1 marks a table that could not be loaded; the lookups above work regardless.
    EXPECT_EQ(GetTextTablePair(TextTable::system).table.state(), -1);
}

TEST_F(Texts, WithoutALanguageFileTheAppAndPadTablesServeTheirLists) {
    const struct {
        TextTable table;
        std::uint32_t id;
        const char16_t* text;  // null: none
    } cases[] = {
        {TextTable::pad_xinput, 0, u"[67ff00]A[]"},
        {TextTable::pad_xinput, 9, u"R.Stick press"},
        {TextTable::pad_xinput, 10, nullptr},
        {TextTable::pad_dinput, 0, u"1"},
        {TextTable::pad_dinput, 19, u"20"},
        {TextTable::pad_dinput, 20, nullptr},
        {TextTable::app, 17, u"Do Not Organize"},
        {TextTable::app, 20, u"Auto-Organize"},
        {TextTable::app, 25, nullptr},
        {TextTable::app, 26, nullptr},
    };
    for (const auto& c : cases) {
        const char16_t* text = LocalizedTextTable::get(c.table, c.id);
        EXPECT_EQ(Str(text), Str(c.text)) << static_cast<int>(c.table) << " " << c.id;
    }
    for (int table = 0; table < kTextTableCount; ++table) {
        EXPECT_EQ(LocalizedTextTable::get(static_cast<TextTable>(table), 4294967295u), nullptr)
            << table;
        EXPECT_EQ(GetTextTablePair(static_cast<TextTable>(table)).table.state(), -1) << table;
    }
}

TEST_F(Texts, TheAppSectionReplacesTextsItHasAndFallsBackForTheRest) {
    // Nulls for ids 0 to 30, so that the entries set below land at their own ids.
    json app = json::array();
    for (int i = 0; i <= 30; ++i)
        app.push_back(nullptr);
    app[17] = "Ne pas ranger";
    app[19] = json::array();  // does not decode
    app[30] = "beyond the list";
    WriteLanguageFile({{"app", app}});

    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::app, 17)), u"Ne pas ranger");
    // An explicit null: the built-in text.
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::app, 18)), u"No Organizing in the Dungeon");
    // An entry that does not decode: the built-in text, and one line however
    // often it is asked for.
    const char16_t* show = LocalizedTextTable::get(TextTable::app, 19);
    EXPECT_EQ(Str(show), u"Show Organize Command");
    const std::vector<std::u16string> once{
        u"Error: 'lang_en-US.bin': app: 19: Decode error. (0x8000000b)"};
    EXPECT_EQ(LogLinesWith(u"Decode error"), once);
    EXPECT_EQ(LocalizedTextTable::get(TextTable::app, 19), show);
    EXPECT_EQ(LogLinesWith(u"Decode error"), once);
    // Beyond the built-in list, the section's own texts only.
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::app, 30)), u"beyond the list");
    // Id 25 is null in the section and has no built-in text; 31 is beyond both.
    EXPECT_EQ(LocalizedTextTable::get(TextTable::app, 25), nullptr);
    EXPECT_EQ(LocalizedTextTable::get(TextTable::app, 31), nullptr);
    // The other tables have no section in this file.
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::pad_xinput, 1)), u"[ff4200]B[]");
    EXPECT_EQ(GetTextTablePair(TextTable::app).table.state(), 1);
    EXPECT_EQ(GetTextTablePair(TextTable::pad_xinput).table.state(), -1);
}

TEST_F(Texts, LookupWritesLinesQueuedBeforeTheLogWasNamed) {
    LocalizedTextTable::get(TextTable::system, 6);  // loads (and logs) beforehand
    SetLogFilePath(u"");
    LogOrQueueLine(u"queued early");
    SetLogFilePath(log_path_.u16string());
    EXPECT_TRUE(LogLinesWith(u"queued early").empty());  // naming the log writes nothing yet

    // The table is already loaded, so it is the lookup itself that writes the queued line.
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 6)), u"No");
    EXPECT_EQ(LogLinesWith(u"queued early").size(), 1u);
}

TEST_F(Texts, TheLanguageFileReplacesTextsItHas) {
    // Both section forms in one file: "system" names its ids, "saveload" gives them by position,
    // so the null moves the second text to id 1.
    WriteLanguageFile({{"system", {{"5", "Oui"}, {"250", "(c) %s %s"}}},
                       {"saveload", json::array({nullptr, "Sauvegarder ?"})}});
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 5)), u"Oui");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 6)), u"No");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::system, 250)), u"(c) %s %s");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::saveload, 1)), u"Sauvegarder ?");
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::saveload, 2)), u"Game data has been saved.");
    // No "config" section: that table alone falls back entirely.
    EXPECT_EQ(Str(LocalizedTextTable::get(TextTable::config, 14)), u"%d%%");
    EXPECT_EQ(GetTextTablePair(TextTable::config).table.state(), -1);
    EXPECT_EQ(GetTextTablePair(TextTable::system).table.state(), 1);
}

TEST_F(Texts, MapSectionTakesNumberedMembersAndLogsOtherNames) {
    // The blank name is skipped without an "Unknown key" line, while x gets one.
    LoadedSystemTable system(json{{"system", {{"7", "Seven"}, {"x", "ex"}, {" \t", "blank"}}}});
    EXPECT_EQ(Str(system.get(7)), u"Seven");
    EXPECT_EQ(Str(system.get(6)), u"No");
    EXPECT_EQ(LogLinesWith(u"Unknown key"),
              std::vector<std::u16string>{u"Error: 'lang_en-US.bin': system: x: Unknown key."});
}

TEST_F(Texts, NegativeKeyIsLoggedAndDropped) {
    LoadedSystemTable system(json{{"system", {{"-3", "minus three"}}}});
    // Id 3 keeps its built-in text: the sign is not dropped to reach it.
    EXPECT_EQ(Str(system.get(3)), u"Start the game with these settings.");
    EXPECT_EQ(LogLines(),
              std::vector<std::u16string>{
                  u"Error: 'lang_en-US.bin': system: -3: The key was a negative number."});
}

TEST_F(Texts, KeyBeyondTheListGrowsTheEntriesWithEmptyGaps) {
    LoadedSystemTable system(json{{"system", {{"400", "four hundred"}}}});
    // Gap ids are entries without a text: find() returns null but does not flag them missing,
    // unlike 401, which lies beyond the grown entries. They are also past the built-in list, so
    // get() has nothing to give.
    for (std::uint32_t id : {256u, 300u, 399u}) {
        bool missing = false;
        EXPECT_EQ(system.table().find(id, missing), nullptr) << id;
        EXPECT_FALSE(missing) << id;
        EXPECT_EQ(system.get(id), nullptr) << id;
    }
    EXPECT_EQ(Str(system.get(400)), u"four hundred");
    bool missing = false;
    EXPECT_EQ(system.table().find(401, missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(Str(system.get(5)), u"Yes");
}

TEST_F(Texts, HugeKeyIsRefusedWithoutDisablingTheTable) {
    // The highest accepted id is 65535. Without a limit, the key 2147483647 alone would grow the
    // table to over two billion entries. Refused keys are logged in the text order of the names,
    // so 2147483647 comes before 65536.
    LoadedSystemTable system(json{{"system",
                                   {{"2147483647", "huge"},
                                    {"65536", "over the cap"},
                                    {"65535", "at the cap"},
                                    {"5", "Oui"}}}});
    EXPECT_EQ(system.table().state(), 1);
    EXPECT_EQ(Str(system.get(5)), u"Oui");
    EXPECT_EQ(Str(system.get(65535)), u"at the cap");
    EXPECT_EQ(system.get(65536), nullptr);
    EXPECT_EQ(
        LogLinesWith(u"Unknown key"),
        (std::vector<std::u16string>{u"Error: 'lang_en-US.bin': system: 2147483647: Unknown key.",
                                     u"Error: 'lang_en-US.bin': system: 65536: Unknown key."}));
}

TEST_F(Texts, LaterMemberOfTheSameIdWins) {
    // " 5" sorts before "5", so "5" is the later member.
    LoadedSystemTable system(json{{"system", {{" 5", "first"}, {"5", "second"}}}});
    EXPECT_EQ(Str(system.get(5)), u"second");
}

TEST_F(Texts, MapMemberThatDoesNotDecodeFallsBackAndIsLoggedAtLoad) {
    LoadedSystemTable system(
        json{{"system", {{"6", std::string("bad \xFF text")}, {"7", nullptr}}}});
    // Read before the first lookup, which shows that an object section is decoded during load().
    const std::vector<std::u16string> lines = LogLinesWith(u"Decode error");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the failure code is left open.
    EXPECT_EQ(lines[0].rfind(u"Error: 'lang_en-US.bin': system: 6: Decode error. (0x8", 0), 0u);
    bool missing = false;
    // A failed entry holds an empty text and is flagged missing, and get() then serves the
    // built-in text instead of the empty one.
    EXPECT_EQ(Str(system.table().find(6, missing)), u"");
    EXPECT_TRUE(missing);
    EXPECT_EQ(Str(system.get(6)), u"No");
    // A null value: no text here, so the built-in one.
    EXPECT_EQ(Str(system.get(7)), u"Are you sure you want to return to the title screen?");
}

TEST_F(Texts, ArraySectionDecodesEachEntryOnFirstUse) {
    // In index order: a text, a null, an empty array, an array whose first element counts, a
    // number, a boolean and an object. Ids 1 and 2 both fall back, but just the empty array is an
    // error and gets logged.
    LoadedSystemTable system(json{
        {"system",
         json::array(
             {"zero", nullptr, json::array(), json::array({"a", "b"}), 12, true, {{"a", 1}}})}});
    EXPECT_TRUE(LogLines().empty());  // nothing decoded yet
    EXPECT_EQ(Str(system.get(0)), u"zero");
    EXPECT_EQ(Str(system.get(1)), u"Switches between full screen and window display.");
    EXPECT_EQ(Str(system.get(3)), u"a");
    EXPECT_EQ(Str(system.get(4)), u"12");
    EXPECT_EQ(Str(system.get(5)), u"1");
    EXPECT_EQ(Str(system.get(6)), u"{a:1}");

    // The empty array: one log line however often it is asked for; the
    // entry's text is empty and flagged, so the built-in text serves.
    bool missing = false;
    EXPECT_EQ(Str(system.table().find(2, missing)), u"");
    EXPECT_TRUE(missing);
    EXPECT_EQ(Str(system.get(2)), u"Displays the screen in full color.");
    EXPECT_EQ(Str(system.get(2)), u"Displays the screen in full color.");
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Error: 'lang_en-US.bin': system: 2: "
                                                      u"Decode error. (0x8000000b)"});
    // Beyond the array: the built-in list, then nothing.
    EXPECT_EQ(Str(system.get(7)), u"Are you sure you want to return to the title screen?");
    EXPECT_EQ(system.get(256), nullptr);
}

TEST_F(Texts, RepeatedLookupsReturnTheSamePointer) {
    // Id 0 is decoded from the section, while id 5 lies beyond its single element and points into
    // the built-in list itself. Both addresses stay the same from call to call.
    LoadedSystemTable system(json{{"system", json::array({"zero"})}});
    EXPECT_EQ(system.get(0), system.get(0));
    EXPECT_EQ(system.get(5), system.get(5));
    EXPECT_EQ(system.get(5), kSystemBuiltinTexts.texts[5]);
}

TEST_F(Texts, SectionOfAnotherKindMarksTheTableFailed) {
    // A section has to be an object or an array; with anything else the built-in texts serve.
    for (const json& section : {json("text"), json(5), json(nullptr)}) {
        LoadedSystemTable system(json{{"system", section}});
        EXPECT_EQ(system.table().state(), -1) << section.dump();
        EXPECT_EQ(Str(system.get(5)), u"Yes");
    }
    TextTablePair none("system", kSystemBuiltinTexts);
    none.table.load(nullptr);
    EXPECT_EQ(none.table.state(), -1);
}

TEST_F(Texts, ALoadedTableIsNotLoadedAgain) {
    TextTablePair pair("system", kSystemBuiltinTexts);
    const json first{{"system", {{"5", "first"}}}};
    const json second{{"system", {{"5", "second"}}}};
    // The first load decides: the second document is ignored, even though it has a text for the
    // same id.
    pair.table.load(&first);
    pair.table.load(&second);
    EXPECT_EQ(Str(LocalizedTextTable::get(pair, 5)), u"first");
}

TEST_F(Texts, ConcurrentFirstLookupsAgreeOnOneText) {
    std::vector<json> elements;
    for (int i = 0; i < 64; ++i)
        elements.push_back("text " + std::to_string(i));
    const json document{{"system", elements}};
    TextTablePair pair("system", kSystemBuiltinTexts);
    // Sized before the threads start, so the captured references stay valid and each thread
    // appends to a row of its own.
    std::vector<std::vector<const char16_t*>> seen(4);
    std::vector<std::thread> threads;
    for (auto& row : seen) {
        threads.emplace_back([&pair, &document, &row] {
            // Every thread calls load() itself, so the race covers the loading as well as the
            // first decoding of the entries.
            pair.table.load(&document);
            for (std::uint32_t id = 0; id < 64; ++id)
                row.push_back(LocalizedTextTable::get(pair, id));
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (std::uint32_t id = 0; id < 64; ++id) {
        // Compares addresses: a text decoded twice would show up as two pointers even with equal
        // contents.
        for (const auto& row : seen)
            EXPECT_EQ(row[id], seen[0][id]) << id;
        const std::string expected = "text " + std::to_string(id);
        // The expected text is ASCII, so widening it char by char gives correct UTF-16.
        EXPECT_EQ(Str(seen[0][id]), std::u16string(expected.begin(), expected.end()));
    }
}

}  // namespace

}  // namespace i18n_texts_test
