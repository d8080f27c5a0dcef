// The gains of a step on a kit floor: youkon, kotodama and captures read
// from the second dungeon record, merged and queued as named events, and
// the events' texts, pop-ups and script variables.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/screen/screen_spirit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;

// Feeds gains into the second dungeon record and checks what presenting them does: a presenter
// returns whether it queued anything, empties what it read and moves the act serial on by one for
// each merged event. The event functions are also called directly, to check their texts, pop-ups
// and script variables. The kit records the calls they make; mark notes where the record stands
// and built returns what came later. Script variables and loaded texts outlive a test, so both
// ends clear them.
class ScreenSpirit : public testing::Test {
protected:
    // The texts are written before the reset so that the next lookup loads them from this battle's
    // tree. Groups 212 and 213 hold the singular and the plural, which the youkon event test tells
    // apart.
    ScreenSpirit() {
        gamedata_test::write_data(
            battle_.tree, "btText",
            battle_kit::text_table_bytes({{211, {{0, "Got <item>."}}},
                                          {212, {{0, "A spirit joins."}}},
                                          {213, {{0, "<num> spirits join."}}}}));
        tavrin::bttext::reset();
        ::GetScriptVariableTable().clear();
    }
    ~ScreenSpirit() override {
        tavrin::bttext::reset();
        ::GetScriptVariableTable().clear();
    }

