// Battle texts: loading the seven files into the store, the lookups, plain
// text without markup, and building messages with placeholders.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/tdl_writer.h"

namespace {

namespace bttext = tavrin::bttext;
using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;
using gamedata_test::lines_with;
using gamedata_test::write_data;
using strings_t = std::vector<std::string>;
using tavrin::tdl::writer_t;

// An object document whose members `fill` writes.
std::vector<std::uint8_t> object_document(const std::function<void(writer_t&)>& fill) {
    // The writer starts inside the root object, so `fill` puts a member name and then its value
    // each time. Containers that `fill` opens are closed when their scope variables are destroyed,
    // which has happened by the time finish() runs.
    writer_t w = writer_t::open_object();
    fill(w);
    return w.finish();
}

// A text document of one group with single texts {key, text}.
std::vector<std::uint8_t> group_document(
    const char* group, const std::vector<std::pair<const char*, const char*>>& texts) {
    // Capturing by reference is enough because object_document calls the lambda before it returns.
    return object_document([&](writer_t& w) {
        w.put_string(group);
        // The scope variable has to live until the end of the lambda, since the group stays open
        // for new members only as long as it exists.
        auto members = w.begin_object();
        for (const auto& [key, text] : texts) {
            w.put_string(key);
            w.put_string(text);
        }
    });
}

// The UTF-8 text found, or "<null>".
std::string text_at(std::int32_t group, std::int32_t key, std::int32_t index = 0) {
    // A null result becomes "<null>", which keeps an absent text distinct from one that is present
    // but empty.
    const bttext::text_t* text = bttext::find_indexed(group, key, index);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text->c_str())) : "<null>";
}

// The lines expected when none of the files can be loaded, in the order of text_files. The number
// in parentheses is part of the compared text.
strings_t load_error_lines() {
    strings_t lines;
    for (const char16_t* file : bttext::text_files) {
        lines.push_back("battle/btText(61): warning: " + Utf8(file) + " load error.");
    }
    return lines;
}

// The free functions of bttext work on one shared store, so each test has to leave it unloaded for
// the next one.
class BattleTexts : public testing::Test {
protected:
    // After a reset the next lookup loads the files, so a test writes its documents first and
    // looks up afterwards.
    void SetUp() override { bttext::reset(); }
    void TearDown() override { bttext::reset(); }

    // Members are built before SetUp and destroyed after TearDown, so both resets run while the
    // folder and the log exist.
    FileTree tree_;
    LogLines log_;
};

TEST_F(BattleTexts, ArrayGivesTheSingleTextAndTheStringList) {
    write_data(tree_, "btText", object_document([](writer_t& w) {
                   w.put_string("3");
                   auto group = w.begin_object();
                   w.put_string("12");
                   auto list = w.begin_array();
                   w.put_string("A");
                   // A null element keeps its place in the list as an empty text. Without that,
                   // "C" would move from index 2 to index 1.
                   w.put_null();
                   w.put_string("C");
               }));
    EXPECT_EQ(text_at(3, 12), "A");
    EXPECT_EQ(text_at(3, 12, 1), "");
    EXPECT_EQ(text_at(3, 12, 2), "C");
    // The list holds indexes 0 to 2, so 3 and -1 both give null, as do an unknown key and an
    // unknown group.
    EXPECT_EQ(text_at(3, 12, 3), "<null>");
    EXPECT_EQ(text_at(3, 12, -1), "<null>");
    EXPECT_EQ(text_at(3, 13), "<null>");
    EXPECT_EQ(text_at(4, 12), "<null>");
    ASSERT_NE(bttext::find(3, 12), nullptr);
    // Index 0 gives the very same object as find(), not merely an equal text.
    EXPECT_EQ(bttext::find(3, 12), bttext::find_indexed(3, 12, 0));
    const bttext::group_t* group = bttext::find_group(3);
    ASSERT_NE(group, nullptr);
    // The string list counts all three elements, including the first one and the null.
    EXPECT_EQ(group->lists.at(12).size(), 3u);
    EXPECT_EQ(bttext::find_group(4), nullptr);
}

