// The turn driver's chores on the kit's two-room floor: the moved-units
// report's walk, the condition refresh, the reservation countdowns, the
// HP-change follow-ups, the stealth roster's broadcast and the presence
// refresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/rules/logic/step/moved_units.h"
#include "battle/rules/logic/step/routines/turn_step_routines.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_turnstep {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace data = tavrin::data;
using step_board::cell;
using step_board::classes_of;
using step_board::lines_of;

// Exercises the chores run around a turn on the kit's board and compares the orders and hook calls
// they leave behind. The first group hands the moved-units report a map from serial to unit and
// former cell, then reads its answer, the force flag it sets and each player's trail. The second
// group changes board state first, such as passive rows, reservations, the roster or a unit's
// standing, and then runs one chore on it. Hook calls gather in one log on the board, so tests
// note its length before acting and look only at what follows.
class MovedUnits : public ::testing::Test {
protected:
    MovedUnits()
        : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)), other_(board_.enemy(11, 3)) {}

    // Builds the report from pairs of unit and the cell it came from; where it stands now is read
    // from the unit itself. A serial given twice keeps its first entry, because try_emplace does
    // not overwrite.
    static logic::moved_units_t moved_of(
        const std::vector<std::pair<std::shared_ptr<unit::unit_t>, std::int32_t>>& entries) {
        logic::moved_units_t m;
        for (const auto& [u, old_cell] : entries) {
            m.moved.try_emplace(u->serial, logic::moved_units_t::entry_t{u, old_cell});
        }
        return m;
    }

    // Comes before the units because their initialisers use it, and members are built in
    // declaration order.
    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
    std::shared_ptr<unit::enemy_unit_t> other_;
};

TEST_F(MovedUnits, OnlyTheFirstPlayerUnitBySerialGetsTheSightUpdate) {
    // A second player unit made after the first has the larger serial.
    std::shared_ptr<unit::player_unit_t> second = board_.player(3, 2);
    ASSERT_GT(second->serial, player_->serial);
    // Just the footprint moves and the unit's own coordinates are left alone, so the (3, 1)
    // expected at the head of the trail must come from the footprint. The (2, 1) behind it is the
    // former cell from the report.
    player_->footprint = {3, 1, 4, 2};
    second->footprint = {4, 2, 5, 3};
    // The length is taken before the call and compared after it, so the check holds whatever the
    // trail contained at the start.
    const std::size_t second_trail = logic::log_of(*second)->recent_cells.size();
    bool force = false;
    act::order_list_t orders;
    // Inserted second first: the walk is by serial all the same.
    EXPECT_EQ(logic::refresh_moved_units(
                  orders, moved_of({{second, cell(3, 2)}, {player_, cell(2, 1)}}), force, false),
              1);
    EXPECT_FALSE(force);
    EXPECT_EQ(logic::log_of(*player_)->recent_cells, (logic::cell_list_t{cell(3, 1), cell(2, 1)}));
    EXPECT_EQ(logic::log_of(*second)->recent_cells.size(), second_trail);
}

// The last argument is false, so no player refresh is asked for. With enemies alone the answer is
// -1 and the force flag is raised for the caller, while a player's move, as in the test before,
// answers 1 and leaves the flag down.
TEST_F(MovedUnits, ComputerUnitsOnlyAnswerMinusOneWithoutThePlayerRefresh) {
    bool force = false;
    act::order_list_t orders;
    EXPECT_EQ(logic::refresh_moved_units(
                  orders, moved_of({{enemy_, cell(11, 2)}, {other_, cell(12, 3)}}), force, false),
              -1);
    EXPECT_TRUE(force);
    // No player step: the player's trail is untouched.
    EXPECT_TRUE(logic::log_of(*player_)->recent_cells.empty());
    // The scoped step belongs to the player refresh, so a scope_t among the orders would show that
    // it ran uninvited.
    for (const std::string& name : classes_of(lines_of(orders))) {
        EXPECT_NE(name, "scope_t");
    }
}