    tavrin::data::dungeon2_state_t& dungeon2() { return battle_.rig.game.dungeon2_for_change(); }
    std::uint64_t act_serial() { return battle_.system().globals->kept.act_serial; }
    std::vector<std::string> built() const { return battle_.built(from_); }
    void mark() { from_ = battle_.rig.kit.recorder.lines.size(); }
    bool built_has(const std::string& start) const {
        for (const std::string& call : built()) {
            // Searching with rfind from position 0 can match only at the start, which makes this a
            // prefix test.
            if (call.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    battle_kit::floor_battle_t battle_;
    std::size_t from_ = 0;
};

TEST_F(ScreenSpirit, EmptyListsQueueNothing) {
    mark();
    const std::uint64_t before = act_serial();
    EXPECT_FALSE(battle::present_youkon(battle_.system()));
    EXPECT_FALSE(battle::present_kotodama(battle_.system()));
    EXPECT_FALSE(battle::present_captures(battle_.system()));
    EXPECT_TRUE(built().empty());
    EXPECT_EQ(act_serial(), before);
}

TEST_F(ScreenSpirit, YoukonOnOneCellMergeIntoOneEvent) {
    const tavrin::data::dungeon_state_t& dungeon = battle_.rig.game.dungeon();
    // The count comes before the cell: three on cell 10 and one on cell 11. They stay apart as two
    // events because the cells differ.
    tavrin::data::add_counted_reward(dungeon, dungeon2(), 3, 10);
    tavrin::data::add_counted_reward(dungeon, dungeon2(), 1, 11);
    // A passive carrier's key in the same map stays.
    dungeon2().step_map[0x2C000005] = {};
    mark();
    const std::uint64_t before = act_serial();
    EXPECT_TRUE(battle::present_youkon(battle_.system()));
    // Two events (cell 11's count of 1 comes first: key base + 1).
    EXPECT_EQ(act_serial(), before + 2);
    ASSERT_EQ(dungeon2().step_map.size(), 1u);
    EXPECT_EQ(dungeon2().step_map.begin()->first, 0x2C000005);
    // The map was read: a second call finds nothing.
    EXPECT_FALSE(battle::present_youkon(battle_.system()));
}

// The same id twice on cell 4 gives one event; on cells 4 and 5 it gives two more, so the serial
// ends at before + 3.
TEST_F(ScreenSpirit, EqualKotodamaOnceAndOnTwoCellsTwice) {
    const std::uint64_t before = act_serial();
    tavrin::data::add_reward(dungeon2(), 0x00300007, 4);
    tavrin::data::add_reward(dungeon2(), 0x00300007, 4);
    EXPECT_TRUE(battle::present_kotodama(battle_.system()));
    EXPECT_EQ(act_serial(), before + 1);
    // A leftover entry would be counted again in the second half of the test.
    EXPECT_TRUE(dungeon2().queue.empty());
    tavrin::data::add_reward(dungeon2(), 0x00300007, 4);
    tavrin::data::add_reward(dungeon2(), 0x00300007, 5);
    EXPECT_TRUE(battle::present_kotodama(battle_.system()));
    EXPECT_EQ(act_serial(), before + 3);
}

TEST_F(ScreenSpirit, CapturesEachWithAWaitAfter) {
    // Unit 500 is listed twice on cell 3 and counts once; with unit 501 that makes two events.
    dungeon2().capture_list = {{500, 3}, {500, 3}, {501, 3}};
    mark();
    const std::uint64_t before = act_serial();
    EXPECT_TRUE(battle::present_captures(battle_.system()));
    EXPECT_EQ(act_serial(), before + 2);
    EXPECT_TRUE(dungeon2().capture_list.empty());
}

TEST_F(ScreenSpirit, YoukonEventsSayHowMany) {
    mark();
    battle::youkon_event(battle_.system(), 3, 3);
    EXPECT_EQ(::GetScriptVar("BtlArg1"), 3);
    EXPECT_TRUE(built_has("log("));
    bool plural = false;
    for (const std::string& call : built()) {
        // The text stands inside the recorded call, so a prefix test can't find it.
        plural = plural || call.find("3 spirits join.") != std::string::npos;
    }
    EXPECT_TRUE(plural);
    EXPECT_TRUE(built_has("youkon_pop((3, 0)"));
    mark();
    battle::youkon_event(battle_.system(), 3, 1);
    EXPECT_EQ(::GetScriptVar("BtlArg1"), 1);
    bool single = false;
    for (const std::string& call : built()) {
        single = single || call.find("A spirit joins.") != std::string::npos;
    }
    EXPECT_TRUE(single);
}

TEST_F(ScreenSpirit, KotodamaEventSplitsTheId) {
    struct row_t {
        std::int32_t id;
        std::int32_t number;
        std::int32_t type;
    };
    // In these rows the number is the low 16 bits and the type is what stands from bit 20 up:
    // 0x00F01234 gives 0x1234 and 0xF, or 15. The pop-up gets the whole id, in decimal, with cell
    // 2 as (2, 0).
    for (const row_t& row :
         {row_t{0, 0, 0}, row_t{0x00F01234, 0x1234, 15}, row_t{0x00300007, 7, 3}}) {
        mark();
        battle::kotodama_event(battle_.system(), row.id, 2);
        EXPECT_EQ(::GetScriptVar("BtlArg0"), row.number) << row.id;
        EXPECT_EQ(::GetScriptVar("BtlArg1"), row.type) << row.id;
        EXPECT_TRUE(built_has("kotodama_pop(" + std::to_string(row.id) + ", (2, 0)")) << row.id;
    }
}

TEST_F(ScreenSpirit, CaptureEventNamesTheUnit) {
    mark();
    battle::capture_event(battle_.system(), 500, 1);
    EXPECT_EQ(::GetScriptVar("BtlArg0"), 500);
    EXPECT_TRUE(built_has("capture_pop(500, (1, 0)"));
}

TEST_F(ScreenSpirit, CellsPastTheFloorOrNegativeAreUnset) {
    const std::int32_t unset = tavrin::Interface::kUnsetCoordinate;
    const tavrin::Interface::grid_cell_t none{unset, unset};
    const tavrin::Interface::grid_cell_t first{0, 0};
    // Cell 0 is valid and gives (0, 0), so an unset cell needs its own value; a negative index and
    // one far past the floor both give it.
    EXPECT_EQ(battle::spirit_cell(battle_.system(), 0), first);
    EXPECT_EQ(battle::spirit_cell(battle_.system(), -5), none);
    EXPECT_EQ(battle::spirit_cell(battle_.system(), 1 << 30), none);
}

}  // namespace