TEST_F(BattleTexts, ValuesOfOtherKindsAreReportedAndLeaveTheirKeyAbsent) {
    write_data(tree_, "btTextItem", object_document([](writer_t& w) {
                   w.put_string("2");
                   auto group = w.begin_object();
                   w.put_string("7");
                   // An integer is no text: key 7 stays absent and its value is printed at the end
                   // of the warning.
                   w.put_int(5);
                   w.put_string("8");
                   w.put_string("kept");
                   w.put_string("9");
                   {
                       // The inner braces close this object before the next key is put; otherwise
                       // "10" would become a member of it.
                       auto inner = w.begin_object();
                       w.put_string("x");
                       w.put_int(1);
                   }
                   w.put_string("10");
                   w.put_bool(true);
                   // An empty array leaves its key absent like the wrong kinds do, but without a
                   // warning.
                   w.put_string("11");
                   { auto empty = w.begin_array(); }
                   w.put_string("12");
                   {
                       // An array of one text has no string list.
                       auto one = w.begin_array();
                       w.put_string("one");
                   }
               }));
    EXPECT_EQ(text_at(2, 7), "<null>");
    EXPECT_EQ(text_at(2, 8), "kept");
    EXPECT_EQ(text_at(2, 9), "<null>");
    EXPECT_EQ(text_at(2, 11), "<null>");
    EXPECT_EQ(text_at(2, 12), "one");
    EXPECT_EQ(text_at(2, 12, 1), "<null>");
    // The whole list is compared, so this also checks that keys 8, 11 and 12 caused no such line.
    // A nested object is reported as its JSON text, {"x":1}.
    EXPECT_EQ(
        lines_with(log_, "unknown"),
        (strings_t{
            "battle/btText(104): warning: btTextItem group 2 key 7 unknown value type. 5",
            R"(battle/btText(104): warning: btTextItem group 2 key 9 unknown value type. {"x":1})",
            "battle/btText(104): warning: btTextItem group 2 key 10 unknown value type. true",
        }));
}

TEST_F(BattleTexts, RootAndGroupsOfOtherKindsAreReported) {
    {
        // The root is an array here, so the whole file is refused with one warning, while the
        // other files still load.
        writer_t w = writer_t::open_array();
        w.put_string("not a group");
        write_data(tree_, "btTextRace", w.finish());
    }
    write_data(tree_, "btTextSkill", object_document([](writer_t& w) {
                   w.put_string("1");
                   // Group 1 is a string instead of an object. Only that member is skipped; group
                   // 5 after it is still read.
                   w.put_string("a text where a group belongs");
                   w.put_string("5");
                   auto group = w.begin_object();
                   w.put_string("6");
                   w.put_string("six");
               }));
    EXPECT_EQ(text_at(5, 6), "six");
    EXPECT_EQ(bttext::find_group(1), nullptr);
    // The warnings are written during loading, so the log is compared only after the lookups above
    // have triggered it.
    EXPECT_EQ(lines_with(log_, "unknown"),
              (strings_t{"battle/btText(67): warning: btTextRace unknown root type.",
                         "battle/btText(78): warning: btTextSkill group 1 unknown group type."}));
}

TEST_F(BattleTexts, SevenMissingFilesAreReportedOnceAndAgainAfterAReset) {
    // No file was written, so this first lookup tries all of them and fails. The two lookups after
    // it must not try again, which is why one set of lines is expected.
    EXPECT_EQ(bttext::find(1, 10), nullptr);
    EXPECT_EQ(bttext::find_indexed(2, 1, 1), nullptr);
    EXPECT_EQ(bttext::find_group(1), nullptr);
    EXPECT_EQ(lines_with(log_, "btText("), load_error_lines());

    bttext::reset();
    // The reset itself reads nothing; it only marks the store, and the next lookup does the
    // loading.
    EXPECT_TRUE(bttext::store().is_marked_for_loading());
    EXPECT_EQ(bttext::find(1, 10), nullptr);
    // The log still holds the lines of the first attempt, so the expected list is the same set
    // twice.
    strings_t twice = load_error_lines();
    const strings_t again = load_error_lines();
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(lines_with(log_, "btText("), twice);
}

