// The turn driver's phases on the kit's fakes: which entries run, re-runs,
// the extra-act grant, the follow-only and pending steps, the counting
// flags and the turn end.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/standin_screen.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/globals.h"
#include "gamedata/items/passives.h"
#include "support/file_tree.h"
#include "turn_board.h"

namespace driver_phases {

namespace logic = tavrin::battle::logic;
using turn_board::act::order_list_t;
using turn_board::unit::unit_t;

using Lines = std::vector<std::string>;

const tavrin::battle::act::turnend_t* last_turnend(const order_list_t& orders) {
    if (orders.empty()) {
        return nullptr;
    }
    return dynamic_cast<const tavrin::battle::act::turnend_t*>(orders.back().get());
}

// An order no test reads, standing for a visible act.
class visible_t : public tavrin::battle::act::base_t {
public:
    void perform(tavrin::battle::act::stage_t&) override {}
};

// A screen that holds a prepared use.
class DriverPhases : public turn_board::Board {};

TEST_F(DriverPhases, AStepWhereNothingIsSeenRunsEachSelectedPhaseOnce) {
    auto p = player(2, 2);
    valet("A", 3, 2);
    enemy("E", 10, 2);
    const order_list_t orders = logic::run_turn(*p, {}, false, false);
    // Entry 2 (hug slot) has no candidate; entries 3-5 are the companions'
    // operations 1-3; entry 6 grants nobody, so 7 and 8 are skipped;
    // entries 9 and 10 the enemies' operations 1 and 2; entry 11 grants
    // nobody and ends the loop.
    EXPECT_EQ(lines("think"),
              (Lines{"think A 1", "think A 2", "think A 3", "think E 1", "think E 2"}));
    // Each group's round opens once, with the full upkeep.
    EXPECT_EQ(lines("upkeep").size(), 2u);
    const auto* end = last_turnend(orders);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->count_step);
    EXPECT_TRUE(end->count_turn);
    EXPECT_EQ(orders.size(), 1u);
}

TEST_F(DriverPhases, AVisibleCompanionActRerunsTheEntryAndSortsAgain) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    auto b = valet("B", 3, 3);
    auto c = valet("C", 4, 3);
    battle().formation[static_cast<std::int32_t>(a->serial)] = {0, false};
    battle().formation[static_cast<std::int32_t>(b->serial)] = {1, false};
    battle().formation[static_cast<std::int32_t>(c->serial)] = {2, false};
    decide = [&](unit_t& u, std::int32_t operation, order_list_t& orders) -> std::int32_t {
        if (&u == a.get() && operation == 1) {
            // A acts visibly and puts C before B in the formation.
            orders.push_back(std::make_shared<visible_t>());
            battle().formation[static_cast<std::int32_t>(c->serial)] = {0, false};
            return 1;
        }
        return 0;
    };
    logic::run_turn(*p, {}, false, false);
    const Lines thinks = lines("think");
    ASSERT_GE(thinks.size(), 3u);
    EXPECT_EQ(thinks[0], "think A 1");
    // The re-run of entry 3 takes the others again, C now before B; A has
    // acted and is not taken again.
    EXPECT_EQ(thinks[1], "think C 1");
    EXPECT_EQ(thinks[2], "think B 1");
    EXPECT_EQ(std::count(thinks.begin(), thinks.end(), "think A 1"), 1);
}

TEST_F(DriverPhases, AFollowOnlyStepRunsTheFollowEntryAndCountsNoTurn) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    enemy("E", 10, 2);
    const order_list_t orders = logic::run_turn(*p, {}, true, false);
    EXPECT_EQ(lines("think"), (Lines{"think A 0"}));
    // The round opening of the follow entry is the companions' short
    // upkeep.
    EXPECT_EQ(lines("upkeep"), (Lines{"upkeep " + std::to_string(a->serial) + " 0"}));
    const auto* end = last_turnend(orders);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->count_step);
    EXPECT_FALSE(end->count_turn);
}

