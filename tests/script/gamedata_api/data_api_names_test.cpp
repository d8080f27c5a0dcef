// The game-mode, name and shortcut rows called from Lua: the maze rank, the
// two fixed answers, the name text of an id, the name of the equipment a
// unit wears, and one slot of the shortcut table, with the saved sections
// each call leaves to be written anew and a save read back.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data_api_changes_fixture.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/drops.h"
#include "tlib/tdl_writer.h"

namespace data_api_test {
namespace data_api_names {

using tavrin::tdl::writer_t;

// {key, strings}: one string is a single text, several a list.
using entries_t = std::vector<std::pair<std::int32_t, std::vector<std::string>>>;

// Adds a small text table and a probe of the shortcut section to the base fixture. Each text is
// chosen so that an answer shows which entry it came from: the words of text 269 carry their own
// index, so "A3-5Sword" names word 5 followed by the name of the sword. The shortcut section has a
// probe of its own because the inherited stale() does not report it: a test below finds the
// shortcuts stale while stale() is empty.
class DataApiNames : public DataApiChangesTest {
protected:
    void SetUp() override {
        DataApiChangesTest::SetUp();
        std::vector<std::string> words;
        // Twelve words, indices 0 to 11. The name tests expect indices 3 and 5, so shortening the
        // list below six would break them.
        for (int i = 0; i < 12; ++i) {
            words.push_back("A3-" + std::to_string(i));
        }
        write_texts({{231, {"-", "sharp"}}, {269, words}}, {{2, {"Two"}},
                                                            {3, {""}},
                                                            {4, {std::string(5000, 'x')}},
                                                            {5, {"\xE5\x89\xA3"}},
                                                            {sword, {"Sword"}},
                                                            {mail, {"Mail"}}});
        write_passives({passive(sword, 0, 21)});
        // Starts the test with a valid shortcut blob, so a stale one found later was dropped by
        // the test's own calls.
        freshen_shortcuts();
    }
    void TearDown() override {
        DataApiChangesTest::TearDown();
        // The base class goes first, then the text table is reset once more, so that the texts
        // written here are not left loaded for a later test.
        tavrin::bttext::reset();
    }

    // Builds one object with two members, "0" for the general texts and "1" for the names, each
    // keyed by the id in decimal. The reset at the end must follow the write, or names could still
    // be answered from texts loaded earlier. The new data replaces the whole table, so a caller
    // passes both groups complete.
    void write_texts(const entries_t& general, const entries_t& names) {
        writer_t w = writer_t::open_object();
        const auto group = [&w](const char* number, const entries_t& entries) {
            w.put_string(number);
            // No call closes the group. The object held here lives until the lambda returns, and
            // it has to outlive the loop for the entries to land inside this group.
            auto members = w.begin_object();
            for (const auto& [key, strings] : entries) {
                w.put_string(std::to_string(key).c_str());
                // One string is written as a plain value and the continue skips the array, so {2,
                // {"Two"}} becomes a text and not a list of one. An entry without strings would
                // become an empty array.
                if (strings.size() == 1) {
                    w.put_string(strings[0].c_str(), static_cast<int>(strings[0].size()));
                    continue;
                }
                auto list = w.begin_array();
                for (const std::string& s : strings) {
                    w.put_string(s.c_str(), static_cast<int>(s.size()));
                }
            }
        };
        group("0", general);
        group("1", names);
        gamedata_test::write_data(tree_, "btText", w.finish());
        tavrin::bttext::reset();
    }

