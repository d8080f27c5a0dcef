// The player status operations of the script API: the shortcuts, the reset
// of the player and the valets between expeditions, the test status, the
// active valets and the script globals that do nothing.

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/item_generation_test_util.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "script/gamedata_api/status_script.h"
#include "script/host/scenario_link.h"

namespace status_script_test {

namespace {

using namespace item_generation_test;

// Checks the status operations against small unit, level and passive tables written for the tests.
// A case changes the saved state directly, calls one operation and compares the records
// afterwards. Parts of the saved state also have a packed form with a validity mark; packing it
// first and finding the mark at 0 later shows that an operation really went through a change. The
// ids below tie the cases to the unit table that SetUp writes.
enum : std::int32_t {
    player = 10,
    valet = 100,         // kind 1, HP 50, one passive row: +10 HP
    commanded = 60,      // kind 1 with the valet command bit
    sword = 0x03000001,  // kind 7
    herb = 0x02000001,   // kind 10
};

// Fills a unit record by byte offset: id at 0, kind at 12, a byte at 33 that is 1 for kind 1, HP
// at 44 and a flag byte at 73, where 0x04 is the command bit of `commanded`. Everything else stays
// zero.
info::unitinf_t unit(std::int32_t id, std::int32_t kind, float hp, std::uint8_t flags_f = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    u.bytes[33] = kind == 1 ? 1 : 0;
    u.set_f32_at(44, hp);
    u.bytes[73] = flags_f;
    return u;
}

class StatusScript : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<info::unitinf_t>{unit(player, 0, 200.0f), unit(commanded, 1, 30.0f, 0x04),
                                         unit(valet, 1, 50.0f), unit(herb, 10, 0.0f),
                                         unit(sword, 7, 0.0f)});
        // Indexed by level, so 151 entries reach level 150 and entry 0 stays zero. Level l starts
        // at 10*l*l experience: level 10 at 1000, level 22 at 4840 and level 23 at 5290.
        std::vector<info::levelinf_t> levels(151);
        for (std::int32_t l = 1; l < 151; ++l) {
            levels[static_cast<std::size_t>(l)].set_i32_at(8, 10 * l * l);
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        write_passives({passive(valet, 1, 1, {0}, 10.0f)});
        // Makes the maximum level be read from the table just written instead of keeping a value
        // cached by an earlier test.
        data::process_data().valet_caches.max_level_read = false;
    }
    void TearDown() override {
        // The registrar that the host globals case installs is global and would otherwise reach
        // later tests.
        ClearScriptHostExtensionRegistrars();
        ItemGenerationTest::TearDown();
    }

    static const data::shortcut_table_t& table() { return data::shortcuts(); }
};