// The same kind of report, but with the refresh asked for: the answer turns from -1 to 0, since
// the refresh has been done here. The force flag is raised all the same.
TEST_F(MovedUnits, ThePlayerRefreshRunsItsScopedStepForcedAndAnswersZero) {
    bool force = false;
    act::order_list_t orders;
    EXPECT_EQ(logic::refresh_moved_units(orders, moved_of({{enemy_, cell(11, 2)}}), force, true),
              0);
    EXPECT_TRUE(force);
    // Room 0 with force: the room pass marks and the marker order follows
    // the enemy's perception step unchained.
    ASSERT_FALSE(orders.empty());
    // Reading the last order needs a non-empty list, which the assertion above ensures. The marker
    // has to come at the end, after the orders of the enemy's step.
    EXPECT_EQ(classes_of(lines_of(orders)).back(), "marker_t");
}

// The refresh is requested here too, yet an empty report returns before it. The answer 0 thus does
// not by itself tell that a refresh ran.
TEST_F(MovedUnits, AnEmptyMapRunsNothingAndAnswersZero) {
    bool force = false;
    act::order_list_t orders;
    EXPECT_EQ(logic::refresh_moved_units(orders, moved_of({}), force, true), 0);
    EXPECT_FALSE(force);
    EXPECT_TRUE(orders.empty());
}

TEST_F(MovedUnits, AnyInsertionOrderGivesTheSameOrders) {
    std::vector<std::vector<std::string>> runs;
    for (int order = 0; order < 2; ++order) {
        // Each run gets its own board with units made in the same order. Sharing one board would
        // let the first run's changes leak into the second, and the lines could differ for that
        // reason alone.
        step_board::board_t board;
        auto player = board.player(2, 1);
        auto a = board.enemy(10, 2);
        auto b = board.enemy(11, 3);
        bool force = false;
        act::order_list_t orders;
        logic::moved_units_t m;
        if (order == 0) {
            m.moved.try_emplace(a->serial, logic::moved_units_t::entry_t{a, cell(11, 2)});
            m.moved.try_emplace(b->serial, logic::moved_units_t::entry_t{b, cell(12, 3)});
        } else {
            m.moved.try_emplace(b->serial, logic::moved_units_t::entry_t{b, cell(12, 3)});
            m.moved.try_emplace(a->serial, logic::moved_units_t::entry_t{a, cell(11, 2)});
        }
        logic::refresh_moved_units(orders, m, force, true);
        runs.push_back(lines_of(orders));
    }
    EXPECT_EQ(runs[0], runs[1]);
}

class Chores : public ::testing::Test {
protected:
    Chores() : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)) {}

    // Returns a reference into the game's own record, so reservations added through it are the
    // ones that the pass counts down.
    data::dungeon2_state_t& dungeon2() { return board_.battle.rig.game.dungeon2_record; }

    // Adds a reservation of kind K, with the serial in a and the turns left in c. Ownership moves
    // into the record, so the returned pointer is good only until a pass or a clear destroys the
    // entry.
    template <int K>
    data::reserve_t<K>* reserve(std::int32_t serial, std::int32_t count) {
        auto made = std::make_unique<data::reserve_t<K>>();
        made->a = serial;
        made->c = count;
        data::reserve_t<K>* raw = made.get();
        dungeon2().reservations.emplace(K, std::move(made));
        return raw;
    }

    // Copies the part of the hook log from a given index to the end. The index must not exceed the
    // log's length, so callers take it from size() before they act.
    std::vector<std::string> calls_from(std::size_t from) const {
        const auto& calls = board_.battle.rig.hook_calls;
        return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()};
    }

    step_board::board_t board_;
    battle_kit::passive_rows_t rows_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
};

