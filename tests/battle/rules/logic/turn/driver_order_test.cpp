// The acting order: who may act, the companions' and the enemies' order,
// the stable sort, and the step of one computer-controlled unit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/small_orders.h"
#include "battle/rules/logic/turn/acting_order.h"
#include "battle/rules/logic/turn/turn_context.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "turn_board.h"

namespace driver_order {

namespace logic = tavrin::battle::logic;
using turn_board::act::order_list_t;
using turn_board::unit::unit_t;
using weak_list = std::vector<logic::weak_unit_t>;

// The order in which units act is checked in two ways: by sorting lists with the companion and
// enemy comparators, and by running one decision or a whole step against a scripted decide
// function. The lists hold weak handles, so they are turned into serials, with 0 for an expired
// one, before they are compared. A comparator is built from the battle and the acting player and
// handed to stable_order, which sorts in place. The later tests use a turn context, whose quiet
// flag and acted set affect who may still act.
std::vector<std::uint32_t> serials(const weak_list& list) {
    std::vector<std::uint32_t> out;
    for (const auto& weak : list) {
        const auto unit = weak.lock();
        out.push_back(unit != nullptr ? unit->serial : 0u);
    }
    return out;
}

class DriverOrder : public turn_board::Board {};

TEST_F(DriverOrder, ACompanionOnTheActorsCellActsBeforeABetterRank) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    auto b = valet("B", 2, 2);
    // Formation entries are a rank and a flag, keyed by serial. A's rank 0 beats B's 5, so only
    // B's place on the player's cell, (2, 2), can bring it to the front.
    battle().formation[static_cast<std::int32_t>(a->serial)] = {0, false};
    battle().formation[static_cast<std::int32_t>(b->serial)] = {5, false};
    weak_list list{a, b};
    logic::companion_order_less less(battle(), p);
    logic::stable_order(list, less);
    EXPECT_EQ(serials(list), (std::vector<std::uint32_t>{b->serial, a->serial}));
}

TEST_F(DriverOrder, CompanionsOrderByFlagThenRankAndEqualOnesKeepTheirOrder) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 1);
    auto b = valet("B", 4, 1);
    auto c = valet("C", 3, 3);
    auto d = valet("D", 4, 3);
    // A has the best rank, but its flag is compared first and puts it behind every unflagged
    // companion, even D with INT_MAX.
    battle().formation[static_cast<std::int32_t>(a->serial)] = {1, true};
    battle().formation[static_cast<std::int32_t>(b->serial)] = {7, false};
    battle().formation[static_cast<std::int32_t>(c->serial)] = {3, false};
    // D has no entry: {INT_MAX, false}.
    weak_list list{a, b, c, d, std::weak_ptr<unit_t>()};
    // None of the four stands on the player's cell, so that rule does not decide here.
    logic::companion_order_less less(battle(), p);
    logic::stable_order(list, less);
    // The unflagged ones come first by rank, 3, 7, INT_MAX, then the flagged A. The expired handle
    // goes last, so the comparator has to cope with a unit that is gone.
    EXPECT_EQ(serials(list),
              (std::vector<std::uint32_t>{c->serial, b->serial, d->serial, a->serial, 0u}));
}

TEST_F(DriverOrder, ANonStrictComparatorReadsNothingOutOfRange) {
    auto p = player(2, 2);
    weak_list list;
    for (std::int32_t i = 0; i < 6; ++i) {
        list.push_back(valet("V" + std::to_string(i), 1 + i % 4, 1 + i / 4));
    }
    const std::vector<std::uint32_t> before = serials(list);
    // Saying true for both (a, b) and (b, a) breaks the strict weak ordering that the standard
    // sorts require, and they have undefined behaviour then. stable_order must still finish and
    // keep its elements.
    auto always = [](const logic::weak_unit_t&, const logic::weak_unit_t&) { return true; };
    logic::stable_order(list, always);
    std::vector<std::uint32_t> after = serials(list);
    // The order after such a sort is not fixed, so only the content is compared. The serials were
    // ascending before, so sorting them again shows any lost or doubled entry.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    // Here all elements count as equal; the call only has to finish.
    auto never = [](const logic::weak_unit_t&, const logic::weak_unit_t&) { return false; };
    logic::stable_order(list, never);
    (void)p;
}