TEST_F(BattleTexts, LaterFilesReplaceSingleTextsAndAppendToLists) {
    // Builds group 1 with a list under key 5 and a single text under key 6, so that both files
    // define the same keys.
    const auto document = [](const char* first, const char* second, const char* single) {
        return object_document([=](writer_t& w) {
            w.put_string("1");
            auto group = w.begin_object();
            w.put_string("5");
            {
                auto list = w.begin_array();
                w.put_string(first);
                w.put_string(second);
            }
            w.put_string("6");
            w.put_string(single);
        });
    };
    write_data(tree_, "btText", document("a", "b", "x"));
    write_data(tree_, "btTextSystem", document("c", "d", "y"));
    // Index 0 reads the single text, which the later file replaced with "c". Higher indexes read
    // the joined list a, b, c, d, so index 1 is "b" and index 2 is "c" again, while "a" can no
    // longer be reached this way.
    EXPECT_EQ(text_at(1, 5), "c");
    EXPECT_EQ(text_at(1, 5, 1), "b");
    EXPECT_EQ(text_at(1, 5, 2), "c");
    EXPECT_EQ(text_at(1, 5, 3), "d");
    EXPECT_EQ(text_at(1, 5, 4), "<null>");
    EXPECT_EQ(text_at(1, 6), "y");
}

TEST_F(BattleTexts, IdenticalTextsOfAllFilesShareOneString) {
    write_data(tree_, "btText", group_document("1", {{"1", "same"}, {"2", "other"}}));
    write_data(tree_, "btTextSource", group_document("1", {{"3", "same"}}));
    ASSERT_NE(bttext::find(1, 1), nullptr);
    ASSERT_NE(bttext::find(1, 3), nullptr);
    // Comparing the blocks tests shared storage rather than equal content: "same" comes from two
    // files but is stored once.
    EXPECT_EQ(bttext::find(1, 1)->text().block(), bttext::find(1, 3)->text().block());
    EXPECT_NE(bttext::find(1, 1)->text().block(), bttext::find(1, 2)->text().block());
}

TEST_F(BattleTexts, MemberNamesAreReadAsDecimalNumbers) {
    write_data(tree_, "btText", object_document([](writer_t& w) {
                   // The leading space is skipped, so this is group 2.
                   w.put_string(" 2");
                   auto group = w.begin_object();
                   // Each name is also its own text, so a lookup shows which name ended up under
                   // which number.
                   for (const char* key : {"-3", "12abc", "x", "99999999999"}) {
                       w.put_string(key);
                       w.put_string(key);
                   }
               }));
    EXPECT_EQ(text_at(2, -3), "-3");
    // Reading stops at the first character that is no digit, so "12abc" gives 12, and "x", with no
    // digits at all, gives 0.
    EXPECT_EQ(text_at(2, 12), "12abc");
    EXPECT_EQ(text_at(2, 0), "x");
    // A number too large for 32 bits is held at the maximum, 2147483647, instead of wrapping
    // around.
    EXPECT_EQ(text_at(2, 2147483647), "99999999999");
}

TEST_F(BattleTexts, WideFormIsMadeOnceAndTheResetReadsChangedFiles) {
    write_data(tree_, "btText", group_document("1", {{"1", "caf\xc3\xa9 \xe5\x90\x8d"}}));
    const bttext::text_t* text = bttext::find(1, 1);
    ASSERT_NE(text, nullptr);
    const tavrin::basic_string_t<char16_t>& wide = bttext::wide_text(text);
    EXPECT_EQ(wide.view(), u"caf\u00e9 \u540d");
    // The same address on the second call shows that the wide form is kept with the text and not
    // converted again.
    EXPECT_EQ(&bttext::wide_text(text), &wide);
    // A null text is allowed and gives an empty string, so the result of a failed find() can be
    // passed on directly.
    EXPECT_TRUE(bttext::wide_text(nullptr).empty());

    // A copy shares the text and makes its own wide form.
    const bttext::text_t copy = *text;
    EXPECT_EQ(copy.text().block(), text->text().block());
    EXPECT_NE(&copy.wide(), &wide);
    EXPECT_EQ(copy.wide(), wide);

    write_data(tree_, "btText", group_document("1", {{"1", "new"}}));
    // Rewriting the file has no effect on a loaded store; the new text appears only after the
    // reset below.
    EXPECT_EQ(text_at(1, 1), "caf\xc3\xa9 \xe5\x90\x8d");
    bttext::reset();
    EXPECT_EQ(text_at(1, 1), "new");
    EXPECT_EQ(bttext::wide_text(bttext::find(1, 1)).view(), u"new");
}

