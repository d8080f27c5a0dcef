// The condition advance of a turn end: the count-down of every unit class,
// the player's counters, traps and floor modifiers, and the orders of
// advance_turn_timers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/turn_end/condition_advance.h"
#include "battle/rules/logic/turn_end/turn_end_fixture.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/hooks.h"
#include "gamedata/state/dungeon_record.h"

namespace turn_end_conditions {

using namespace turn_end_testing;
namespace logic = tavrin::battle::logic;

// The first two ids carry no flags and differ only in number, which lets one unit hold two
// independent conditions that run out together.
constexpr std::int32_t plain_a = 0x24000100;
constexpr std::int32_t plain_b = 0x24000101;
constexpr std::int32_t shared_c = 0x24000102;
// The one condition here that a companion loses at a whole turn per turn end instead of half a
// turn.
constexpr std::int32_t full_speed = 0x24000004;

class TurnEndConditions : public TurnEndFixture {
protected:
    // Runs after the base constructor, so the unit rows and texts are already in place. The 0x04
    // in flags_52 is what makes shared_c count as shared, and the pausing group needs a row of its
    // own because a test holds it like the others.
    TurnEndConditions() {
        Conditions({{.id = plain_a},
                    {.id = plain_b},
                    {.id = shared_c, .flags_52 = 0x04},
                    {.id = full_speed},
                    {.id = logic::pausing_group}});
    }
    battle_kit::passive_rows_t rows_;
};

// An empty condition table still gives a result object with changed false. A null result is a
// different answer, the one a bogey gets, so callers have to tell the two apart.
TEST_F(TurnEndConditions, AnEmptyTableChangesNothingButStillFlipsTheAlternationWord) {
    auto unit = Unit(0, 1);
    rows_.give(*unit, {{.kind = 28, .value = 1}});
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    // k = 1: the word goes 0 -> 1 -> 0 -> 1.
    const std::vector<std::int32_t> expected = {1, 0, 1};
    for (const std::int32_t word : expected) {
        auto result = logic::advance_conditions(*unit);
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->changed);
        EXPECT_TRUE(result->kinds_before.empty());
        EXPECT_EQ(logic::log_of(*unit)->reason, word);
    }
    // The fourth advance of the same unit, now through the order-building entry point: with
    // nothing expired it must add no order at all.
    logic::advance_turn_timers(*unit, orders, viewer, false);
    EXPECT_TRUE(orders.empty());
}

// An enemy loses one whole turn per turn end, so 0.5 and 0.2 both run out in the same call while
// 5.0 becomes 4.0.
TEST_F(TurnEndConditions, TwoExpiriesInOneTurnGiveOneReportFromTheGroupsBeforeTheFirst) {
    auto unit = Unit(0, 1);
    Hold(*unit, plain_a, 0.5);
    Hold(*unit, plain_b, 0.2);
    Hold(*unit, shared_c, 5.0);
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    auto result = logic::advance_conditions(*unit);
    ASSERT_TRUE(result->changed);
    // Three conditions were held, each with its own kind-200 passive row, yet the kind is listed
    // once. The list shows the state before the first expiry, not one entry per condition.
    EXPECT_EQ(result->kinds_before, (std::vector<std::int32_t>{200}));
    // An enemy shares nothing.
    EXPECT_TRUE(result->shared_expired.empty());
    EXPECT_EQ(Remaining(*unit, shared_c), 4.0);

    // The direct call above used up both short conditions, so they are held again to give
    // advance_turn_timers the same double expiry. The shared one was left in the table and goes
    // from 4.0 to 3.0.
    Hold(*unit, plain_a, 0.5);
    Hold(*unit, plain_b, 0.2);
    logic::advance_turn_timers(*unit, orders, viewer, false);
    EXPECT_EQ(OrdersOf<act::actor_condition_t>(orders).size(), 1u);
    EXPECT_EQ(Remaining(*unit, shared_c), 3.0);
}

// The side bytes 0x02 and 0 make the unit a companion. Its plain condition goes from 3.0 to 2.5,
// while full speed loses a whole turn and goes from 3.0 to 2.0.
TEST_F(TurnEndConditions, ACompanionLosesHalfATurnExceptFromFullSpeed) {
    auto companion = Unit(0x02, 0, 20);
    Hold(*companion, plain_a, 3.0);
    Hold(*companion, full_speed, 3.0);
    logic::advance_conditions(*companion);
    EXPECT_EQ(Remaining(*companion, plain_a), 2.5);
    EXPECT_EQ(Remaining(*companion, full_speed), 2.0);
}

// While the player holds the pausing group, the shared condition stays at 2.0 and the plain one
// still drops to 1.0. The pause is decided per condition and does not stop the whole advance.
TEST_F(TurnEndConditions, ThePausingGroupHoldsSharedConditionsOnly) {
    auto player = battle_.player(2, 2);
    Hold(*player, logic::pausing_group, 9.0);
    Hold(*player, shared_c, 2.0);
    Hold(*player, plain_a, 2.0);
    logic::advance_conditions(*player);
    EXPECT_EQ(Remaining(*player, shared_c), 2.0);
    EXPECT_EQ(Remaining(*player, plain_a), 1.0);
}

