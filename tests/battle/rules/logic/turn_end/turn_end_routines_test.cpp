// The turn-end routines: the player's hunger, accumulator and healing
// block, the companions' and enemies' upkeep, the floor states' ends and
// the kind-14 trap spawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/turn_end/battle_rules_logic_turn_end_install.h"
#include "battle/rules/logic/turn_end/turn_end_fixture.h"
#include "battle/rules/logic/turn_end/turn_end_routines.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/floor_settings.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "tlib/skill_record.h"

namespace turn_end_routines {

using namespace turn_end_testing;
namespace logic = tavrin::battle::logic;

class TurnEndRoutines : public TurnEndFixture {
protected:
    TurnEndRoutines() {
        // Fullness limits 100 (cells 3 and 4); the threshold and rates stay
        // at their defaults (108: 20, 109: 10, 111: 200).
        battle_.config({{3, 100}, {4, 100}});
        Conditions({});
        player_ = battle_.player(2, 2);
        game().status_record.fullness = 50;
        SeenHunger(50);
    }
    void SeenHunger(std::int32_t value) {
        tavrin::data::set_last_seen_hunger(game().dungeon_record, value);
    }
    std::int32_t Hunger() { return game().status_record.fullness; }
    void TurnEnd() {
        bu::unit_t* viewer = nullptr;
        logic::player_turn_end(*player_, orders_, viewer);
    }