TEST_F(DriverPhases, APendingScreenUseRunsNoPhaseAndCountsNothing) {
    auto p = player(2, 2);
    valet("A", 3, 2);
    battle_kit::standin_screen_port_t port;
    auto screen = std::make_shared<battle_kit::standin_screen_t>();
    screen->prepared = true;
    port.show(battle(), screen);
    const std::uint32_t steps = battle().state().turn_pc;
    const std::uint32_t turns = battle().state().turn_en;
    const order_list_t orders = logic::run_turn(*p, {}, false, false);
    EXPECT_TRUE(lines("think").empty());
    const auto* end = last_turnend(orders);
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(end->count_step);
    EXPECT_FALSE(end->count_turn);
    EXPECT_EQ(battle().state().turn_pc, steps);
    EXPECT_EQ(battle().state().turn_en, turns);
}

TEST_F(DriverPhases, AQuietStepCountsNoStepButATurn) {
    auto p = player(2, 2);
    const std::uint32_t steps = battle().state().turn_pc;
    const std::uint32_t turns = battle().state().turn_en;
    const order_list_t orders = logic::run_turn(battle(), {}, false, true);
    const auto* end = last_turnend(orders);
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(end->count_step);
    EXPECT_TRUE(end->count_turn);
    EXPECT_EQ(battle().state().turn_pc, steps);
    EXPECT_EQ(battle().state().turn_en, turns + 1);
    (void)p;
}

TEST_F(DriverPhases, TheRoundOpensOncePerFlagSetting) {
    auto p = player(2, 2);
    valet("A", 3, 2);
    enemy("E", 10, 2);
    logic::run_turn(*p, {}, false, false);
    logic::run_turn(*p, {}, false, false);
    // The second step finds both flags clear: no upkeep, same decisions.
    EXPECT_EQ(lines("upkeep").size(), 2u);
    EXPECT_FALSE(battle().state().valets_round_pending);
    EXPECT_FALSE(battle().state().enemies_round_pending);
    const std::uint32_t round = battle().globals->kept.round_serial;
    logic::open_turn(battle());
    EXPECT_TRUE(battle().state().valets_round_pending);
    EXPECT_TRUE(battle().state().enemies_round_pending);
    // The player's alternation word is 0: its turn end ran with a round.
    EXPECT_EQ(battle().globals->kept.round_serial, round + 1);
    EXPECT_EQ(lines("player_turn_end").size(), 1u);
}

TEST_F(DriverPhases, TheRoundSerialSkipsZero) {
    tavrin::battle::battle_globals_t globals;
    globals.kept.round_serial = 0xFFFFFFFFu;
    logic::advance_round_serial(globals);
    EXPECT_EQ(globals.kept.round_serial, 1u);
    EXPECT_EQ(globals.kept.builder_round, 1u);
}

TEST_F(DriverPhases, AnAlwaysActingUnitTripsTheRerunGuardOnce) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    // A decision that keeps requesting itself: the requested-act queue is
    // never null after the walk, so the entry would run for ever.
    decide = [&](unit_t&, std::int32_t operation, order_list_t&) -> std::int32_t {
        if (operation == 1) {
            battle().pending_serials = std::make_unique<std::deque<std::int32_t>>();
        }
        return 0;
    };
    file_testing::LogLines log;
    logic::run_turn(*p, {}, false, false);
    const std::size_t cap =
        battle().units.size() * logic::rerun_cap_per_unit + logic::rerun_cap_base;
    // Entry 3 stops at the cap with one error line; the step goes on.
    EXPECT_EQ(lines("think A 1").size(), cap);
    EXPECT_EQ(lines("think A 2").size(), 1u);
    std::size_t errors = 0;
    for (const std::string& line : log.Lines()) {
        errors += line.find("error: run_turn: phase entry 3") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(errors, 1u);
    (void)a;
}

TEST_F(DriverPhases, AFastCompanionIsGrantedTheExtraRound) {
    // Kind 27 with value 0: speed state 1 (fast).
    battle_.passives({unit_data::passive(turn_board::valet_id, 27, 0)});
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    tavrin::data::add_passives_by_id(turn_board::valet_id, *a->own, 1);
    a->clear_caches();
    ASSERT_GT(a->kind27_state(), 0);
    enemy("E", 10, 2);
    logic::run_turn(*p, {}, false, false);
    // Entries 3-5, then the grant of entry 6 opens the extra round: entries
    // 7 and 8 with operations 2 and 3.
    EXPECT_EQ(lines("think"), (Lines{"think A 1", "think A 2", "think A 3", "think A 2",
                                     "think A 3", "think E 1", "think E 2"}));
    // Two openings of the companions' round, one of the enemies'.
    EXPECT_EQ(lines("upkeep"),
              (Lines{"upkeep " + std::to_string(a->serial) + " 1",
                     "upkeep " + std::to_string(a->serial) + " 1", lines("upkeep").back()}));
    EXPECT_FALSE(battle().state().valets_round_pending);
}