TEST_F(StatusScript, ShortcutsByPlayerSlotAndIdKind) {
    struct case_t {
        std::string name;
        std::int32_t player;
        std::int32_t slot;
        std::int32_t id;
        std::int32_t param;
        bool answer;
        std::array<bool, 2> rows;
        data::shortcut_entry_t entry;
    };
    // Player 0 writes both rows, 10 the first and 20 the second; 30 is refused. The top byte of an
    // id selects its treatment: 0x10, 0x12 and 0x14 keep the parameter, while items, plain numbers
    // and id 0 store 0 in its place. Item ids must have a unit record, so 0x02FFFFFF is refused
    // although herb, with the same top byte, is accepted.
    const std::vector<case_t> cases = {
        {"both rows", 0, 3, sword, 5, true, {true, true}, {sword, 0}},
        {"player 10 with a parameter kind",
         10,
         2,
         0x10000005,
         7,
         true,
         {true, false},
         {0x10000005, 7}},
        {"player 20, a plain number", 20, 9, 0x42, 9, true, {false, true}, {0x42, 0}},
        {"kind 18", 20, 0, 0x12000001, 3, true, {false, true}, {0x12000001, 3}},
        {"kind 20", 20, 1, 0x14000001, 4, true, {false, true}, {0x14000001, 4}},
        {"a stackable item", 0, 4, herb, 8, true, {true, true}, {herb, 0}},
        {"id 0 clears", 0, 5, 0, 8, true, {true, true}, {0, 0}},
        {"player 30", 30, 3, sword, 0, false, {}, {}},
        {"slot 10", 0, 10, sword, 0, false, {}, {}},
        {"slot -1 is a large slot", 0, -1, sword, 0, false, {}, {}},
        {"an item id without a record", 0, 6, 0x02FFFFFF, 0, false, {}, {}},
        {"kind 9", 0, 6, 0x09000001, 0, false, {}, {}},
        {"kind 17", 0, 6, 0x11000001, 0, false, {}, {}},
        {"kind 1", 0, 6, 0x01000001, 0, false, {}, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        gamedata_test::ResetSavedState();
        // Every entry filled, so that a change or its absence shows.
        data::shortcut_table_t& filled = data::saved_state().shortcut.get_for_change();
        for (auto& row : filled) {
            row.fill({0x77, 1});
        }
        (void)data::saved_state().shortcut.blob();
        // A copy, not a reference, since the table itself is about to change.
        const data::shortcut_table_t before = table();
        EXPECT_EQ(data::BTL_SetShortcut(c.player, c.slot, c.id, c.param), c.answer);
        data::shortcut_table_t expected = before;
        for (std::size_t row = 0; row < 2; ++row) {
            // Refused cases name no row, so a slot of -1 or 10 is not used as an index here and
            // the whole table must stay as it was.
            if (c.rows[row]) {
                expected[row][static_cast<std::size_t>(c.slot)] = c.entry;
            }
        }
        EXPECT_EQ(table(), expected);
        // The table was packed just before the call. An accepted call must leave the packed form
        // invalid, and a refused one must leave it valid.
        EXPECT_EQ(data::saved_state().shortcut.parts().blob_valid == 0, c.answer);
    }
}

TEST_F(StatusScript, ResetStatusBanksAndRestoresExperience) {
    data::saved_state().pc.get_for_change().set_exp(1000, 100);  // level 10
    ASSERT_NE(data::get_or_add_valet(valet, 1).record, nullptr);
    ASSERT_NE(data::get_or_add_valet(commanded, 1).record, nullptr);
    // 5000 lies between 4840 (level 22) and 5290 (level 23).
    data::valets_for_change()[valet].level.set_exp(5000, 100);  // level 22
    ASSERT_EQ(data::valet_level(valet), 22);
    data::saved_state().avalet.get_for_change().insert(valet);
    // Puts a status in place, so that the null pointer checked after the reset shows that it was
    // dropped.
    data::status_state().mp = 5;

    // With true, the experience goes into the bank `bexp` under the unit's id, the player's under
    // 0, and the levels start again at 1. The best level is kept, and the valet with the command
    // bit is removed rather than banked for a return.
    EXPECT_TRUE(data::BTL_ResetStatus(true));
    EXPECT_EQ(data::player_record().level, 1);
    EXPECT_EQ(data::player_record().experience, 0);
    EXPECT_EQ(data::player_record().best_level, 10);
    EXPECT_EQ(data::valet_level(valet), 1);
    EXPECT_EQ(data::valet_exp(valet), 0);
    EXPECT_GE(data::saved_state().bexp.get().at(valet), 5000);
    EXPECT_EQ(data::saved_state().bexp.get().at(0), 1000);
    EXPECT_FALSE(data::is_valet(commanded));
    EXPECT_TRUE(data::saved_state().avalet.get().empty());
    EXPECT_EQ(data::saved_state().status, nullptr);

    // Added again because the reset above removed it; the check below shows that the restoring
    // reset removes it too.
    ASSERT_NE(data::get_or_add_valet(commanded, 1).record, nullptr);
    // With false, the banked experience is put back and the levels are worked out from it: 1000
    // gives 10 and 5000 gives 22.
    EXPECT_TRUE(data::BTL_ResetStatus(false));
    EXPECT_EQ(data::player_record().experience, 1000);
    EXPECT_EQ(data::player_record().level, 10);
    EXPECT_EQ(data::valet_exp(valet), 5000);
    EXPECT_EQ(data::valet_level(valet), 22);
    EXPECT_FALSE(data::is_valet(commanded));

    // The player level cap (cell 6) holds the restored level.
    set_cells({{6, 5}});
    // Restoring a second time still works, now under the cap: the player's 10 becomes 5.
    EXPECT_TRUE(data::BTL_ResetStatus(false));
    EXPECT_EQ(data::player_record().level, 5);
    // The same cap holds the valet, whose experience alone would give 22.
    EXPECT_EQ(data::valet_level(valet), 5);
}

TEST_F(StatusScript, TestStatusSetsLevelsAndHitPoints) {
    ASSERT_NE(data::get_or_add_valet(valet, 1).record, nullptr);
    // Without a unit record there is no maximum HP to take a share of, which sets this valet's
    // results apart below.
    data::valets_for_change()[777] = data::make_valet_record(777);  // no unit record
    struct case_t {
        double player_rate;
        double valet_rate;
        double player_hp;
        double valet_hp;
        double stranger_hp;
    };
    // HP is the maximum times the rate, with a floor of 1. The player's 200 gives 100 at 0.5, 1 at
    // 0.0 and 400 at 2.0, so a rate above 1 is not cut. The valet's 60 gives 30 at 0.5, but a
    // valet rate of 1.0 gives DBL_MAX instead of 60. The valet without a record gets 1 at 0.5.
    const std::vector<case_t> cases = {
        {0.5, 0.5, 100.0, 30.0, 1.0},  // the valet's maximum: 50 + 10 from its passive
        {0.0, 0.0, 1.0, 1.0, 1.0},
        {2.0, 1.0, 400.0, DBL_MAX, DBL_MAX},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.player_rate);
        // In order, the values checked below are the player's level 7, the HP rate, MP 40, DP 2.5,
        // fullness 60, the valets' level 4 and their HP rate.
        data::BTL_TestStatus(7, c.player_rate, 40, 2.5, 9.0, 9.0, 9.0, 60, 4, c.valet_rate);
        EXPECT_EQ(data::player_record().level, 7);
        // Looked up after the call, because the status is a pointer that is null when there is
        // none.
        const data::status_state_t& status = *data::saved_state().status;
        EXPECT_EQ(status.hp, c.player_hp);
        EXPECT_EQ(status.mp, 40);
        EXPECT_EQ(status.fullness, 60);
        EXPECT_EQ(status.dp, 2.5f);
        EXPECT_EQ(status.parts.blob_valid, 0);
        EXPECT_EQ(data::valet_level(valet), 4);
        EXPECT_EQ(status.valets.at(valet).hp, c.valet_hp);
        EXPECT_EQ(status.valets.at(777).hp, c.stranger_hp);
    }
}