// An enemy whose basic attack reaches the cell north of it.
class EnemyOrder : public testing::Test {
protected:
    void SetUp() override { board_.attack_row(0, {{0, -1}}); }
    area_board::board_t board_{battle_kit::two_room_floor};
};

TEST_F(EnemyOrder, EngagedEnemiesInTheActorsRoomActFirst) {
    auto p = board_.player(3, 1);
    // Made first, so first by serial: it reaches nobody.
    auto idle = board_.enemy(4, 2);
    // North of (3, 2) is the player's cell (3, 1), while north of (4, 2) is an empty one. Being
    // engaged must outweigh the later serial.
    auto engaged = board_.enemy(3, 2);
    weak_list list{idle, engaged};
    logic::enemy_order_less less(board_.system(), p);
    logic::stable_order(list, less);
    EXPECT_EQ(serials(list), (std::vector<std::uint32_t>{engaged->serial, idle->serial}));
}

TEST_F(EnemyOrder, FoeBitZeroAndTheSmallerActingClassGoFirst) {
    auto p = board_.player(1, 1);
    auto plain = board_.enemy(10, 1, area_board::plain_id, 2);
    // 3 has bit 0 set and 2 does not. Neither enemy has the player on the cell north of it, so
    // engagement cannot decide.
    auto marked = board_.enemy(11, 3, area_board::plain_id, 3);
    weak_list list{plain, marked};
    logic::enemy_order_less less(board_.system(), p);
    logic::stable_order(list, less);
    EXPECT_EQ(serials(list), (std::vector<std::uint32_t>{marked->serial, plain->serial}));
    // Both new enemies have the value 1, so bit 0 is equal and the acting class decides. The small
    // one is made later and listed second, yet must come first.
    auto large = board_.enemy(9, 1, area_board::large_id, 1);
    auto small = board_.enemy(12, 1, area_board::plain_id, 1);
    weak_list classes{large, small};
    logic::stable_order(classes, less);
    EXPECT_EQ(serials(classes), (std::vector<std::uint32_t>{small->serial, large->serial}));
}

// A room above a vertical corridor of three cells and a room below.
// clang-format off
const std::vector<std::string> shaft_floor = {
    "#####",
    "#111#",
    "#111#",
    "##.##",
    "##.##",
    "##.##",
    "#222#",
    "#####",
};
// clang-format on

TEST(EnemyCorridor, EnemiesFacingOneWayInACorridorGoFurthestAheadFirst) {
    struct case_t {
        std::int32_t facing;
        bool upper_first;
    };
    // North: the smaller y first; south: the larger y first.
    for (const case_t c : {case_t{0, true}, case_t{4, false}}) {
        // A new board for each facing keeps the units of one case out of the other.
        area_board::board_t board(shaft_floor);
        auto p = board.player(2, 1);
        auto lower = board.enemy(2, 5);
        auto upper = board.enemy(2, 4);
        lower->dir = c.facing;
        upper->dir = c.facing;
        // Facing north the sort has to swap the two, as y 4 is ahead of y 5. Facing south the list
        // is already in order and must stay so.
        weak_list list{lower, upper};
        logic::enemy_order_less less(board.system(), p);
        logic::stable_order(list, less);
        EXPECT_EQ(list.front().lock(), c.upper_first ? upper : lower) << "facing " << c.facing;
    }
}

TEST_F(DriverOrder, AQuietStepLeavesOutUnitsThatActedOrPassed) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    auto e = enemy("E", 10, 2);
    order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    EXPECT_TRUE(logic::may_act_now(context, *a));
    context.quiet = true;
    logic::ai_of(*a)->moved_a = true;
    EXPECT_FALSE(logic::may_act_now(context, *a));
    EXPECT_TRUE(logic::may_act_now(context, *e));
    // The enemy was just accepted with quiet already set, so this field alone changes the answer.
    logic::ai_of(*e)->flag_d = true;
    EXPECT_FALSE(logic::may_act_now(context, *e));
    // The player is never held back by the AI fields, only by the acted
    // set.
    EXPECT_TRUE(logic::may_act_now(context, *p));
    context.acted.insert(static_cast<std::int32_t>(p->serial));
    EXPECT_FALSE(logic::may_act_now(context, *p));
}