TEST_F(BattleTexts, StoresOfTheirOwnLoadIndependently) {
    write_data(tree_, "btTextCategorized", group_document("7", {{"1", "mine"}}));
    bttext::store_t store;
    EXPECT_TRUE(store.is_marked_for_loading());
    ASSERT_NE(store.find(7, 1), nullptr);
    EXPECT_FALSE(store.is_marked_for_loading());
    // The lookup in the local store must not load the shared one, which is still waiting for its
    // first lookup.
    EXPECT_TRUE(bttext::store().is_marked_for_loading());
}

struct MarkupCase {
    const char16_t* text;
    const char16_t* plain;
};

TEST(BattleTextMarkup, EnclosedTextIsKeptAndShortTagsAreRemoved) {
    // A tag opened by "<w" loses only its brackets and the letter, up to the next ">". Tags of d,
    // s or i go entirely, with at most one character after the letter: "<dd>" is removed but
    // "<dab>" stays. Unknown letters and closing tags such as "</i>" are left as they are.
    const MarkupCase cases[] = {
        {u"<wName> hits<d>!", u"Name hits!"},
        {u"<s1>big<s> <i>x", u"big x"},
        {u"<w>", u""},
        {u"<dd><dab>", u"<dab>"},
        {u"<x1>a</i>", u"<x1>a</i>"},
        {u"<wA B><wC>", u"A BC"},
        {u"no tags", u"no tags"},
        {u"", u""},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        EXPECT_EQ(bttext::remove_markup(c.text), c.plain);
    }
}

TEST_F(BattleTexts, PlainTextIsTheMessageWithoutMarkup) {
    write_data(tree_, "btText", object_document([](writer_t& w) {
                   w.put_string("2");
                   auto group = w.begin_object();
                   w.put_string("30");
                   auto list = w.begin_array();
                   w.put_string("<wHero> wins<d>");
                   w.put_string("<s2>second");
               }));
    // plain_text takes the key within group 2 and then the index in its list.
    EXPECT_EQ(bttext::plain_text(30, 0), u"Hero wins");
    EXPECT_EQ(bttext::plain_text(30, 1), u"second");
    // An index past the end and an unknown key both give an empty string, not an error.
    EXPECT_EQ(bttext::plain_text(30, 2), u"");
    EXPECT_EQ(bttext::plain_text(31, 0), u"");
}

TEST_F(BattleTexts, VariantsCountTheListElseTheSingleTextOfGroupTwoOnly) {
    write_data(tree_, "btText", object_document([](writer_t& w) {
                   w.put_string("2");
                   {
                       // The braces close group 2 before the name "3" is put, so "3" becomes a
                       // second group and not a key of the first.
                       auto group = w.begin_object();
                       w.put_string("40");
                       {
                           auto list = w.begin_array();
                           w.put_string("one");
                           w.put_string("two");
                           w.put_string("three");
                       }
                       w.put_string("41");
                       w.put_string("only");
                       w.put_string("42");
                       {
                           auto list = w.begin_array();
                           w.put_string("alone");
                       }
                   }
                   w.put_string("3");
                   auto other = w.begin_object();
                   w.put_string("43");
                   w.put_string("elsewhere");
               }));
    EXPECT_EQ(bttext::count_variants(40), 3);
    // Key 41 has no list, so the count falls back to its single text and is 1.
    EXPECT_EQ(bttext::count_variants(41), 1);
    // An array of one element is a single text.
    EXPECT_EQ(bttext::count_variants(42), 1);
    // Key 43 exists, but only in group 3, which is not counted.
    EXPECT_EQ(bttext::count_variants(43), 0);
    EXPECT_EQ(bttext::count_variants(44), 0);
}

