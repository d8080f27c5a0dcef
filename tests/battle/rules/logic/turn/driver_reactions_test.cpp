// The reaction drains of the turn driver over real acts on the kit's
// two-room floor, and the golden order dumps of an idle step and of a step
// with a reaction and a state end.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/logic/turn/turn_context.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/test_unit.h"

namespace driver_reactions {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

constexpr std::int32_t strike = 0x22000100;

// The players' and enemies' basic attack reaches the cell ahead, turned
// with the facing; the skill "strike" is one attack row.
class DriverReactions : public testing::Test {
protected:
    void SetUp() override {
        board_.directional_row(area_board::bare_attack_range, 1, 0, {{0, -1}}, {{1, -1}});
        info::skillinf_t row{};
        row.set_i32_at(0, strike);
        row.set_i32_at(8, 0x23FFFFFF);
        row.set_i32_at(12, area_board::bare_attack_range);
        row.set_i32_at(28, 3);
        row.set_u8_at(84, 0x60);
        gamedata_test::write_table(board_.battle.tree, "btSkill",
                                   std::vector<info::skillinf_t>{row});
        info::invalidate_tables();
        battle_kit::floor_data_t(board_.battle.tree).texts({{2, {{149, "The alert is over."}}}});
        battle().init_token.reset();
    }
    tavrin::battle::system_t& battle() { return board_.system(); }
    const info::skillinf_t* skill() { return info::find_skillinf(strike); }

    void queue(const std::shared_ptr<unit::unit_t>& user,
               const std::shared_ptr<unit::unit_t>& target, const info::skillinf_t* with) {
        auto record = std::make_unique<tavrin::battle::reaction_t>();
        record->user = user;
        record->target = target;
        record->skill = with;
        battle().reactions.push_back(std::move(record));
    }
    std::vector<std::uint32_t> queued_users() {
        std::vector<std::uint32_t> out;
        for (const auto& record : battle().reactions) {
            const auto user = record->user.lock();
            out.push_back(user != nullptr ? user->serial : 0u);
        }
        return out;
    }
    static std::vector<std::uint32_t> act_users(const act::order_list_t& orders) {
        std::vector<std::uint32_t> out;
        for (const auto& order : orders) {
            if (const auto* a = dynamic_cast<const act::action_t*>(order.get())) {
                out.push_back(static_cast<std::uint32_t>(a->user.id));
            }
        }
        return out;
    }