TEST_F(StatusScript, ResetActiveValetsEmptiesTheSet) {
    data::saved_state().avalet.get_for_change().insert(valet);
    (void)data::saved_state().avalet.blob();
    // The set was packed just before, so a mark of 0 afterwards shows that the reset invalidated
    // the packed form.
    data::BTL_ResetActiveValets();
    EXPECT_TRUE(data::saved_state().avalet.get().empty());
    EXPECT_EQ(data::saved_state().avalet.parts().blob_valid, 0);
}

TEST_F(StatusScript, HostGlobalsAnswerNothingOrZerosOrANewTable) {
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    // Must come before the registration below, which is what puts the installed globals into this
    // state.
    data::install_status_globals();
    RegisterScriptHostExtensions(state);
    // `select('#', ...)` counts results, so 0 means that nothing was returned, not even nil. The
    // last line wants an empty table that is a new one on each call.
    const char* chunk =
        "local a, b = BTL_GetZakoLevel(1, 2)\n"
        "assert(a == 0 and b == 0)\n"
        "local c, d = _BTL_GetDungeonReminiscences('x', {})\n"
        "assert(c == 0 and d == 0)\n"
        "assert(select('#', BTL_ResetDisableZako(3)) == 0)\n"
        "assert(select('#', BTL_GetCannotImportItems()) == 0)\n"
        "local t1 = _BTL_GetReminiscenceNumbers(5)\n"
        "local t2 = _BTL_GetReminiscenceNumbers()\n"
        "assert(type(t1) == 'table' and next(t1) == nil and t1 ~= t2)\n";
    // A failed Lua assert makes this non-zero and leaves its message on top of the stack, which is
    // printed.
    EXPECT_EQ(luaL_dostring(state, chunk), 0) << lua_tostring(state, -1);
    lua_close(state);
}

}  // namespace

}  // namespace status_script_test