// The player's 0.5 runs out, and that alone removes the companion's copy although it had 7.0 turns
// left. The enemy keeps its copy at exactly 7.0, because only the player's timers are advanced
// here and the removal does not reach the other side.
TEST_F(TurnEndConditions, ThePlayersExpiredSharedConditionLeavesEveryCompanion) {
    auto player = battle_.player(2, 2);
    auto companion = Unit(0x02, 0, 20, 4, 2);
    auto enemy = Unit(0, 1, 100, 5, 2);
    Hold(*player, shared_c, 0.5);
    Hold(*companion, shared_c, 7.0);
    Hold(*enemy, shared_c, 7.0);
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    logic::advance_turn_timers(*player, orders, viewer, false);
    // -99.0 is the helper's answer for a condition that is not in the table, so this checks
    // removal and not a negative count.
    EXPECT_EQ(Remaining(*companion, shared_c), -99.0);
    EXPECT_EQ(Remaining(*enemy, shared_c), 7.0);
    // One display for the player, one for the companion.
    const auto displays = OrdersOf<act::actor_condition_t>(orders);
    ASSERT_EQ(displays.size(), 2u);
}

// Two player turn ends in a row. The first wraps turn_ex from 0xFFFFFFFF to 0 and leaves turn_tw
// at 0. The second, with a world stop set, raises both to 1, so turn_tw counts only the turn end
// made under the stop.
TEST_F(TurnEndConditions, ThePlayersTurnEndCountsTheBattlesCountersAndVariable32) {
    auto player = battle_.player(2, 2);
    system().state().turn_ex = 0xFFFFFFFFu;
    game().set_int_value(32, 41);
    // One leftover entry is enough to show that the player's turn end empties the work list.
    game().dungeon2_record.work_list = {7};
    logic::advance_conditions(*player);
    EXPECT_EQ(system().state().turn_ex, 0u);
    EXPECT_EQ(system().state().turn_tw, 0u);
    EXPECT_EQ(game().int_value(32), 42);
    EXPECT_TRUE(game().dungeon2_record.work_list.empty());
    system().floor_settings.world_stop = std::make_unique<battle::world_stop_state_t>();
    logic::advance_conditions(*player);
    EXPECT_EQ(system().state().turn_ex, 1u);
    EXPECT_EQ(system().state().turn_tw, 1u);
}

TEST_F(TurnEndConditions, Variable32StartsFromZeroWhenTheArrayIsShort) {
    auto player = battle_.player(2, 2);
    // Twenty entries end at index 19, so variable 32 has no slot. It must be taken as 0, counted
    // to 1 and be readable afterwards.
    game().ints.resize(20);
    logic::advance_conditions(*player);
    EXPECT_EQ(game().int_value(32), 1);
}

// Three lifetimes cover the three outcomes: the permanent value is left alone, 1 reaches its end
// and the trap leaves the list, and 3 becomes 2 and stays.
TEST_F(TurnEndConditions, TrapLifetimesCountDownAndTheLastTurnRemovesTheTrap) {
    auto player = battle_.player(2, 2);
    auto forever = Trap(logic::permanent_trap_turns, 3, 3);
    auto last = Trap(1, 4, 3);
    auto counting = Trap(3, 5, 3);
    // Placed one step before the wrap, so that removing the last trap would bring the counter to
    // 0; the expected value is 1.
    system().lowers->set_change_counter_for_testing(0xFFFFFFFFu);
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    logic::advance_turn_timers(*player, orders, viewer, false);
    EXPECT_EQ(forever->rem, logic::permanent_trap_turns);
    EXPECT_EQ(counting->rem, 2);
    EXPECT_FALSE(system().lowers->holds_serial(last->serial));
    EXPECT_TRUE(system().lowers->holds_serial(forever->serial));
    // The change counter skips 0.
    EXPECT_EQ(system().lowers->change_counter(), 1u);
    // Only the expired trap gets a removal order, with no fade and keyed to the player whose turn
    // ended. Only the trap still counting gets a footer, which shows the lifetime after the
    // count-down; the permanent trap gets neither.
    const auto removals = OrdersOf<act::del_unit_actor_t>(orders);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->target, last->serial);
    EXPECT_EQ(removals[0]->fade_time, 0.0);
    EXPECT_EQ(removals[0]->key, player->serial);
    EXPECT_EQ(Lines(orders), (std::vector<std::string>{"K24 [40ff40]Spikes[] gone"}));
    const auto footers = OrdersOf<act::footer_t>(orders);
    ASSERT_EQ(footers.size(), 1u);
    EXPECT_EQ(footers[0]->target, counting->serial);
    EXPECT_EQ(turn_end_narrow(footers[0]->footer.view()), "Spikes(2)");
}

