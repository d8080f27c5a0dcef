// The reinforcement rule of the turn driver: the floor's interval, the
// player's speed halving, the draw of the wanted count and the live enemy
// count.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "battle/kit/state/floor_rows.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/floor_settings.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "turn_board.h"

namespace driver_reinforcements {

namespace logic = tavrin::battle::logic;

constexpr std::int32_t floor_serial = 101;

class DriverReinforcements : public turn_board::Board {
protected:
    // The floor's interval and counts {least, most}; the reinforcement
    // stream seeded (a zero state never moves).
    void floor(std::int16_t interval, std::int8_t least, std::int8_t most) {
        tavrin::info::floorinf_t row = battle_kit::floor_row({.serial = floor_serial});
        row.set_i16_at(88, interval);
        row.set_u8_at(90, static_cast<std::uint8_t>(least));
        row.set_u8_at(91, static_cast<std::uint8_t>(most));
        battle_.floors({row}, floor_serial);
        dungeon().generator(24) = 2463534242u;
    }
    tavrin::data::dungeon_state_t& dungeon() { return battle_.rig.game.dungeon_for_change(); }
    // Whether one step drew the wanted count.
    bool step_draws(turn_board::unit::unit_t& actor) {
        const std::uint32_t before = dungeon().generator(24);
        logic::run_turn(actor, {}, false, false);
        return dungeon().generator(24) != before;
    }
    void give_player_speed() {
        battle_.passives({unit_data::passive(turn_board::player_id, 27, 0)});
        battle_.rig.game.player_table = std::make_shared<tavrin::data::passive_table_t>();
        tavrin::data::add_passives_by_id(turn_board::player_id, *battle_.rig.game.player_table, 1);
    }
};

TEST_F(DriverReinforcements, AnIntervalOfTwoIsConsideredEveryOtherTurn) {
    auto p = player(2, 2);
    floor(2, 0, 3);
    battle().state().turn_en = 2;
    // Turn counters 2, 3, 4, 5 before each step.
    EXPECT_TRUE(step_draws(*p));
    EXPECT_FALSE(step_draws(*p));
    EXPECT_TRUE(step_draws(*p));
    EXPECT_FALSE(step_draws(*p));
}

TEST_F(DriverReinforcements, WithThePlayersSpeedAnIntervalOfOneIsConsideredEveryTurn) {
    give_player_speed();
    auto p = player(2, 2);
    p->clear_caches();
    ASSERT_NE(p->kind27_state(), 0);
    floor(1, 0, 3);
    battle().state().turn_en = 3;
    // The counter is halved (3 -> 1, 4 -> 2, 5 -> 2) but the halved
    // interval stays 1.
    EXPECT_TRUE(step_draws(*p));
    EXPECT_TRUE(step_draws(*p));
    EXPECT_TRUE(step_draws(*p));
}

TEST_F(DriverReinforcements, NothingIsDrawnWhenTheCountIsFixedOrTheRuleIsOff) {
    auto p = player(2, 2);
    floor(1, 2, 2);
    EXPECT_FALSE(step_draws(*p));
    floor(1, 0, 3);
    battle().reinforcements_enabled = false;
    EXPECT_FALSE(step_draws(*p));
    battle().reinforcements_enabled = true;
    battle().floor_settings.world_stop = std::make_unique<tavrin::battle::world_stop_state_t>();
    EXPECT_FALSE(step_draws(*p));
    battle().floor_settings.world_stop.reset();
    floor(0, 0, 3);
    EXPECT_FALSE(step_draws(*p));
}

TEST_F(DriverReinforcements, AHugeAlertFactorStillGivesAnIntervalOfAtLeastOne) {
    auto p = player(2, 2);
    floor(3, 0, 3);
    battle().floor_settings.alert = std::make_unique<tavrin::battle::alert_state_t>();
    battle().floor_settings.alert->level = 100;
    battle().floor_settings.alert->factor = 1.0e30f;
    // 3 x 1e30 saturates; every counter is a multiple of the interval
    // that results, or none is: the step must not fail either way.
    step_draws(*p);
    battle().floor_settings.alert->factor = std::numeric_limits<float>::quiet_NaN();
    // NaN truncates to 0, then at least 1: every turn.
    EXPECT_TRUE(step_draws(*p));
}

// The turn opening's alternation word rule on a player with passive kind
// 28 (value 0: the kind-28 state is 1).
class DriverTurnOpening : public DriverReinforcements {};

TEST_F(DriverTurnOpening, ASetAlternationWordIsClearedInPlaceOfThePlayersTurnEnd) {
    battle_.passives({unit_data::passive(turn_board::player_id, 28, 0)});
    battle_.rig.game.player_table = std::make_shared<tavrin::data::passive_table_t>();
    tavrin::data::add_passives_by_id(turn_board::player_id, *battle_.rig.game.player_table, 1);
    auto p = player(2, 2);
    p->clear_caches();
    ASSERT_NE(p->kind28_state(), 0);
    logic::log_of(*p)->reason = 1;
    const std::uint32_t round = battle().globals->kept.round_serial;
    logic::open_turn(battle());
    EXPECT_EQ(logic::log_of(*p)->reason, 0);
    EXPECT_TRUE(lines("player_turn_end").empty());
    EXPECT_EQ(battle().globals->kept.round_serial, round);
    // Next turn the word is 0: the turn end runs with a new round.
    logic::open_turn(battle());
    EXPECT_EQ(lines("player_turn_end").size(), 1u);
    EXPECT_EQ(battle().globals->kept.round_serial, round + 1);
}

TEST_F(DriverTurnOpening, EveryUnitsLogicStateIsResetButItsTurnEndSeenFlagKept) {
    auto p = player(2, 2);
    auto a = valet("A", 3, 2);
    tavrin::battle::logic::ai_t* ai = tavrin::battle::logic::ai_of(*a);
    ai->acted = ai->moved_a = ai->moved_b = ai->flag_d = ai->flag_g = true;
    ai->flag_b = true;
    const std::uint64_t counter = battle().globals->kept.act_serial;
    logic::open_turn(battle());
    EXPECT_FALSE(ai->acted || ai->moved_a || ai->moved_b || ai->flag_d || ai->flag_g);
    EXPECT_TRUE(ai->flag_b);
    EXPECT_EQ(battle().globals->kept.act_serial, counter + 1);
    (void)p;
}

}  // namespace driver_reinforcements
