// The fade orders of a stealthy computer-controlled unit: hide and show as
// orders and as suborders, the token's life and the snapshots of the acts
// already recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/presence.h"
#include "battle/act/timed_suborders.h"
#include "battle/logic/step/routines/stealth_orders.h"
#include "battle/logic/step/step_board.h"
#include "battle/unit/kinds/logic_of.h"
#include "battle/unit/state/logic_state.h"

namespace battle_stealth {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

// Calls the hide and show functions directly on a small board, with no battle running, and checks
// both what they record and the state they leave on the enemy. Successive calls are linked by that
// state: the enemy's token, its recorded opacity and the hiding flag of its ai. A hide makes the
// token and a show gives it up, so the order of calls within a test matters. Every test gets a new
// fixture, so nothing carries over from one test to the next.
class StealthOrders : public ::testing::Test {
protected:
    StealthOrders() : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)) {
        enemy_->stealthy = true;
    }

    // Must stay declared before the two units: members are initialised in declaration order, and
    // both units are made by calls on the board.
    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
};

TEST_F(StealthOrders, AFirstHideMakesTheTokenAndFixesTheRecordedActs) {
    act::order_list_t orders;
    auto action = std::make_shared<act::action_t>(*player_, step_board::step_skill(),
                                                  act::action_t::creation_t{});
    // The action has to be in the list before the hide is pushed, because the hide marks acts it
    // finds already recorded there.
    orders.push_back(action);
    logic::push_hide_orders(*enemy_, orders, nullptr);
    ASSERT_NE(enemy_->hide_token, nullptr);
    EXPECT_TRUE(logic::ai_of(*enemy_)->hiding);
    EXPECT_TRUE(enemy_->is_in_special_state());
    // The action's user is the player, not the enemy being hidden, so the marking is not limited
    // to the hidden unit's own acts.
    EXPECT_TRUE(action->user.fixing);
    EXPECT_TRUE(action->user.ai_side);
    ASSERT_EQ(orders.size(), 2u);
    const auto* hide = dynamic_cast<const act::hide_t*>(orders[1].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->key, enemy_->serial);
    EXPECT_TRUE(hide->wait_in_main);
    EXPECT_EQ(hide->unit, enemy_->serial);
    EXPECT_EQ(hide->level, 0.0);
    EXPECT_EQ(hide->fade_mode, 2);
    EXPECT_FALSE(hide->first_flag);
    // The order refers to the token weakly; lock() yields it here because the enemy still owns it.
    EXPECT_EQ(hide->token.lock(), enemy_->hide_token);
}

TEST_F(StealthOrders, TheSameOpacityRecordsNothingAnotherANewHideWithTheSameToken) {
    act::order_list_t orders;
    logic::push_hide_orders(*enemy_, orders, nullptr);
    // Holding a second owner keeps the first token alive, so the later comparison cannot match a
    // new token that reuses a freed address.
    const std::shared_ptr<std::int32_t> token = enemy_->hide_token;
    // The first hide left the opacity at the hide level, 0.0, so this one has nothing to change
    // and the list stays at one order.
    logic::push_hide_orders(*enemy_, orders, nullptr);
    EXPECT_EQ(orders.size(), 1u);
    // Another opacity recorded before (as after a show with the token
    // kept): a new hide_t under the same token.
    enemy_->hidden_value = 0.5;
    // The recorded 0.5 differs from the hide level 0.0, so the list grows from one order to two.
    logic::push_hide_orders(*enemy_, orders, nullptr);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(enemy_->hide_token, token);
    EXPECT_EQ(dynamic_cast<const act::hide_t*>(orders[1].get())->token.lock(), token);
}

TEST_F(StealthOrders, AHideForAViewerIsKeyedToTheViewerUnchained) {
    act::order_list_t orders;
    // Passing a viewer moves the key from the enemy's serial to the viewer's and turns off the
    // wait in main.
    logic::push_hide_orders(*enemy_, orders, player_.get());
    ASSERT_EQ(orders.size(), 1u);
    const auto* hide = dynamic_cast<const act::hide_t*>(orders[0].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->key, player_->serial);
    EXPECT_FALSE(hide->wait_in_main);
    EXPECT_FALSE(hide->chain_in_stage);
}

TEST_F(StealthOrders, TheShowsDiscardTheTokenAnimatedOrNot) {
    struct case_t {
        bool animated;
        std::vector<std::string> classes;
    };
    // Both cases use the same enemy, so the second relies on the first show having dropped the
    // token and put the opacity back to 1.0.
    for (const case_t& c : {case_t{false, {"discard_t"}},
                            case_t{true, {"show_t", "waited_discard_t", "discard_t"}}}) {
        act::order_list_t orders;
        logic::push_hide_orders(*enemy_, orders, nullptr);
        act::order_list_t shown;
        logic::push_show_orders(*enemy_, shown, c.animated, nullptr);
        std::vector<std::string> classes;
        for (const auto& order : shown) {
            // Asked before discard_t so that an order matching both casts is listed as the waited
            // one.
            if (dynamic_cast<const act::waited_discard_t*>(order.get()) != nullptr) {
                classes.push_back("waited_discard_t");
                EXPECT_DOUBLE_EQ(dynamic_cast<const act::waited_discard_t*>(order.get())->delay,
                                 0.1);
            } else if (dynamic_cast<const act::discard_t*>(order.get()) != nullptr) {
                classes.push_back("discard_t");
            } else if (dynamic_cast<const act::show_t*>(order.get()) != nullptr) {
                classes.push_back("show_t");
            }
        }
        EXPECT_EQ(classes, c.classes) << c.animated;
        EXPECT_EQ(enemy_->hide_token, nullptr);
        EXPECT_EQ(enemy_->hidden_value, 1.0);
        EXPECT_FALSE(logic::ai_of(*enemy_)->hiding);
        // Without a token a show records nothing.
        act::order_list_t again;
        logic::push_show_orders(*enemy_, again, c.animated, nullptr);
        EXPECT_TRUE(again.empty());
    }
}

TEST_F(StealthOrders, TheActFormsRecordSuborders) {
    act::action_t action(*player_, step_board::step_skill(), {});
    // Comes first because the show below ends the token this makes; the suborder lands in the
    // action itself instead of an order list.
    logic::push_hide_suborders(*enemy_, action);
    ASSERT_EQ(action.suborders.size(), 1u);
    EXPECT_NE(dynamic_cast<const act::hides_so<7>*>(action.suborders[0].get()), nullptr);
    logic::push_show_suborders(*enemy_, action, true);
    // shows_so<3>, discard_object_t<6> (the wait token), discard_object_t<3>.
    ASSERT_EQ(action.suborders.size(), 4u);
    EXPECT_NE(dynamic_cast<const act::shows_so<3>*>(action.suborders[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::discard_object_t<6>*>(action.suborders[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::discard_object_t<3>*>(action.suborders[3].get()), nullptr);
    // The token is already gone once the show is recorded, without the action having been played.
    EXPECT_EQ(enemy_->hide_token, nullptr);
    EXPECT_FALSE(logic::ai_of(*enemy_)->hiding);
}

}  // namespace
}  // namespace battle_stealth