    std::shared_ptr<bu::player_unit_t> player_;
    act::order_list_t orders_;
    battle_kit::passive_rows_t rows_;
};

// Rate 20 a turn from the second turn end on (the first only sets the
// turn-end-seen flag): 20 x 10 = 200 at the 11th; with a companion the
// rate is 20 + 10 = 30: 30 x 7 = 210 at the 8th, then every 7th (the
// counter restarts from 0).
TEST_F(TurnEndRoutines, HungerFallsEveryTenthTurnEndAndEverySeventhWithACompanion) {
    std::vector<std::int32_t> drops;
    for (int turn = 1; turn <= 11; ++turn) {
        // The driver's state reset keeps the turn-end-seen flag.
        logic::log_of(*player_)->reset();
        TurnEnd();
        if (Hunger() != 50) {
            drops.push_back(turn);
            break;
        }
    }
    EXPECT_EQ(drops, (std::vector<std::int32_t>{11}));
    EXPECT_EQ(system().general_b, 0);
    const auto tp = OrdersOf<act::change_tp_t>(orders_);
    ASSERT_EQ(tp.size(), 1u);
    EXPECT_EQ(tp[0]->tp, 49);
    EXPECT_EQ(tp[0]->max_tp, 100);
    EXPECT_EQ(tp[0]->key, player_->serial);

    Unit(0x02, 0, 20, 4, 2);
    SeenHunger(49);
    std::vector<std::int32_t> later;
    for (int turn = 1; turn <= 14; ++turn) {
        const std::int32_t before = Hunger();
        TurnEnd();
        if (Hunger() != before) {
            later.push_back(turn);
        }
    }
    EXPECT_EQ(later, (std::vector<std::int32_t>{7, 14}));
}

struct voice_case_t {
    std::int32_t from;
    std::int32_t voice_event;
};

TEST_F(TurnEndRoutines, HungerCrossingTwentyTenAndZeroSpeaks) {
    const std::vector<voice_case_t> cases = {{21, 33}, {11, 33}, {1, 34}, {30, 0}};
    for (const voice_case_t& c : cases) {
        SCOPED_TRACE(c.from);
        game().status_record.fullness = c.from;
        SeenHunger(c.from);
        system().general_b = 190;
        logic::log_of(*player_)->flag_b = true;
        system().reactions.clear();
        orders_.clear();
        TurnEnd();
        EXPECT_EQ(Hunger(), c.from - 1);
        EXPECT_EQ(OrdersOf<act::speak_t>(orders_).size(), c.voice_event != 0 ? 1u : 0u);
    }
}

// The player's kind-147 passive skills are offered when the fullness falls
// from 21 to 20, into the late queue of triggered skills, before the voice;
// falling from 11 to 10 offers nothing. The row: skill key (byte 8), the
// three chance rates 100 (neutral), chance 1.0; the skill record is a
// plain attack row; a party bonus row names the skill without the player,
// so the bonus gate lets it through.
TEST_F(TurnEndRoutines, HungerFallingToTwentyOffersTheKind147SkillsToTheLateQueue) {
    constexpr std::int32_t hunger_offer_skill = 0x13000021;
    tavrin::info::skillinf_t skill{};
    skill.set_i32_at(0, hunger_offer_skill);
    skill.set_i32_at(28, 2);
    gamedata_test::write_table(battle_.tree, "btSkill", std::vector{skill});
    tavrin::info::skill_table.invalidate();
    const tavrin::info::passiveinf_t& bonus =
        rows_.make({.kind = 145, .value = hunger_offer_skill, .p3 = 30});
    tavrin::data::insert_party_bonus(system().party_bonus_table, bonus);
    system().party_bonus_table_level = game().player_best_level();
    rows_.give(*player_, {{.link = hunger_offer_skill,
                           .kind = 147,
                           .value = 100,
                           .p1 = 100,
                           .p2 = 100,
                           .r1 = 1.0f}});
    // The battle is past its initialisation: triggers roll.
    system().init_token.reset();
    logic::log_of(*player_)->flag_b = true;
    for (const std::int32_t from : {21, 11}) {
        SCOPED_TRACE(from);
        game().status_record.fullness = from;
        SeenHunger(from);
        system().general_b = 190;
        system().late_reactions.clear();
        system().reactions.clear();
        orders_.clear();
        TurnEnd();
        EXPECT_EQ(Hunger(), from - 1);
        EXPECT_EQ(OrdersOf<act::speak_t>(orders_).size(), 1u);
        EXPECT_TRUE(system().reactions.empty());
        if (from == 21) {
            ASSERT_EQ(system().late_reactions.size(), 1u);
            EXPECT_EQ(system().late_reactions.front()->skill->id(), hunger_offer_skill);
        } else {
            EXPECT_TRUE(system().late_reactions.empty());
        }
    }
    tavrin::info::skill_table.invalidate();
}

TEST_F(TurnEndRoutines, AStarvingPlayerLosesAPointEachTurnAndThreeTimesOnAnExposedFloor) {
    // Factor 1.0: 0.05 x 100 x -1000 = -5000 a turn; exposed 3.0: -15000.
    game().status_record.fullness = 0;
    SeenHunger(0);
    logic::log_of(*player_)->flag_b = true;
    player_->general = 0;
    TurnEnd();
    EXPECT_EQ(player_->general, -5000);
    system().general_c = 1;
    player_->general = 0;
    TurnEnd();
    // -15000: one whole point out, -5000 kept.
    EXPECT_EQ(player_->general, -5000);
}

TEST_F(TurnEndRoutines, AFedPlayerOnAnExposedFloorNeverRegeneratesAndStillStarves) {
    system().general_c = 1;
    logic::log_of(*player_)->flag_b = true;
    player_->general = 0;
    player_->set_hp(50.0, false);
    const double hp = player_->raw_hp();
    TurnEnd();
    // Factor 2.0 with a maximum of 100: -10000 units, exactly one point.
    EXPECT_EQ(player_->general, 0);
    EXPECT_EQ(player_->raw_hp(), hp - 1.0);
}

TEST_F(TurnEndRoutines, ABlockedFloorOrPassive82CutsTheAccumulatorsGainToZero) {
    for (const bool by_passive : {false, true}) {
        SCOPED_TRACE(by_passive);
        battle_kit::passive_rows_t rows;
        if (by_passive) {
            rows.give(*player_, {{.kind = 82}});
            system().floor_settings.counter = 0;
        } else {
            system().floor_settings.counter = 3;
        }
        logic::log_of(*player_)->flag_b = true;
        SeenHunger(50);
        // 30000 units in: +3 points out.
        player_->general = 30000 - 1;
        const double hp = player_->raw_hp();
        player_->set_hp(hp - 10.0, false);
        orders_.clear();
        TurnEnd();
        EXPECT_EQ(player_->raw_hp(), hp - 10.0);
    }
}

TEST_F(TurnEndRoutines, TheFirstDecisionOfTheHealingBlockBlocksAndSkipsTheHunger) {
    system().floor_settings.counter = -1;
    logic::log_of(*player_)->flag_b = true;
    system().general_b = 150;
    TurnEnd();
    EXPECT_EQ(system().floor_settings.counter, 1);
    EXPECT_EQ(game().int_value(25), 1);
    EXPECT_EQ(system().general_b, 0);
}

TEST_F(TurnEndRoutines, TheCappingDifficultyTakesAtMostOnePointFromTheAccumulator) {
    game().add_difficulty(7, 0x10);
    game().difficulty_value = 7;
    system().difficulty = game().difficulty();
    player_->general = -35000;
    logic::hp_change_t record;
    logic::take_accumulated_hp(*player_, record);
    EXPECT_EQ(record.total, -1);
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(record.cause, 4);
    EXPECT_EQ(player_->general, -5000);
}

TEST_F(TurnEndRoutines, UnderAStoppedWorldAnEnemyKeepsItsStateButGetsItsOrder) {
    Conditions({{.id = 0x24000100}, {.id = 0x24000101}});
    auto enemy = Unit(0, 1, 100, 4, 2);
    Hold(*enemy, 0x24000100, 0.5);
    Hold(*enemy, 0x24000101, 9.0);
    // A row naming a group also speeds its count-down: it names another;
    // an enemy (grade 1) reads the second float.
    rows_.give(*enemy, {{.kind = 22, .value = 0x24000101, .r2 = -5.0f}});
    system().floor_settings.world_stop = std::make_unique<battle::world_stop_state_t>();
    const double hp = enemy->raw_hp();
    bu::unit_t* viewer = nullptr;
    logic::enemy_upkeep(*enemy, orders_, viewer);
    EXPECT_EQ(Remaining(*enemy, 0x24000100), 0.5);
    EXPECT_EQ(enemy->raw_hp(), hp);
    ASSERT_EQ(orders_.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<act::on_enemy_t>(orders_[0]), nullptr);
    // Time running: the condition expires and the loss applies.
    system().floor_settings.world_stop.reset();
    orders_.clear();
    logic::enemy_upkeep(*enemy, orders_, viewer);
    EXPECT_EQ(Remaining(*enemy, 0x24000100), -99.0);
    EXPECT_EQ(enemy->raw_hp(), hp - 5.0);
}

TEST_F(TurnEndRoutines, TheStoppedWorldAndTheLossEndWithTheirLines) {
    TextLists({{246, {"K246 <unit>"}}, {202, {"K202 <unit>"}}});
    system().floor_settings.world_stop = std::make_unique<battle::world_stop_state_t>();
    system().floor_settings.world_stop->turns = 2;
    system().floor_settings.loss = std::make_unique<battle::loss_state_t>();
    system().floor_settings.loss->turns = 1;
    bu::unit_t* viewer = nullptr;
    logic::end_stopped_world(*player_, orders_, viewer);
    logic::end_loss_state(*player_, orders_, viewer);
    EXPECT_NE(system().floor_settings.world_stop, nullptr);
    EXPECT_EQ(system().floor_settings.loss, nullptr);
    ASSERT_EQ(orders_.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<act::show_loss_t>(orders_[0]), nullptr);
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K202 [80ffff]Hero[]"}));
    EXPECT_EQ(OrdersOf<act::log_t>(orders_)[0]->key, 0u);
    logic::end_stopped_world(*player_, orders_, viewer);
    EXPECT_EQ(system().floor_settings.world_stop, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<act::restore_the_world_t>(orders_[2]), nullptr);
}

TEST_F(TurnEndRoutines, TheFirstKind14SpawnOnlySetsTheTurn) {
    // Row: at most 3 traps, 2 a time, every 4 turns.
    rows_.give(*player_, {{.kind = 14, .value = 3, .p1 = 2, .p2 = 4}});
    std::vector<std::int32_t> asked;
    battle_.rig.root.hooks.place_turn_traps.Clear();
    battle_.rig.root.hooks.place_turn_traps.Set([&](battle::state_t&, std::int32_t count) {
        asked.push_back(count);
        return std::make_shared<int>(1);
    });
    system().state().turn_ex = 5;
    bu::unit_t* viewer = nullptr;
    logic::spawn_turn_traps(*player_, orders_, viewer);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(tavrin::data::next_trap_spawn_turn(game().dungeon_record), 9);
    system().state().turn_ex = 8;
    logic::spawn_turn_traps(*player_, orders_, viewer);
    EXPECT_TRUE(asked.empty());
    system().state().turn_ex = 9;
    logic::spawn_turn_traps(*player_, orders_, viewer);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(OrdersOf<act::discard_t>(orders_).size(), 1u);
    EXPECT_EQ(tavrin::data::next_trap_spawn_turn(game().dungeon_record), 13);
    // A unit without the passive sets the turn back to 0.
    auto plain = Unit(0, 1, 100, 4, 2);
    logic::spawn_turn_traps(*plain, orders_, viewer);
    EXPECT_EQ(tavrin::data::next_trap_spawn_turn(game().dungeon_record), 0);
}

TEST_F(TurnEndRoutines, ADecidedBattleEndsNoTurn) {
    game().latest_result.result = 1;
    TurnEnd();
    EXPECT_FALSE(logic::log_of(*player_)->flag_b);
    EXPECT_TRUE(orders_.empty());
}

}  // namespace turn_end_routines