TEST_F(DriverPhases, ASlowEnemyIsGrantedButGoesToTheSlowedList) {
    // Kind 27 with value 1: speed state -1 (slow).
    battle_.passives({unit_data::passive(turn_board::enemy_id, 27, 1)});
    auto p = player(2, 2);
    auto e = enemy("E", 10, 2);
    e->clear_caches();
    ASSERT_LT(e->kind27_state(), 0);
    logic::run_turn(*p, {}, false, false);
    // E did not act, so entry 11 grants it; the extra round's filter puts
    // it on the slowed list: HP changes, no upkeep, no candidate filter
    // refusal (it still acts in entries 12 and 13).
    EXPECT_EQ(lines("slowed_hp_changes"),
              (Lines{"slowed_hp_changes " + std::to_string(e->serial) + " 0"}));
    EXPECT_EQ(lines("upkeep").size(), 1u);
    EXPECT_EQ(lines("think"), (Lines{"think E 1", "think E 2", "think E 1", "think E 2"}));
}

TEST_F(DriverPhases, TheHuggedUnitActsFirstOnThePlayersCell) {
    auto p = player(2, 2);
    p->dir = 5;
    auto e = enemy("E", 10, 2);
    battle().hug_slot = e;
    logic::run_turn(*p, {}, false, false);
    const Lines thinks = lines("think");
    ASSERT_FALSE(thinks.empty());
    EXPECT_EQ(thinks.front(), "think E 1");
    EXPECT_EQ(e->footprint.x0, 2);
    EXPECT_EQ(e->footprint.y0, 2);
    EXPECT_EQ(e->dir, 5);
}

TEST_F(DriverPhases, ResultTwoGivesASecondActWithoutSkillsUnlessTheUnitIsDown) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    auto b = valet("B", 4, 2);
    decide = [&](unit_t& u, std::int32_t operation, order_list_t&) -> std::int32_t {
        if (operation == 1 && &u == a.get()) {
            return 2;
        }
        if (operation == 1 && &u == b.get()) {
            b->raw_hp_value = 0.5;
            return 2;
        }
        return 0;
    };
    logic::run_turn(*p, {}, false, false);
    // A acts again at once with operation 2; B, below 1 HP, does not. Both
    // then stay in the acted set.
    EXPECT_EQ(lines("think"), (Lines{"think A 1", "think A 2", "think B 1"}));
}

TEST_F(DriverPhases, APassive127RowGivesASecondActAfterTheStepsAct) {
    constexpr std::int32_t skill_id = 0x22000400;
    // Flag word bit 1: a target on the other side; the skill among the
    // row's three ids.
    battle_.passives({unit_data::passive(turn_board::valet_id, 127, 0x02, 0.0f, 0.0f, skill_id)});
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    tavrin::data::add_passives_by_id(turn_board::valet_id, *a->own, 1);
    a->clear_caches();
    auto e = enemy("E", 10, 2);
    const logic::act_handler use = [&](order_list_t&,
                                       std::shared_ptr<tavrin::battle::act::action_t>& action,
                                       logic::FLICK_WEAPON&) {
        tavrin::info::skillinf_t skill{};
        skill.set_i32_at(0, skill_id);
        action = std::make_shared<tavrin::battle::act::action_t>(
            *p, skill, tavrin::battle::act::action_t::creation_t{});
        action->subjects.emplace_back(*e);
        return true;
    };
    std::int32_t calls = 0;
    decide = [&](unit_t& u, std::int32_t operation, order_list_t&) -> std::int32_t {
        return &u == a.get() && operation == 1 && calls++ == 0 ? 1 : 0;
    };
    logic::run_turn(*p, use, false, false);
    const Lines thinks = lines("think");
    ASSERT_GE(thinks.size(), 2u);
    EXPECT_EQ(thinks[0], "think A 1");
    EXPECT_EQ(thinks[1], "think A 1");
}

}  // namespace driver_phases