// One order per unit, in order of serial, so the player made first comes first. Kind 32 feeds the
// added list from both value and p1, 7 and 3, sorted to {3, 7}; kind 95 feeds the removed list
// with 4.
TEST_F(Chores, ConditionRefreshAppendsOneDisplayPerUnitBySerial) {
    // The player's passives are the game's table: two kind-32 values on one
    // row (unsorted) and one kind-95 value.
    rows_.give(*player_, {{.kind = 32, .value = 7, .p1 = 3}, {.kind = 95, .value = 4}});
    act::order_list_t orders;
    logic::refresh_all_conditions(board_.system(), orders);
    ASSERT_EQ(orders.size(), 2u);
    const auto* first = dynamic_cast<const act::actor_condition_t*>(orders[0].get());
    const auto* second = dynamic_cast<const act::actor_condition_t*>(orders[1].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->key, player_->serial);
    EXPECT_EQ(first->target, player_->serial);
    EXPECT_TRUE(first->wait_in_main);
    EXPECT_FALSE(first->chain_in_stage);
    EXPECT_EQ(first->added, (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(first->removed, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(second->key, enemy_->serial);
    EXPECT_TRUE(second->added.empty());
}

// Without kind 28 a pass takes 2 off the count: 3, 1, -1, gone after two passes. With it the entry
// lasts for three, as a step of 1 gives: 3, 2, 1, 0.
TEST_F(Chores, ACountdownOfThreeLastsThreeTurnsWithKind28AndTwoWithout) {
    struct case_t {
        bool kind28;
        int turns;
    };
    // Without first: the rows given stay.
    for (const case_t c : {case_t{false, 2}, case_t{true, 3}}) {
        dungeon2().reservations.clear();
        if (c.kind28) {
            rows_.give(*player_, {{.kind = 28, .value = 1}});
            ASSERT_NE(player_->kind28_state(), 0);
        }
        reserve<1>(static_cast<std::int32_t>(player_->serial), 3);
        int turns = 0;
        // The bound of 10 ends the loop if an entry is never removed, so the test fails on the
        // count instead of hanging.
        while (!dungeon2().reservations.empty() && turns < 10) {
            act::order_list_t orders;
            logic::advance_reservations(board_.system(), orders, nullptr);
            ++turns;
        }
        EXPECT_EQ(turns, c.turns) << "kind 28: " << c.kind28;
    }
}

// Counts fall by 2 here: the removal goes from 2 to 0 and fires at once, the relocation from 5 to
// 3. Two more passes take it to 1 and then to -1, so going below zero fires as well as hitting it
// exactly.
TEST_F(Chores, ARemovalReachingZeroFiresAndLeavesInOnePass) {
    reserve<2>(77, 2);
    reserve<3>(78, 5);
    dungeon2().reservations.emplace(1, nullptr);
    const std::size_t from = board_.battle.rig.hook_calls.size();
    act::order_list_t orders;
    logic::advance_reservations(board_.system(), orders, nullptr);
    EXPECT_EQ(calls_from(from), (std::vector<std::string>{"emit_del_unit_actors 77"}));
    // The empty entry erased, the removal gone, the relocation at 3.
    ASSERT_EQ(dungeon2().reservations.size(), 1u);
    EXPECT_EQ(dungeon2().reservations.begin()->second->c, 3);
    logic::advance_reservations(board_.system(), orders, nullptr);
    logic::advance_reservations(board_.system(), orders, nullptr);
    // The start index is still the one from before the first pass, so the list holds both calls
    // and also shows that the removal did not fire twice.
    EXPECT_EQ(calls_from(from),
              (std::vector<std::string>{"emit_del_unit_actors 77", "emit_relocation"}));
    EXPECT_TRUE(dungeon2().reservations.empty());
}

// With the hook slot cleared there is nobody to emit anything, but the entry whose count has run
// out must still leave the record.
TEST_F(Chores, AFiringReservationWithEmptySlotsIsJustDestroyed) {
    board_.battle.rig.root.hooks.emit_del_unit_actors.Clear();
    reserve<2>(77, 1);
    act::order_list_t orders;
    logic::advance_reservations(board_.system(), orders, nullptr);
    EXPECT_TRUE(dungeon2().reservations.empty());
    EXPECT_TRUE(orders.empty());
}

// The new entry also has a count of 1, so counting it down in the same pass would fire it, add
// another and go on without end. Its count still being 1 afterwards shows that the pass did not
// touch it.
TEST_F(Chores, EntriesAnEmitterAddsWaitForTheNextPass) {
    board_.battle.rig.root.hooks.emit_del_unit_actors.Clear();
    board_.battle.rig.root.hooks.emit_del_unit_actors.Set(
        [this](const data::reserve_t<2>&, act::order_list_t&, tavrin::battle::state_t&,
               unit::unit_t*) { reserve<2>(99, 1); });
    reserve<2>(77, 1);
    act::order_list_t orders;
    logic::advance_reservations(board_.system(), orders, nullptr);
    ASSERT_EQ(dungeon2().reservations.size(), 1u);
    EXPECT_EQ(dungeon2().reservations.begin()->second->a, 99);
    EXPECT_EQ(dungeon2().reservations.begin()->second->c, 1);
}

// A default record has no total and no changes. Both follow-ups must stop on it before recording
// an order or calling a hook, and the log is checked because a hook call would leave no trace in
// the orders.
TEST_F(Chores, AnHpChangeWithoutChangeDoesNothing) {
    logic::hp_change_t record;
    act::order_list_t orders;
    const std::size_t from = board_.battle.rig.hook_calls.size();
    logic::follow_up_hp_change(orders, *enemy_, record, {});
    logic::follow_up_hp_change_defeat(orders, *enemy_, record, {});
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(calls_from(from).empty());
}

TEST_F(Chores, ADeadlyHpChangeRunsThePostChangeReportsOfTheUnit) {
    logic::hp_change_t record;
    // The total and the list of single changes describe the same loss, so the two are kept equal:
    // one change of -1000 makes a total of -1000.
    record.total = -1000;
    record.changes = {-1000};
    record.cause = 3;
    act::order_list_t orders;
    const std::size_t from = board_.battle.rig.hook_calls.size();
    logic::follow_up_hp_change(orders, *enemy_, record, {});
    EXPECT_FALSE(orders.empty());
    const std::vector<std::string> calls = calls_from(from);
    // Searches for the exact entry with this unit's serial anywhere in the calls, since other
    // hooks may be logged before or after it.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "hp_change_reports " + std::to_string(enemy_->serial)),
              calls.end());
}

TEST_F(Chores, ASurvivedHpChangeRunsNoReport) {
    logic::hp_change_t record;
    record.total = -1;
    record.changes = {-1};
    act::order_list_t orders;
    const std::size_t from = board_.battle.rig.hook_calls.size();
    logic::follow_up_hp_change(orders, *enemy_, record, {});
    for (const std::string& call : calls_from(from)) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It rejects a report for any unit, while other hook calls are allowed.
        EXPECT_EQ(call.rfind("hp_change_reports", 0), std::string::npos) << call;
    }
}

// The roster holds weak references. To expire one, both owners must go: the board's unit map
// through the erase, and the local pointer at the end of the inner block. Without the block the
// entry would still lock and stay.
TEST_F(Chores, TheBroadcastUnlinksExpiredRosterEntries) {
    auto& roster = board_.system().visibility_roster;
    {
        auto gone = board_.enemy(11, 3);
        roster.push_back(gone);
        board_.system().units.erase(gone->serial);
    }
    // Added after the expired entry, so the live one has to survive the removal of its neighbour.
    roster.push_back(enemy_);
    act::order_list_t orders;
    logic::broadcast_to_units(board_.system(), orders, nullptr);
    ASSERT_EQ(roster.size(), 1u);
    EXPECT_EQ(roster[0].lock(), enemy_);
}

// The passive and the standing are set before the call because the refresh works from the unit's
// present state. Unlike the condition orders, which wait in main, the aura order must have that
// flag clear too.
TEST_F(Chores, ThePresenceRefreshRecordsItsAuraWithBothFlagsClear) {
    rows_.give(*enemy_, {{.kind = 79, .value = 1}});
    logic::log_of(*enemy_)->standing = 1;
    act::order_list_t orders;
    logic::refresh_presence_orders(orders, *enemy_);
    ASSERT_EQ(orders.size(), 1u);
    const auto* aura = dynamic_cast<const act::change_aura_t*>(orders[0].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_FALSE(aura->wait_in_main);
    EXPECT_FALSE(aura->chain_in_stage);
    EXPECT_EQ(aura->target, enemy_->serial);
}

}  // namespace
}  // namespace battle_turnstep