    // Asking for the blob makes the section write it and marks it valid; the bytes themselves are
    // not needed.
    static void freshen_shortcuts() { (void)data::saved_state().shortcut.blob(); }
    static bool shortcuts_stale() { return data::saved_state().shortcut.parts().blob_valid == 0; }
    // "id/param" of every slot that is not empty, as "row.slot=id/param".
    static std::string shortcut_text() {
        std::string out;
        const data::shortcut_table_t& table = data::shortcuts();
        for (std::size_t row = 0; row < table.size(); ++row) {
            for (std::size_t slot = 0; slot < table[row].size(); ++slot) {
                const data::shortcut_entry_t& e = table[row][slot];
                // Both fields are tested, so a slot whose id was cleared but whose parameter
                // stayed would still show up, for instance as 0.3=0/5.
                if (e.id != 0 || e.param != 0) {
                    // The separator goes before every entry but the first. Rows and slots are
                    // walked in ascending order, so equal tables give equal strings and tests can
                    // compare them whole.
                    out += (out.empty() ? "" : " ") + std::to_string(row) + "." +
                           std::to_string(slot) + "=" + std::to_string(e.id) + "/" +
                           std::to_string(e.param);
                }
            }
        }
        return out;
    }
};

// Either a mode other than 0 or a rank above 0 makes the dungeon maze-like, and the rank is then
// held between 1 and 3. Mode 0 with rank 7 answers 3, and mode 3 with rank -5 answers 1. Mode 0
// with rank -2 meets neither condition and answers false and 0.
TEST_F(DataApiNames, MazeRankByModeAndTheFixedAnswers) {
    const struct {
        std::int32_t mode;
        std::int32_t rank;
        const char* answer;
    } cases[] = {
        {0, 0, "false,0"}, {2, 0, "true,1"},   {0, 7, "true,3"},
        {1, 2, "true,2"},  {0, -2, "false,0"}, {3, -5, "true,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.rank));
        data::set_dungeon_mode(c.mode, c.rank, 0, false);
        EXPECT_EQ(eval("DAT_IsMazeLike(), DAT_GetMazeRank()"), c.answer);
        EXPECT_EQ(eval("BTL_Is3D(), BTL_IsDemoMode()"), "false,false");
    }
    EXPECT_EQ(eval("BTL_Is3D(1)"),
              "error: error in function 'BTL_Is3D'.\n"
              "     argument #1 is 'number'; '[no object]' expected.\n");
    // An explicit nil counts as an argument, so it is refused just like the number above.
    EXPECT_EQ(eval("BTL_IsDemoMode(nil)"),
              "error: error in function 'BTL_IsDemoMode'.\n"
              "     argument #1 is 'nil'; '[no object]' expected.\n");
    EXPECT_EQ(eval("DAT_IsMazeLike(true)"),
              "error: error in function 'DAT_IsMazeLike'.\n"
              "     argument #1 is 'boolean'; '[no object]' expected.\n");
    EXPECT_EQ(stale(), "");
}

// A fraction is cut off (2.7 reads id 2) and a numeric string is converted. An empty text, an id
// without text and a NaN all print as nothing, so the last case asks for the type to show that the
// answer is an empty string and not nil. The text of 5000 characters must come back whole.
TEST_F(DataApiNames, NameTextsOfIds) {
    const struct {
        std::string call;
        std::string answer;
    } cases[] = {
        {"DAT_ToName(2.7)", "Two"},
        {"DAT_ToName('2')", "Two"},
        {"DAT_ToName(3)", ""},   // an empty text
        {"DAT_ToName(99)", ""},  // no text
        {"DAT_ToName(QuietNaN)", ""},
        {"DAT_ToName(4)", std::string(5000, 'x')},
        {"DAT_ToName(5)", "\xE5\x89\xA3"},  // UTF-8 bytes as they are
        {"DAT_ToName(" + lua_id(sword) + ")", "Sword"},
        {"type(DAT_ToName(99))", "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.answer);
    }
    EXPECT_EQ(eval("DAT_ToName()"),
              "error: error in function 'DAT_ToName'.\n"
              "     argument #1 is '[no object]'; 'number' expected.\n");
}

TEST_F(DataApiNames, TheNameOfTheEquipmentAUnitWears) {
    item_t worn = piece(sword, hero, 3, data::item_cursed);
    worn.appends = {3, 0};
    // The unworn sword stands before the worn one, so a search by kind alone would find the wrong
    // entry. Its owner is 0, which means worn by nobody, so asking for unit 0 must not match it.
    // The worn sword is entry 2, the one whose level is changed further down.
    fill_bag({entry(sword), entry(mail, partner), worn, entry(potion, 0, 2)});
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        // No icon code and no curse colour; the detail flag alone shows the
        // level and the effect words.
        {"_DAT_GetEquipName(10, 7, false, false)", "A3-5Sword"},
        {"_DAT_GetEquipName(10, 7, true, false)", "A3-3-Sword"},
        {"_DAT_GetEquipName(10, 7.9, nil, true)", "A3-5Sword+3,sharp"},
        {"_DAT_GetEquipName(20, 8, false, true)", "Mail"},
        {"_DAT_GetEquipName(10, 8, false, true)", ""},  // nothing of the kind
        {"_DAT_GetEquipName(30, 7, false, false)", ""},
        {"_DAT_GetEquipName(0, 7, false, false)", ""},  // unit 0 wears nothing
        {"type(_DAT_GetEquipName(10, 9, false, false))", "string"},
    };
    // Kind 7 finds the sword and kind 8 the mail, and 7.9 is cut to 7. The third argument picks
    // between words 5 and 3 of text 269, with nil counting as false; the fourth adds "+3" and
    // "sharp", which is the second string of text 231.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.answer);
    }
    // A negative level keeps its sign.
    bag().entries[2].level = -1;
    EXPECT_EQ(eval("_DAT_GetEquipName(10, 7, true, true)"), "A3-3-Sword-1,sharp");
    // A nil was accepted for the third argument above, but leaving the fourth out altogether is an
    // error.
    EXPECT_EQ(eval("_DAT_GetEquipName(10, 7, true)"),
              "error: error in function '_DAT_GetEquipName'.\n"
              "     argument #4 is '[no object]'; 'boolean' expected.\n");
    EXPECT_EQ(eval("_DAT_GetEquipName(10, 7, 1, false)"),
              "error: error in function '_DAT_GetEquipName'.\n"
              "     argument #3 is 'number'; 'boolean' expected.\n");
}

TEST_F(DataApiNames, RefusedShortcutsChangeNothing) {
    // Unit 0 writes the slot in both rows, which gives the refused calls below a filled slot to
    // damage in either row.
    ASSERT_EQ(eval("_BTL_SetShortcut(0, 3, 77, 0)"), "true");
    freshen_shortcuts();
    const std::string before = shortcut_text();
    ASSERT_EQ(before, "0.3=77/0 1.3=77/0");
    const std::string refused[] = {
        "_BTL_SetShortcut(30, 3, 5, 0)",
        "_BTL_SetShortcut(10, 10, 5, 0)",
        "_BTL_SetShortcut(10, -1, 5, 0)",
        "_BTL_SetShortcut(10, 3, " + std::to_string(0x11000001) + ", 0)",  // top byte 17
        "_BTL_SetShortcut(10, 3, " + std::to_string(0x15000000) + ", 0)",  // top byte 21
        "_BTL_SetShortcut(10, 3, -5, 0)",
        "_BTL_SetShortcut(10, 3, " + lua_id(no_record) + ", 0)",  // no unit record
        "_BTL_SetShortcut(QuietNaN, 3, 5, 0)",
    };
    // Each call has one bad argument: a unit without a row, a slot outside 0 to 9, or an id that
    // is not accepted. The blob must stay valid as well, since a refusal that dropped it would
    // cause a needless new write of the section.
    for (const std::string& call : refused) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(call), "false");
        EXPECT_EQ(shortcut_text(), before);
        EXPECT_FALSE(shortcuts_stale());
    }
    EXPECT_EQ(eval("_BTL_SetShortcut(10, 3, 5)"),
              "error: error in function '_BTL_SetShortcut'.\n"
              "     argument #4 is '[no object]'; 'number' expected.\n");
    // The argument error is raised before anything is stored, so slot 3 still holds 77.
    EXPECT_EQ(shortcut_text(), before);
}