    area_board::board_t board_{battle_kit::two_room_floor};
};

TEST_F(DriverReactions, TheFirstDrainTakesTheFirstQualifyingRecordAndKeepsLaterOnes) {
    auto player = board_.player(2, 2);
    auto gone = board_.enemy(4, 3);
    auto first = board_.enemy(1, 2);
    auto later = board_.enemy(3, 3);
    first->dir = 0;
    // A dead user is skipped, the player (no enemy) without an id-class-0x13
    // skill does not qualify, the first enemy with a live target is taken.
    gone->set_hp(0.0, false);
    queue(gone, player, skill());
    queue(player, first, skill());
    queue(first, player, skill());
    queue(later, player, skill());
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    logic::drain_first_reaction(context);
    EXPECT_EQ(queued_users(), (std::vector<std::uint32_t>{later->serial}));
    // The player is east of `first`: it turned +2 and acted.
    EXPECT_EQ(first->dir, 2);
    EXPECT_EQ(act_users(orders), (std::vector<std::uint32_t>{first->serial}));
    EXPECT_TRUE(context.reaction_happened);
}

TEST_F(DriverReactions, TheFirstDrainSkipsAQualifiedUserWhoseTargetIsGone) {
    auto player = board_.player(2, 2);
    auto first = board_.enemy(1, 2);
    std::shared_ptr<unit::unit_t> target = board_.enemy(3, 2);
    queue(first, target, skill());
    target->set_hp(0.0, false);
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    logic::drain_first_reaction(context);
    EXPECT_EQ(battle().reactions.size(), 1u);
    EXPECT_TRUE(orders.empty());
    EXPECT_FALSE(context.reaction_happened);
    (void)player;
}

TEST_F(DriverReactions, TheSecondDrainDropsRecordsOfDeadUsersOrTargets) {
    auto player = board_.player(2, 2);
    auto dead = board_.enemy(4, 3);
    auto live = board_.enemy(1, 2);
    live->dir = 2;
    dead->set_hp(0.0, false);
    queue(dead, player, skill());
    queue(live, dead, skill());
    queue(live, player, skill());
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    logic::drain_reactions(context, battle().reactions, 1);
    EXPECT_TRUE(battle().reactions.empty());
    EXPECT_EQ(act_users(orders), (std::vector<std::uint32_t>{live->serial}));
    // An enemy's reaction in the companions' round sets the flag.
    EXPECT_TRUE(context.reaction_happened);
}

TEST_F(DriverReactions, TheDrainsStopAtTheirCapWithOneErrorLine) {
    auto player = board_.player(2, 2);
    auto user = board_.enemy(1, 2);
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    context.reactions_drained = logic::reaction_cap_per_step;
    queue(user, player, skill());
    queue(user, player, skill());
    logic::drain_reactions(context, battle().reactions, 3);
    EXPECT_TRUE(battle().reactions.empty());
    EXPECT_TRUE(orders.empty());
}

TEST_F(DriverReactions, ThePlayersReactionIsItsReservedActWithTheStepBookkeeping) {
    auto player = board_.player(2, 2);
    auto enemy = board_.enemy(2, 1);
    player->dir = 0;
    auto& steps = board_.battle.rig.game.dungeon2_for_change();
    const std::int32_t before = steps.step_counter_a;
    queue(player, enemy, skill());
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    logic::drain_reactions(context, battle().reactions, 3);
    EXPECT_EQ(steps.step_counter_a, before + 1);
    EXPECT_EQ(act_users(orders), (std::vector<std::uint32_t>{player->serial}));
    EXPECT_FALSE(context.reaction_happened);
}

TEST_F(DriverReactions, ACompanionsReactionInTheEnemiesRoundReleasesItsHold) {
    unit::init_record_t init;
    unit::side_t side;
    side.ally = unit::side_t::ally_valet;
    unit::make_init_record(init, &battle(), *battle().serial_counter,
                           info::find_unitinf(area_board::plain_id), {1, 2}, 2, side,
                           battle().state().seeds, nullptr);
    auto companion = std::make_shared<battle_kit::test_valet_t>(init);
    battle().add_unit(companion);
    auto enemy = board_.enemy(2, 2);
    logic::ai_of(*companion)->flag_g = true;
    queue(companion, enemy, skill());
    act::order_list_t orders;
    logic::turn_context_t context(battle(), orders);
    logic::drain_reactions(context, battle().reactions, 3);
    EXPECT_EQ(act_users(orders), (std::vector<std::uint32_t>{companion->serial}));
    EXPECT_FALSE(logic::ai_of(*companion)->flag_g);
    EXPECT_FALSE(context.reaction_happened);
}

TEST_F(DriverReactions, AUseOnBehalfOfAnObjectOpensAStepAndRunsOneAct) {
    auto player = board_.player(2, 2);
    auto enemy = board_.enemy(2, 1);
    player->dir = 0;
    auto& steps = board_.battle.rig.game.dungeon2_for_change();
    const std::int32_t before = steps.step_counter_b;
    const std::uint64_t counter = battle().globals->kept.act_serial;
    act::order_list_t orders;
    const std::int32_t result = logic::act_for_object(
        orders, *player, 0x20000777, info::find_unitinf(area_board::plain_id), *skill(), true);
    EXPECT_EQ(steps.step_counter_b, before + 1);
    EXPECT_EQ(battle().globals->kept.act_serial, counter + 1);
    // The player stayed on its cell: 1 when the act took place, else 0.
    EXPECT_EQ(result, act_users(orders).empty() ? 0 : 1);
    (void)enemy;
}

// Golden: an idle step is its turn end alone, {1, 1}: no use, no decision
// recorded anything, no state ended, the timers' hook is empty.
TEST_F(DriverReactions, GoldenIdleStep) {
    auto player = board_.player(2, 2);
    board_.battle.rig.root.hooks.think.Clear();
    const act::order_list_t orders = logic::run_turn(*player, {}, false, false);
    EXPECT_EQ(battle_kit::dump_orders(orders).lines,
              (std::vector<std::string>{
                  "turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1"}));
}

// Golden: the use handler queues one reaction of the enemy west of the
// player; the first drain runs it (one act of the enemy); nobody decides
// anything; the alert with one step left ends after the phases: its show
// order keyed to the current acting unit (the enemy: the enemies' round
// ran npc_act for it, which makes it the acting unit even though its empty
// decision did nothing; keyed: chain-after-all, no stage chaining, mode 0)
// with "on" 0, then the log line of key 149 keyed the same way; last the
// turn end {1, 1}.
TEST_F(DriverReactions, GoldenStepWithAReactionAndTheAlertsEnd) {
    auto player = board_.player(2, 2);
    auto enemy = board_.enemy(1, 2);
    enemy->dir = 2;
    battle().floor_settings.alert = std::make_unique<tavrin::battle::alert_state_t>();
    battle().floor_settings.alert->level = 1;
    board_.battle.rig.root.hooks.think.Clear();
    const logic::act_handler use = [&](act::order_list_t&, std::shared_ptr<act::action_t>&,
                                       logic::FLICK_WEAPON&) {
        queue(enemy, player, skill());
        return false;
    };
    const act::order_list_t orders = logic::run_turn(*player, use, false, false);
    std::vector<std::string> top;
    for (const std::string& line : battle_kit::dump_orders(orders).lines) {
        if (line.rfind("  ", 0) != 0) {
            top.push_back(line.substr(
                0, line.find(" act=") != std::string::npos && line.rfind("action_t", 0) == 0
                       ? line.find(" act=")
                       : line.size()));
        }
    }
    const std::string p = std::to_string(enemy->serial);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0], "action_t key=- keys=- A=- B=- mode=-");
    EXPECT_EQ(top[1], "show_alert_t key=" + p + " keys=[] A=0 B=1 mode=0 on=0");
    EXPECT_EQ(top[2].substr(0, top[2].find(" act=")), "log_t key=" + p + " keys=[] A=0 B=1 mode=0");
    EXPECT_EQ(top[3], "turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1");
    EXPECT_EQ(battle().floor_settings.alert, nullptr);
    EXPECT_EQ(act_users(orders), (std::vector<std::uint32_t>{enemy->serial}));
}

}  // namespace driver_reactions
