/*
 * Checks how menu labels, dialog texts and the dialog font are taken from a CBOR language file,
 * and what is logged when its data is unusable. Typically a test writes a JSON document through a
 * ResourceTree, runs the function under test on a fake menu or dialog, and compares the recorded
 * calls and log lines in order. The loaded document, or the failure to load it, is remembered, so
 * a file must be written before the first lookup and the language objects reset before a second
 * file counts.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/lang/language_bin.h"
#include "base/text/dialog_target.h"
#include "base/text/dialog_texts.h"
#include "base/text/font_descriptions.h"
#include "base/text/menu_target.h"
#include "base/text/menu_texts.h"
#include "support/lang_tree.h"
#include "support/resource_tree.h"

namespace {

using lang_testing::Cbor;
using lang_testing::CborReaderMessage;
using lang_testing::ResourceTree;
using lang_testing::Utf8;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A menu that writes every label it is given into a shared journal, as
// "<menu> cmd|pos <item> = <text>". Submenus exist only where the test adds
// them.
class FakeMenu : public menu_target {
public:
    FakeMenu(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    // Returns the new submenu, not this menu, so chained calls nest deeper. Adding at a used
    // position destroys the earlier submenu and leaves references to it dangling.
    FakeMenu& AddSubmenu(std::uint32_t position, const std::string& name) {
        auto& slot = submenus_[position];
        slot = std::make_unique<FakeMenu>(name, journal_);
        return *slot;
    }

    bool set_item_text(std::uint32_t item, bool by_position, std::u16string_view text) override {
        journal_.push_back(name_ + (by_position ? " pos " : " cmd ") + std::to_string(item) +
                           " = " + Utf8(text));
        return true;
    }
    menu_target* sub_menu(std::uint32_t position) override {
        const auto it = submenus_.find(position);
        return it == submenus_.end() ? nullptr : it->second.get();
    }

private:
    std::string name_;
    // Shared by the whole menu tree, so the order of calls across menus can be checked. The vector
    // must outlive the menus.
    std::vector<std::string>& journal_;
    std::map<std::uint32_t, std::unique_ptr<FakeMenu>> submenus_;
};

// A dialog that records its control texts and title in call order.
class FakeDialog : public dialog_target {
public:
    bool set_item_text(std::int32_t control_id, std::u16string_view text) override {
        calls.push_back(std::to_string(control_id) + " = " + Utf8(text));
        return true;
    }
    void set_title(std::u16string_view text) override { calls.push_back("title = " + Utf8(text)); }

    std::vector<std::string> calls;
};

class ResourceFile : public ::testing::Test {
protected:
    // Applies the "menu" entry "151" of a document holding `items` to a menu
    // bar with submenus at positions 0 ("file") and 1 ("edit").
    std::vector<std::string> ApplyMenu(const json& items) {
        tree_.WriteEnglish({{"menu", {{"151", items}}}});
        std::vector<std::string> journal;
        FakeMenu bar("bar", journal);
        bar.AddSubmenu(0, "file");
        bar.AddSubmenu(1, "edit").AddSubmenu(0, "recent");
        ApplyMenuTexts(&bar, "151");
        return journal;
    }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const std::u16string& line : tree_.LogLines())
            lines.push_back(Utf8(line));
        return lines;
    }

    ResourceTree tree_;
};

TEST_F(ResourceFile, MenuPairsRelabelCommandsSubmenusAndSubmenuLabels) {
    // The items are a flat list of id and value pairs. An id paired with an array picks the
    // submenu at position -id, so 0 reaches "file" and -1 reaches "edit". Inside that array a null
    // id labels the submenu itself, by position in its parent; the top level has no parent, so the
    // last pair leaves no trace.
    const json items = json::array(
        {101, "Open", 0, json::array({nullptr, "File", 102, "Save"}), -1,
         json::array({nullptr, "Edit", 0, json::array({nullptr, "Recent", 301, "Last"})}), nullptr,
         "no parent at the top"});
    EXPECT_THAT(ApplyMenu(items),
                ElementsAre("bar cmd 101 = Open", "bar pos 0 = File", "file cmd 102 = Save",
                            "bar pos 1 = Edit", "edit pos 0 = Recent", "recent cmd 301 = Last"));
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(ResourceFile, IdZeroWithNullIdLabelsTheFirstSubmenuOfTheBar) {
    EXPECT_THAT(ApplyMenu(json::array({0, json::array({nullptr, "Game"})})),
                ElementsAre("bar pos 0 = Game"));
}

TEST_F(ResourceFile, MissingSubmenuStillTakesItsLabelButNotItsItems) {
    // The bar has no submenu at position 3. The label needs just the parent and is written, while
    // item 401 and the nested array need the submenu itself and are dropped.
    EXPECT_THAT(ApplyMenu(json::array({-3, json::array({nullptr, "Help", 401, "About", 0,
                                                        json::array({nullptr, "Deeper"})})})),
                ElementsAre("bar pos 3 = Help"));
}

TEST_F(ResourceFile, OddMenuArrayAppliesItsPairsAndLogsOnce) {
    EXPECT_THAT(ApplyMenu(json::array({101, "Open", 102})), ElementsAre("bar cmd 101 = Open"));
    EXPECT_THAT(Log(), ElementsAre("Error: Odd amount of data in 151 for menu."));
}

TEST_F(ResourceFile, MenuPairsOfOtherTypesAreSkipped) {
    // Strings, floats and booleans fail as ids, 7 fails as a text, the positive id 104 cannot take
    // an array, and 0 cannot take a string. Skipping is silent, and 105 shows that the walk stays
    // aligned on pairs.
    const json items = json::array({"101", "Text id", 1.5, "Float id", true, "Bool id", 103, 7, 104,
                                    json::array({nullptr, "x"}), 0, "not an array", 105, "Kept"});
    EXPECT_THAT(ApplyMenu(items), ElementsAre("bar cmd 105 = Kept"));
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(ResourceFile, MenuLabelsAreCutAtTheBufferWithoutSplittingACharacter) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, two UTF-16 units
    const std::string fits(4095, 'a');
    // 4094 units plus a surrogate pair make 4096, one more than fits. A cut at 4095 would leave
    // half of the pair, so the whole character goes.
    const std::string split = std::string(4094, 'b') + clef;
    const std::string bad = "\xC3(";  // not UTF-8
    const json items = json::array({1, fits + "cut", 2, split, 3, bad});
    const std::vector<std::string> journal = ApplyMenu(items);
    // Two entries for three pairs: the text that is not UTF-8 causes no call at all.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "bar cmd 1 = " + fits);
    EXPECT_EQ(journal[1], "bar cmd 2 = " + std::string(4094, 'b'));
}

TEST_F(ResourceFile, MenusWithoutTheirEntryAreLeftAlone) {
    for (const json& document : {json{{"menu", {{"152", json::array({101, "Other"})}}}},
                                 json{{"menu", json::array()}}, json::object()}) {
        tree_.WriteEnglish(document);
        // A loaded document is kept, so without this the previous pass would still be in use.
        lang_testing::ResetLanguageObjects();
        std::vector<std::string> journal;
        FakeMenu bar("bar", journal);
        ApplyMenuTexts(&bar, "151");
        ApplyMenuTexts(&bar, nullptr);
        ApplyMenuTexts(nullptr, "151");
        EXPECT_THAT(journal, IsEmpty()) << document.dump();
    }
}

TEST_F(ResourceFile, MissingFileIsLoggedOnceWithTheLanguageFolder) {
    std::vector<std::string> journal;
    FakeMenu bar("bar", journal);
    // The menu, the direct call and the dialog info each ask for the file, yet the failure is
    // logged once.
    ApplyMenuTexts(&bar, "151");
    EXPECT_EQ(GetLanguageBin(), nullptr);
    DialogTextInfo info(12.0f, "129");
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(info.texts.empty());
    EXPECT_THAT(Log(),
                ElementsAre("Error: lang_en-US.bin: The system cannot find the file specified."));
}

TEST_F(ResourceFile, TheCurrentLanguageFileIsTheOneRead) {
    // The settings list both languages, but just the en-US file is written. With 1041 selected,
    // the missing ja-JP file is an error; the English one does not stand in for it.
    const json settings = {{"1033", lang_testing::EnglishEntry()},
                           {"1041", lang_testing::Entry("Japanese", "ja-JP", 1041, 932)}};
    tree_.tree().WriteBytes("en-US",
                            Cbor({{"settings", settings}, {"product", {{"title", "English"}}}}));
    tree_.tree().SetRegistryLanguage(1041);
    EXPECT_EQ(GetLanguageBin(), nullptr);
    EXPECT_THAT(Log(),
                ElementsAre("Error: lang_ja-JP.bin: The system cannot find the file specified."));
}

TEST(ResourceFileErrors, BrokenFilesAreLoggedWithTheReason) {
    const std::string good = Cbor({{"settings", {{"1033", lang_testing::EnglishEntry()}}}});
    // A stray byte after a complete document, an empty file, and a valid document with an array as
    // its root. The first two expect the JSON reader's own message.
    const struct {
        std::string bytes;
        std::string line;
    } cases[] = {
        {good + '\0', "Error: lang_en-US.bin: " + CborReaderMessage(good + '\0')},
        {"", "Error: lang_en-US.bin: " + CborReaderMessage("")},
        {Cbor(json::array({1, 2})), "Error: lang_en-US.bin: Root was not a JSON object."},
    };
    for (const auto& c : cases) {
        ResourceTree tree;
        tree.tree().WriteBytes("en-US", c.bytes);
        // Asked twice to show that the second failure adds no log line.
        EXPECT_EQ(GetLanguageBin(), nullptr);
        EXPECT_EQ(GetLanguageBin(), nullptr);
        std::vector<std::string> lines;
        for (const std::u16string& line : tree.LogLines())
            lines.push_back(Utf8(line));
        EXPECT_THAT(lines, ElementsAre(c.line));
    }
    // The expected lines above come from the same reader, so these checks confirm that its
    // messages name the intended causes.
    EXPECT_NE(CborReaderMessage(good + '\0').find("expected end of input"), std::string::npos);
    EXPECT_NE(CborReaderMessage("").find("unexpected end of input"), std::string::npos);
}

TEST_F(ResourceFile, DocumentIsLoadedOnceAndKept) {
    tree_.WriteEnglish({{"menu", {{"151", json::array({101, "First"})}}}});
    const json* first = nullptr;
    std::vector<std::thread> threads;
    // Sized up front so that each thread writes to its own slot without a lock.
    std::vector<const json*> seen(4, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetLanguageBin(); });
    for (std::thread& t : threads)
        t.join();
    first = seen[0];
    ASSERT_NE(first, nullptr);
    for (const json* s : seen)
        EXPECT_EQ(s, first);

    tree_.WriteEnglish({{"menu", {{"151", json::array({101, "Second"})}}}});
    EXPECT_EQ(GetLanguageBin(), first);
    std::vector<std::string> journal;
    FakeMenu bar("bar", journal);
    ApplyMenuTexts(&bar, "151");
    EXPECT_THAT(journal, ElementsAre("bar cmd 101 = First"));
}

TEST_F(ResourceFile, DialogEntryAppliesItsTableInOrderAndThenItsCaption) {
    // Id 1001 occurs twice: the later text replaces the earlier one but keeps its place ahead of
    // 1002. The height is 10.5 points * 4/3 = 14 pixels, stored negated.
    tree_.WriteEnglish(
        {{"dialog",
          {{"129",
            {{"caption", "Options"},
             {"height", 10.5},
             {"table", json::array({1001, "First", 1002, "Second", 1001, "Replaced"})}}}}}});
    FakeDialog dialog;
    const FontSpec font = ApplyDialogText(&dialog, "129");
    EXPECT_THAT(dialog.calls, ElementsAre("1001 = Replaced", "1002 = Second", "title = Options"));
    EXPECT_EQ(font.logfont.lfHeight, -14);
}

TEST_F(ResourceFile, DialogWithoutHeightUsesNinePoints) {
    tree_.WriteEnglish({{"dialog", {{"129", {{"table", json::array({1001, "Only"})}}}}}});
    FakeDialog dialog;
    EXPECT_EQ(ApplyDialogText(&dialog, "129").logfont.lfHeight, -12);
    EXPECT_THAT(dialog.calls, ElementsAre("1001 = Only"));
    // A font comes back even without a dialog or an entry, and neither call touches the dialog.
    EXPECT_EQ(ApplyDialogText(nullptr, "129").logfont.lfHeight, -12);
    EXPECT_EQ(ApplyDialogText(&dialog, "999").logfont.lfHeight, -12);
    EXPECT_EQ(dialog.calls.size(), 1u);
}

TEST_F(ResourceFile, DialogDefaultHeightGivesWayToTheEntrysHeight) {
    // Entry 130 has no height, so the constructor's 8 points stay: 8 * 4/3 = 10.67, rounded to 11.
    // Its caption is a number and is left unset rather than converted.
    tree_.WriteEnglish({{"dialog", {{"129", {{"height", 12}}}, {"130", {{"caption", 5}}}}}});
    const DialogTextInfo with_height(8.0f, "129");
    EXPECT_TRUE(with_height.height_given);
    EXPECT_EQ(with_height.height, 12.0f);
    EXPECT_EQ(MakeDialogFont(with_height).logfont.lfHeight, -16);
    const DialogTextInfo without(8.0f, "130");
    EXPECT_EQ(without.height, 8.0f);
    EXPECT_FALSE(without.caption.has_value());
    EXPECT_EQ(MakeDialogFont(without).logfont.lfHeight, -11);
}

TEST_F(ResourceFile, DialogTablePairsTakeNumericIdsAndStringTexts) {
    // Unlike menu ids, these may be fractions: 1003.9 is cut to 1003. 4294967297 is 2^32 + 1 and
    // keeps its low 32 bits, 1, while 1e20 stops at the largest 32-bit value. The unusable pairs
    // are dropped silently; the log line comes from 1005, which has no partner.
    tree_.WriteEnglish({{"dialog",
                         {{"129",
                           {{"table", json::array({"1001", "text id", 1002, 7, 1003.9, "float id",
                                                   -5, "negative", 4294967297ull, "wrapped", 1e20,
                                                   "saturated", 1004, "\xC3(", 1005})}}}}}});
    DialogTextInfo info;
    LoadDialogText("dialog", false, info, "129");
    std::vector<std::string> texts;
    for (const auto& [id, text] : info.texts)
        texts.push_back(std::to_string(id) + " = " + Utf8(text));
    EXPECT_THAT(texts, ElementsAre("1003 = float id", "-5 = negative", "1 = wrapped",
                                   "2147483647 = saturated"));
    EXPECT_THAT(Log(), ElementsAre("Error: Odd amount of data in table for dialog."));
}

TEST_F(ResourceFile, DirectTableIsReadFromTheNamedSectionMember) {
    // With the flag set, the named member is itself the pair array. The "dialog" entry of the same
    // name is a decoy, so id 9 must not show up.
    tree_.WriteEnglish({{"product", {{"voice_name", json::array({1, "Alto", 2, "Bass", 3})}}},
                        {"dialog", {{"voice_name", {{"table", json::array({9, "no"})}}}}}});
    DialogTextInfo info;
    LoadDialogText("product", true, info, "voice_name");
    ASSERT_NE(info.texts.Find(1), nullptr);
    EXPECT_EQ(*info.texts.Find(1), u"Alto");
    ASSERT_NE(info.texts.Find(2), nullptr);
    EXPECT_EQ(*info.texts.Find(2), u"Bass");
    EXPECT_EQ(info.texts.size(), 2u);
    EXPECT_FALSE(info.height_given);
    EXPECT_THAT(Log(), ElementsAre("Error: Odd amount of data in voice_name for product."));
}

TEST(DialogFont, HeightIsMinusRoundedPixelsHalfAwayFromZero) {
    // Pixels are points * 4/3, negated. 7.875 points give 10.5 pixels, which round to 11. 3e9
    // points would need 4e9 pixels, beyond 32 bits, and give the smallest 32-bit value.
    const struct {
        float points;
        std::int32_t height;
    } cases[] = {
        {9.0f, -12}, {10.5f, -14}, {7.875f, -11}, {7.5f, -10},
        {0.0f, 0},   {-9.0f, 12},  {-7.875f, 11}, {3e9f, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& c : cases) {
        DialogTextInfo info;
        info.height = c.points;
        info.height_given = true;
        EXPECT_EQ(MakeDialogFont(info).logfont.lfHeight, c.height) << c.points;
    }
}

TEST(DialogFont, IsTheDialogDescriptionWithItsHeight) {
    ResourceTree tree;
    DialogTextInfo info;
    // A copy, so that setting the height leaves the shared description alone.
    FontSpec expected = *GetDialogFontSpec();
    expected.logfont.lfHeight = -12;
    const FontSpec font = MakeDialogFont(info);
    EXPECT_EQ(std::memcmp(&font, &expected, sizeof font), 0);
    EXPECT_EQ(font.logfont.lfQuality, 4);
    EXPECT_EQ(font.logfont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(font.flags, 2u);
}

TEST(U8StringToWide, ConvertsUtf8AndGivesEmptyTextOtherwise) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the
    // final e would become part of \x9F.
    EXPECT_EQ(std::u16string(U8StringToWide("Gr\xC3\xBC\xC3\x9F"
                                            "e")),
              u"Grüße");
    EXPECT_EQ(std::u16string(U8StringToWide("\xF0\x9D\x84\x9E")), u"\U0001D11E");
    EXPECT_EQ(std::u16string(U8StringToWide("")), u"");
    EXPECT_EQ(std::u16string(U8StringToWide(nullptr)), u"");
    EXPECT_EQ(std::u16string(U8StringToWide("\xC3(")), u"");
}

}  // namespace