// Units 10 and 20 are rows 0 and 1. The cases build on one another, so each expected table holds
// the results of the calls before it, and their order matters. Ids with top byte 0x10 or 0x12 keep
// their parameter, while 77 and the sword store 0 instead. Id 0 clears the slot in that unit's row
// alone and drops the parameter 5 with it.
TEST_F(DataApiNames, ShortcutSlotsTakeTheirValueByIdKind) {
    const struct {
        std::string call;
        const char* table;
    } cases[] = {
        {"_BTL_SetShortcut(0, 3, 77, 5)", "0.3=77/0 1.3=77/0"},
        {"_BTL_SetShortcut(10, 0, " + lua_id(sword) + ", 9)",
         "0.0=50331649/0 0.3=77/0 1.3=77/0"},  // an item: parameter 0
        {"_BTL_SetShortcut(20, 9.8, " + std::to_string(0x12000005) + ", 9)",
         "0.0=50331649/0 0.3=77/0 1.3=77/0 1.9=301989893/9"},
        {"_BTL_SetShortcut('20', 1, " + std::to_string(0x10000001) + ", -3)",
         "0.0=50331649/0 0.3=77/0 1.1=268435457/-3 1.3=77/0 1.9=301989893/9"},
        {"_BTL_SetShortcut(10, 3, 0, 5)",
         "0.0=50331649/0 1.1=268435457/-3 1.3=77/0 1.9=301989893/9"},  // cleared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Made valid again before each call, so that the stale blob found afterwards belongs to
        // this call and not to the case before.
        freshen_shortcuts();
        EXPECT_EQ(eval(c.call), "true");
        EXPECT_EQ(shortcut_text(), c.table);
        EXPECT_TRUE(shortcuts_stale());
    }
    EXPECT_EQ(stale(), "");

    // The table is saved and read back equal.
    const data::shortcut_table_t written = data::shortcuts();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(data::save_game_data(saved));
    // The table to compare with was copied before this load, so the comparison does not set the
    // loaded table against itself.
    ASSERT_TRUE(data::load_game_data(saved.data(), saved.size()));
    EXPECT_EQ(data::shortcuts(), written);
}

}  // namespace data_api_names
}  // namespace data_api_test