TEST_F(BattleTexts, VariantsAreZeroWithoutGroupTwo) {
    write_data(tree_, "btText", group_document("3", {{"40", "x"}}));
    EXPECT_EQ(bttext::count_variants(40), 0);
}

// Names of group 1 for the message tests.
void write_names(const FileTree& tree) {
    // The keys are decimal because member names are read as decimal numbers; a name written as
    // 0x22000005 would stop at the x and give 0.
    write_data(tree, "btText",
               group_document("1", {{"10", "Hero"},
                                    {"42", "Slime"},
                                    {"570425349", "Fire"},        // 0x22000005
                                    {"16777219", "Pit"},          // 0x01000003
                                    {"33554439", "Potion"},       // 0x02000007
                                    {"134217729", "Elixir"},      // 0x08000001
                                    {"268435457", "Order"},       // 0x10000001
                                    {"301989889", "Spell"},       // 0x12000001
                                    {"285212673", "Nothing"}}));  // 0x11000001
}

TEST(BattleMessage, ReplaceFillsEveryOccurrenceLiterally) {
    struct Case {
        const char* what;
        // Selects the placeholder: 0 unit, 1 skill, 3 item2, 4 trap, 5 num, 6 str, 7 col. Number 2
        // depends on earlier calls and has its own test below.
        int n;
        const char16_t* text;
        // With a colour the result is colour, text and a closing "[]"; with null the text is
        // inserted bare. A null text counts as empty, so a colour still leaves "[40ff40][]".
        const char16_t* colour;
        const char16_t* message;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"unit", 0, u"Al", nullptr, u"<unit> and <unit>", u"Al and Al"},
        {"coloured", 1, u"Fire", u"[ff80ff]", u"use <skill>", u"use [ff80ff]Fire[]"},
        {"null text", 4, nullptr, u"[40ff40]", u"<trap>!", u"[40ff40][]!"},
        {"second item placeholder directly", 3, u"B", nullptr, u"<item>,<item2>", u"<item>,B"},
        {"num", 5, u"12", nullptr, u"<num><num>", u"1212"},
        {"str", 6, u"s", nullptr, u"<str>", u"s"},
        {"col", 7, u"c", nullptr, u"<col>", u"c"},
        {"regex rules do not apply", 0, u"$1&$$\\0", nullptr, u"<unit>", u"$1&$$\\0"},
        {"coloured $ text", 0, u"$&", u"[80ffff]", u"<unit>", u"[80ffff]$&[]"},
        {"a replacement holding the placeholder is not searched again", 0, u"<unit>", nullptr,
         u"<unit>!", u"<unit>!"},
        {"number 8 does nothing", 8, u"x", nullptr, u"<unit>", u"<unit>"},
        {"number -1 does nothing", -1, u"x", nullptr, u"<unit>", u"<unit>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bttext::message_t message(c.message);
        message.replace(c.n, c.text, c.colour);
        EXPECT_EQ(message.str(), c.expected);
    }
}

TEST(BattleMessage, FirstItemFillsEveryItemPlaceholderAndLaterOnesTheSecond) {
    bttext::message_t message(u"<item> and <item>, then <item2>");
    // A number without a placeholder changes nothing and does not use up the first item either.
    message.replace(8, u"ignored");
    // The first call with 2 fills both <item> places at once but leaves <item2> alone.
    message.replace(2, u"A");
    EXPECT_EQ(message.str(), u"A and A, then <item2>");
    message.replace(2, u"B", u"[ffff40]");
    EXPECT_EQ(message.str(), u"A and A, then [ffff40]B[]");
    // Both kinds of item placeholder are filled by now, so a third item is dropped and the earlier
    // ones stay.
    message.replace(2, u"C");
    EXPECT_EQ(message.str(), u"A and A, then [ffff40]B[]");
}