TEST_F(DriverOrder, APassedEnemyJoinsTheActedSet) {
    auto p = player(2, 2);
    auto e = enemy("E", 10, 2);
    // A value other than zero, so that the reset by npc_act can be seen. The same goes for
    // reaction_happened below.
    logic::ai_of(*e)->step_word = 7;
    // -1 is the result for a unit that passes.
    decide = [](unit_t&, std::int32_t, order_list_t&) { return -1; };
    order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    context.actor = p;
    context.reaction_happened = true;
    const std::uint64_t counter = battle().globals->kept.act_serial;
    EXPECT_EQ(logic::npc_act(context, *e, 0, 1, true, false), -1);
    const logic::ai_t* ai = logic::ai_of(*e);
    EXPECT_TRUE(ai->moved_a);
    EXPECT_TRUE(ai->moved_b);
    // The unit's own acted field stays false although its serial enters the context's acted set:
    // the set also takes units that passed.
    EXPECT_FALSE(ai->acted);
    EXPECT_EQ(ai->step_word, 0u);
    EXPECT_EQ(context.acted.count(static_cast<std::int32_t>(e->serial)), 1u);
    EXPECT_FALSE(context.reaction_happened);
    EXPECT_EQ(context.acting.lock(), e);
    // The decision advanced the act counter.
    EXPECT_EQ(battle().globals->kept.act_serial, counter + 1);
    // It is no longer a candidate of the step.
    EXPECT_FALSE(logic::may_act_now(context, *e));
}

TEST_F(DriverOrder, TheEmptyDecisionStillAdvancesTheActCounter) {
    auto e = enemy("E", 10, 2);
    // With no handler the decision yields 0. Unlike -1, this does not put the unit in the acted
    // set.
    battle_.rig.root.hooks.think.Clear();
    order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    const std::uint64_t counter = battle().globals->kept.act_serial;
    EXPECT_EQ(logic::npc_act(context, *e, 0, 1, true, false), 0);
    EXPECT_EQ(battle().globals->kept.act_serial, counter + 1);
    EXPECT_TRUE(context.acted.empty());
}

TEST_F(DriverOrder, ThePlayerKnockedOntoATrapStopsThePhaseLoop) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    auto b = valet("B", 3, 3);
    // The player's starting cell is 2 * 14 + 2 = 30; the knock to (1, 2) puts it on 29, the trap's
    // cell.
    battle().player_cell = 2 * 14 + 2;
    tavrin::battle::unit::trap_init_record_t init;
    init.system = &battle();
    init.serial = 0x20000900;
    init.record = tavrin::info::find_unitinf(turn_board::enemy_id);
    init.x = 1;
    init.y = 2;
    // Without the trap the knock would prove nothing, so the test ends here if it cannot be
    // placed.
    ASSERT_TRUE(battle().lowers->add(std::make_shared<tavrin::battle::unit::ltrap_t>(init)));
    decide = [&](unit_t& u, std::int32_t, order_list_t&) -> std::int32_t {
        if (&u == a.get()) {
            // A's act knocks the player west onto the trap.
            p->footprint = {1, 2, 2, 3};
            return 1;
        }
        return 0;
    };
    const order_list_t orders = logic::run_turn(*p, {}, false, false);
    // The walk of entry 3 stops after A; the loop ends before B is asked.
    EXPECT_EQ(lines("think"), (std::vector<std::string>{"think A 1"}));
    // The turn end is still the last order when the loop is cut short. It counts the step but not
    // the turn.
    const auto* end = dynamic_cast<const tavrin::battle::act::turnend_t*>(orders.back().get());
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->count_step);
    EXPECT_FALSE(end->count_turn);
    (void)b;
}

}  // namespace driver_order