// The trap is on its last turn, the case in which a count-down would show at once. Under a world
// stop it keeps its 1, stays in the list and causes no footer either.
TEST_F(TurnEndConditions, StoppedTimeKeepsTrapLifetimes) {
    auto player = battle_.player(2, 2);
    auto last = Trap(1, 4, 3);
    system().floor_settings.world_stop = std::make_unique<battle::world_stop_state_t>();
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    logic::advance_turn_timers(*player, orders, viewer, false);
    EXPECT_EQ(last->rem, 1);
    EXPECT_TRUE(system().lowers->holds_serial(last->serial));
    EXPECT_TRUE(orders.empty());
}

// A modifier with 0 turns left ends at this turn end, and one with 2 goes on with 1. The ended
// bits 0x01 and 0x04 are joined to 0x05 and named by a single hook call, which gives one log line
// instead of two.
TEST_F(TurnEndConditions, TwoModifiersEndingTogetherAreNamedInOneLine) {
    auto player = battle_.player(2, 2);
    battle::floor_settings_t& settings = system().floor_settings;
    settings.base(1) = 0x100;
    settings.modifiers = {{0, 0x01}, {2, 0x10}, {0, 0x04}};
    // The base and the modifiers were written directly, so the combined flags have to be rebuilt
    // first. They start as 0x100 | 0x01 | 0x10 | 0x04 = 0x115 and must end as 0x110.
    settings.recompute_flags();
    std::vector<std::uint32_t> asked;
    battle_.rig.root.hooks.detected_kinds_text.Clear();
    battle_.rig.root.hooks.detected_kinds_text.Set(
        [&](tavrin::battle::state_t&, std::uint32_t ended) {
            asked.push_back(ended);
            return std::u16string(u"sight,smell");
        });
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    logic::advance_turn_timers(*player, orders, viewer, false);
    EXPECT_EQ(settings.modifiers, (std::vector<battle::floor_modifier_t>{{1, 0x10}}));
    EXPECT_EQ(settings.combined(), 0x110u);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0x05}));
    EXPECT_EQ(Lines(orders), (std::vector<std::string>{"K293 sight,smell ended"}));
    const auto markers = OrdersOf<act::upd_marker_t>(orders);
    // One marker order carries the flags that remain, however many modifiers ended together.
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->mode, 0x110);
    EXPECT_TRUE(markers[0]->set_mode);
}

TEST_F(TurnEndConditions, WithoutDetectionNamesTheLineKeepsAnEmptyPlaceholder) {
    auto player = battle_.player(2, 2);
    system().floor_settings.modifiers = {{0, 0x02}};
    system().floor_settings.recompute_flags();
    // Two inputs differ from the test before: this start flag is set and a viewer is passed. The
    // marker order then asks for a full refresh with key 0 and two entries in keys.
    game().dungeon_record.floor_start_flags = 0x01;
    act::order_list_t orders;
    bu::unit_t* viewer = player.get();
    logic::advance_turn_timers(*player, orders, viewer, false);
    // The empty slot names nothing; the text itself is not empty.
    EXPECT_EQ(Lines(orders), (std::vector<std::string>{"K293  ended"}));
    const auto markers = OrdersOf<act::upd_marker_t>(orders);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0]->refresh_all);
    EXPECT_EQ(markers[0]->key, 0u);
    EXPECT_EQ(markers[0]->keys.size(), 2u);
}

// The bogey is built by hand because the Unit helper makes a plain test unit. Its 0.5 turns would
// run out in any ordinary advance, so an unchanged value together with the null result shows that
// the table was not touched.
TEST_F(TurnEndConditions, ABogeyAdvancesNothing) {
    bu::init_record_t init;
    init.system = &system();
    init.serial = system().take_serial();
    init.record = tavrin::info::find_unitinf(100);
    auto bogey = std::make_shared<bu::bogey_unit_t>(init);
    Hold(*bogey, plain_a, 0.5);
    EXPECT_EQ(logic::advance_conditions(*bogey), nullptr);
    EXPECT_EQ(Remaining(*bogey, plain_a), 0.5);
}

// The last argument is the skip flag. Kind-135 passives name a condition to grant: plain_b has a
// row and must appear, while 0x24000999 has none and must pass without failing. The held condition
// stays at 2.0.
TEST_F(TurnEndConditions, SkipGrantsStandingConditionsButCountsNothingDown) {
    auto unit = Unit(0, 1);
    rows_.give(*unit, {{.kind = 135, .value = plain_b}, {.kind = 135, .value = 0x24000999}});
    Hold(*unit, plain_a, 2.0);
    act::order_list_t orders;
    bu::unit_t* viewer = nullptr;
    logic::advance_turn_timers(*unit, orders, viewer, true);
    EXPECT_EQ(Remaining(*unit, plain_a), 2.0);
    // Only presence is checked, since any value other than the sentinel passes; the number of
    // turns granted is left open.
    EXPECT_NE(Remaining(*unit, plain_b), -99.0);
}

}  // namespace turn_end_conditions