TEST_F(BattleTexts, SettersColourTheNamesOfTheirIds) {
    // Fire and Nothing do have names, so the cases below that change nothing depend on the kind of
    // the id and not on a failed lookup.
    write_names(tree_);
    struct Case {
        const char* what;
        std::function<void(bttext::message_t&)> set;
        const char16_t* expected;
    };
    // Ids 10, 20 and 30 get the party colour, 42 and 43 the one for other units. set_by_id goes by
    // the top byte: 0x01000003 has 1 and is a trap, 2 and 8 are items, 0x10 and 0x12 (16 and 18)
    // fill the skill. 0x11 and 0x22 match nothing, although set_skill accepts 0x22000005. A
    // missing name leaves an empty coloured text.
    const Case cases[] = {
        {"party member", [](auto& m) { m.set_unit(10); },
         u"[80ffff]Hero[] <skill><item><trap><num><col>"},
        {"party member without a name", [](auto& m) { m.set_unit(20); },
         u"[80ffff][] <skill><item><trap><num><col>"},
        {"other unit", [](auto& m) { m.set_unit(42); },
         u"[ff8000]Slime[] <skill><item><trap><num><col>"},
        {"unit without a name", [](auto& m) { m.set_unit(43); },
         u"[ff8000][] <skill><item><trap><num><col>"},
        {"unit in a colour", [](auto& m) { m.set_unit_colored(10, u"[123456]"); },
         u"[123456]Hero[] <skill><item><trap><num><col>"},
        {"skill", [](auto& m) { m.set_skill(0x22000005); },
         u"<unit> [ff80ff]Fire[]<item><trap><num><col>"},
        {"col", [](auto& m) { m.set_col(u"[ff0000]"); },
         u"<unit> <skill><item><trap><num>[ff0000]"},
        {"num", [](auto& m) { m.set_num(-42); }, u"<unit> <skill><item><trap>-42<col>"},
        {"by id: unit", [](auto& m) { m.set_by_id(30); },
         u"[80ffff][] <skill><item><trap><num><col>"},
        {"by id: trap", [](auto& m) { m.set_by_id(0x01000003); },
         u"<unit> <skill><item>[40ff40]Pit[]<num><col>"},
        {"by id: item", [](auto& m) { m.set_by_id(0x02000007); },
         u"<unit> <skill>[ffff40]Potion[]<trap><num><col>"},
        {"by id: item of kind 8", [](auto& m) { m.set_by_id(0x08000001); },
         u"<unit> <skill>[ffff40]Elixir[]<trap><num><col>"},
        {"by id: item without a name", [](auto& m) { m.set_by_id(0x02000008); },
         u"<unit> <skill>[ffff40][]<trap><num><col>"},
        {"by id: kind 16", [](auto& m) { m.set_by_id(0x10000001); },
         u"<unit> [ff80ff]Order[]<item><trap><num><col>"},
        {"by id: kind 18", [](auto& m) { m.set_by_id(0x12000001); },
         u"<unit> [ff80ff]Spell[]<item><trap><num><col>"},
        {"by id: kind 17 changes nothing", [](auto& m) { m.set_by_id(0x11000001); },
         u"<unit> <skill><item><trap><num><col>"},
        {"by id: a skill id changes nothing", [](auto& m) { m.set_by_id(0x22000005); },
         u"<unit> <skill><item><trap><num><col>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh message, as a filled placeholder is gone for later setters. One
        // of every kind is present, so filling a wrong one would show.
        bttext::message_t message(u"<unit> <skill><item><trap><num><col>");
        c.set(message);
        EXPECT_EQ(Utf8(message.str()), Utf8(c.expected));
    }
}

TEST_F(BattleTexts, SettersByIdFillTheirOwnPlaceholder) {
    write_names(tree_);
    bttext::message_t message(u"<unit> uses <skill> on <trap> with <item> and <item2>");
    message.set_by_id(42);
    message.set_by_id(0x12000001);
    message.set_by_id(0x01000003);
    // The order of the two item calls matters: the first fills <item>, the next <item2>. Swapping
    // them would swap Potion and Elixir, while the unit, skill and trap calls each have a
    // placeholder of their own.
    message.set_by_id(0x02000007);
    message.set_by_id(0x08000001);
    EXPECT_EQ(message.str(),
              u"[ff8000]Slime[] uses [ff80ff]Spell[] on [40ff40]Pit[] with [ffff40]Potion[] and "
              u"[ffff40]Elixir[]");
}

}  // namespace
