// The follow-ups of an act: moved units against the cell snapshot, the
// reaction aim, the pick-up orders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace driver_follow_ups {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace act = tavrin::battle::act;

// Three helpers are checked on a small board: the comparison of footprints with stored cells, the
// choice of facing for a reaction, and the conversion of a pick-up result into orders. The
// movement tests take the snapshot first, then write footprints directly or push units on the
// battle's moved list, and collect last, because collecting updates the snapshot and empties the
// list. The aim tests read the returned skill pointer and facing. The pick-up tests read the order
// list by position, so they fix the sequence of orders as well as their content.
constexpr std::int32_t aim_range = 0x22000301;

class DriverFollowUps : public testing::Test {
protected:
    // The test framework builds a new fixture for each test, so units, list entries and hooks set
    // in one test do not reach the next.
    area_board::board_t board_{battle_kit::two_room_floor};
    tavrin::battle::system_t& battle() { return board_.system(); }
};

TEST_F(DriverFollowUps, AUnitMovedTwiceIsReportedOnceWithItsSnapshotCell) {
    auto player = board_.player(2, 2);
    auto enemy = board_.enemy(3, 2);
    logic::cell_snapshot_t snapshot = logic::take_cell_snapshot(battle());
    ASSERT_EQ(snapshot.entries.size(), 2u);
    // The stamp matters to refresh_cell_snapshot, which keeps the entries while the version still
    // matches.
    EXPECT_EQ(snapshot.version, battle().units_change_counter);
    // Width 14: (3, 2) is cell 31.
    enemy->footprint = {4, 2, 5, 3};
    // The stop at (4, 2), cell 32, leaves no trace, since the comparison sees only the footprint
    // at the time of the call. The old cell is therefore 2 * 14 + 3 = 31. A footprint is x0, y0,
    // x1, y1 with the end excluded.
    enemy->footprint = {3, 3, 4, 4};
    logic::moved_units_t moved = logic::collect_moved_units(snapshot, battle());
    // This has to stop the test on failure, because the next lines dereference begin().
    ASSERT_EQ(moved.moved.size(), 1u);
    EXPECT_EQ(moved.moved.begin()->first, enemy->serial);
    EXPECT_EQ(moved.moved.begin()->second.old_cell, 31);
    // The move was found by comparison alone; nothing had been put on the moved list.
    EXPECT_FALSE(moved.registered);
    // The entry now holds the new cell: a second comparison finds nothing.
    EXPECT_TRUE(logic::collect_moved_units(snapshot, battle()).empty());
    (void)player;
}

TEST_F(DriverFollowUps, AListedUnitThatDidNotMoveIsRegisteredWithItsCell) {
    auto player = board_.player(2, 2);
    logic::cell_snapshot_t snapshot = logic::take_cell_snapshot(battle());
    // A unit made after the snapshot is reported only through the list.
    auto late = board_.enemy(10, 1);
    // The player still stands on its snapshot cell, 30, so the comparison alone would leave it
    // out.
    battle().globals->per_battle.moved_units.push_back(player);
    battle().globals->per_battle.moved_units.push_back(late);
    const logic::moved_units_t moved = logic::collect_moved_units(snapshot, battle());
    EXPECT_TRUE(moved.registered);
    ASSERT_EQ(moved.moved.size(), 2u);
    EXPECT_EQ(moved.moved.at(player->serial).old_cell, 2 * 14 + 2);
    // With no snapshot entry to read, the old cell is the one the unit stands on now: 14 + 10 =
    // 24.
    EXPECT_EQ(moved.moved.at(late->serial).old_cell, 1 * 14 + 10);
    EXPECT_TRUE(battle().globals->per_battle.moved_units.empty());
}

TEST_F(DriverFollowUps, TheMovedUnitsAreOrderedBySerial) {
    auto first = board_.enemy(2, 2);
    auto second = board_.enemy(3, 2);
    logic::cell_snapshot_t snapshot = logic::take_cell_snapshot(battle());
    // The later unit moves first, so a result kept in order of movement would fail the check
    // below.
    second->footprint = {3, 3, 4, 4};
    first->footprint = {2, 3, 3, 4};
    const logic::moved_units_t moved = logic::collect_moved_units(snapshot, battle());
    ASSERT_EQ(moved.moved.size(), 2u);
    EXPECT_EQ(moved.moved.begin()->first, first->serial);
}

TEST_F(DriverFollowUps, ARefreshKeepsASnapshotOfTheSameVersionAndEmptiesTheList) {
    auto player = board_.player(2, 2);
    logic::cell_snapshot_t snapshot = logic::take_cell_snapshot(battle());
    // Writing a footprint does not change the version. Entry 0 must keep cell 30 although the
    // player now stands on 31, or the move could no longer be found by comparison.
    player->footprint = {3, 2, 4, 3};
    battle().globals->per_battle.moved_units.push_back(player);
    logic::refresh_cell_snapshot(snapshot, battle());
    EXPECT_EQ(snapshot.entries[0].cell, 2 * 14 + 2);
    EXPECT_TRUE(battle().globals->per_battle.moved_units.empty());
}

// A user at (2, 2) facing north; the reach test reads the user's basic
// attack area for a facing: the cell ahead, turned with the facing (north
// {0, -1}, north-east {1, -1}).
class ReactionAim : public DriverFollowUps {
protected:
    void SetUp() override {
        board_.directional_row(area_board::bare_attack_range, 1, 0, {{0, -1}}, {{1, -1}});
        // The last argument is byte 84. 0x60 lacks bit 0x10, so this skill has to pass the reach
        // test.
        skill_ = unit_data::skill(0x22000300, aim_range, 0x60);
        user_ = board_.player(2, 2);
        user_->dir = 0;
    }
    tavrin::info::skillinf_t skill_;
    std::shared_ptr<unit::player_unit_t> user_;
};

