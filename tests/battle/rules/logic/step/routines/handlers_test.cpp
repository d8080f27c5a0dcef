// The handlers the step routines hand their results to: the aura orders'
// chaining by caller, the triggers of the order and act forms, and the act
// visitor of the passive triggers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/rules/logic/step/routines/passive_triggers.h"
#include "battle/rules/logic/step/routines/turn_step_routines.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/logic/step/step_core.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_handlers {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
using step_board::cell;

class Handlers : public ::testing::Test {
protected:
    Handlers() : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)) {}

    // The one aura order of `orders`.
    const act::change_aura_t* only_aura(const act::order_list_t& orders) {
        const act::change_aura_t* found = nullptr;
        for (const auto& order : orders) {
            if (const auto* aura = dynamic_cast<const act::change_aura_t*>(order.get())) {
                EXPECT_EQ(found, nullptr) << "a second aura order";
                found = aura;
            }
        }
        return found;
    }

    step_board::board_t board_;
    battle_kit::passive_rows_t rows_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
};

TEST_F(Handlers, TheAuraOrderChainsByItsCaller) {
    struct case_t {
        const char* caller;
        bool wait_in_main;
    };
    for (const case_t c : {case_t{"npc step", true}, case_t{"presence refresh", false}}) {
        // Recorded as standing on the terrain, which the floor lacks: the
        // presence is reported off.
        rows_.give(*enemy_, {{.kind = 79, .value = 1}});
        logic::log_of(*enemy_)->standing = 1;
        act::order_list_t orders;
        if (std::string(c.caller) == "npc step") {
            logic::refresh_npc_step(orders, *enemy_, cell(10, 2), false);
        } else {
            logic::refresh_presence_orders(orders, *enemy_);
        }
        const act::change_aura_t* aura = only_aura(orders);
        ASSERT_NE(aura, nullptr) << c.caller;
        EXPECT_EQ(aura->wait_in_main, c.wait_in_main) << c.caller;
        EXPECT_FALSE(aura->chain_in_stage) << c.caller;
        EXPECT_EQ(aura->key, enemy_->serial) << c.caller;
        EXPECT_EQ(aura->target, enemy_->serial) << c.caller;
    }
}

TEST_F(Handlers, TheActVisitorOpensAStepAndEndsTheOfferEvenWithoutAnAct) {
    auto& record = board_.battle.rig.game.dungeon2_record;
    record.step_counter_a = 4;
    record.step_counter_b = 9;
    record.step_flag = true;
    record.step_map[1] = {};
    act::order_list_t orders;
    const logic::passive_skill_visitor_t visitor =
        logic::make_passive_act_visitor(orders, *player_);
    const tavrin::info::passiveinf_t& row = rows_.make({.kind = 152});
    // An empty skill record: nothing to act, the offer ends all the same.
    const tavrin::info::skillinf_t skill{};
    EXPECT_TRUE(visitor(0, row, skill, 0));
    EXPECT_EQ(record.step_counter_a, 5);
    EXPECT_EQ(record.step_counter_b, 10);
    EXPECT_FALSE(record.step_flag);
    EXPECT_TRUE(record.step_map.empty());
}

TEST_F(Handlers, NoPassiveRowsMeansNoTrigger) {
    act::order_list_t orders;
    EXPECT_FALSE(logic::run_passive_trigger(orders, *player_, 152));
    EXPECT_TRUE(orders.empty());
}

TEST_F(Handlers, TheActFormSightUpdateRunsNoTrigger) {
    // The order form offers the danger sense through the slot; the act form
    // never calls it.
    board_.system().passive_cache_key = board_.system().game()->player_best_level();
    board_.system().passive_cache = {true, true};
    const std::size_t from = board_.battle.rig.hook_calls.size();
    act::action_t action(*player_, step_board::step_skill(), {});
    player_->footprint = {3, 1, 4, 2};
    logic::refresh_player_step_act(action, *player_, cell(3, 1), cell(2, 1));
    const auto& calls = board_.battle.rig.hook_calls;
    for (std::size_t i = from; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].rfind("danger_sense", 0), std::string::npos) << calls[i];
    }
}

}  // namespace
}  // namespace battle_handlers