TEST_F(ReactionAim, TurnsUpToThreeStepsEitherWayButNeverAround) {
    struct case_t {
        std::int32_t x, y;
        bool aimed;
        // The resulting facing, not the number of steps: three steps back from 0 wrap round to 5.
        // It is 0 when nothing is aimed.
        std::int32_t direction;
    };
    // Ahead: no turn. East: +2. South-east: +3. South-west: -3. South: 4
    // steps, never tried.
    const case_t cases[] = {
        {2, 1, true, 0}, {3, 2, true, 2}, {3, 3, true, 3}, {1, 3, true, 5}, {2, 3, false, 0}};
    for (const case_t& c : cases) {
        auto target = board_.enemy(c.x, c.y);
        const logic::reaction_aim_t aim = logic::reaction_aim(*user_, *target, &skill_, false);
        EXPECT_EQ(aim.skill != nullptr, c.aimed) << c.x << "," << c.y;
        EXPECT_EQ(aim.direction, c.direction) << c.x << "," << c.y;
        // The aim only computes a facing and leaves the user unturned, so each case starts from
        // north.
        EXPECT_EQ(user_->dir, 0);
        // Removes the target so that the next case has only its own on the board.
        battle().units.erase(target->serial);
    }
}

TEST_F(ReactionAim, ASelfSkillWithTheFlagSkipsTheReachTest) {
    // Byte 84 bit 0x10 on a use of the user on itself.
    tavrin::info::skillinf_t self = unit_data::skill(0x22000302, 0x22FFFFF0, 0x10);
    const logic::reaction_aim_t aim = logic::reaction_aim(*user_, *user_, &self, false);
    // The result points at the caller's own record, which must outlive it.
    EXPECT_EQ(aim.skill, &self);
    EXPECT_EQ(aim.direction, 0);
    tavrin::info::skillinf_t plain = unit_data::skill(0x22000303, 0x22FFFFF0, 0x00);
    // Without the bit the reach test applies, and the user's own cell is not the cell ahead.
    EXPECT_EQ(logic::reaction_aim(*user_, *user_, &plain, false).skill, nullptr);
}

TEST_F(ReactionAim, ADownUserOrTargetOrNoSkillAimsNothing) {
    auto target = board_.enemy(2, 1);
    // The target is straight ahead and alive here, so the null skill is the sole reason for the
    // refusal.
    EXPECT_EQ(logic::reaction_aim(*user_, *target, nullptr, true).skill, nullptr);
    // Half a hit point is above zero but already counts as down.
    target->set_hp(0.5, false);
    EXPECT_EQ(logic::reaction_aim(*user_, *target, &skill_, true).skill, nullptr);
}

TEST_F(DriverFollowUps, TwoItemsPickedAndOneRefusedMakeEightOrdersAndOneRefusalLine) {
    auto player = board_.player(2, 2);
    std::vector<std::shared_ptr<unit::litem_t>> items;
    for (std::uint32_t i = 0; i < 3; ++i) {
        unit::item_init_record_t init;
        init.system = &battle();
        init.serial = 0x20000100 + i;
        init.record = tavrin::info::find_unitinf(area_board::plain_id);
        items.push_back(std::make_shared<unit::litem_t>(init));
    }
    battle_kit::system_harness_t& rig = board_.battle.rig;
    rig.root.hooks.pick_up.Clear();
    // The hook fixes the outcome, so no carrying rule affects the test. The lambda holds
    // references, so the items must outlive every call.
    rig.root.hooks.pick_up.Set([&](tavrin::battle::state_t&, unit::player_unit_t&) {
        return tavrin::battle::pick_up_result_t{{items[0], items[1]}, {items[2]}};
    });
    act::order_list_t orders;
    EXPECT_TRUE(logic::pick_up_orders(orders, battle(), *player));
    // Two picked items give four orders each, at 0 to 3 and 4 to 7, and the refusal follows at 8.
    // The indexing below relies on this size.
    ASSERT_EQ(orders.size(), 9u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto* pop = dynamic_cast<act::pop_item_t*>(orders[4 * i].get());
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(pop->key, 0u);
        EXPECT_FALSE(pop->wait_in_main);
        EXPECT_EQ(pop->x0, 2);
        EXPECT_EQ(pop->y0, 2);
        auto* removal = dynamic_cast<act::del_unit_actor_t*>(orders[4 * i + 1].get());
        ASSERT_NE(removal, nullptr);
        EXPECT_EQ(removal->key, static_cast<std::int32_t>(player->serial));
        EXPECT_EQ(removal->target, static_cast<std::int32_t>(items[i]->serial));
        EXPECT_EQ(removal->fade_time, 0.0);
        auto* sound = dynamic_cast<act::se_speak_t*>(orders[4 * i + 2].get());
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(std::u16string(sound->se_key.view()), u"sb050");
        EXPECT_NE(dynamic_cast<act::log_t*>(orders[4 * i + 3].get()), nullptr);
    }
    auto* refusal = dynamic_cast<act::log_t*>(orders[8].get());
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->key, static_cast<std::int32_t>(player->serial));
    EXPECT_FALSE(refusal->chain_in_stage);
    EXPECT_FALSE(refusal->wait_in_main);
}

TEST_F(DriverFollowUps, AnEmptyPickUpRecordsNothing) {
    auto player = board_.player(2, 2);
    act::order_list_t orders;
    // False tells the caller that no order was added.
    EXPECT_FALSE(logic::pick_up_orders(orders, battle(), *player));
    EXPECT_TRUE(orders.empty());
}

}  // namespace driver_follow_ups
