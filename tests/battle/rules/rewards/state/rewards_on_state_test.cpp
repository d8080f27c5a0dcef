// The rewards on the battle's state alone: no battle system, no facade, no
// script host and no rewards port. The defeat's and the turn end's hooks
// take the state; no kotodama is opened, nothing is drawn for it and
// nothing is presented.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/kit/state/state_board.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace {

namespace battle = tavrin::battle;

class RewardsOnState : public testing::Test {
protected:
    battle::state_t& state() { return board_.state; }

    battle_kit::state_board_t board_;
};

TEST_F(RewardsOnState, TheRulesLinkNoRewardsPort) {
    EXPECT_EQ(battle::rewards_port(), nullptr);
}

TEST_F(RewardsOnState, NoKotodamaIsOpenedAndNoStreamIsDrawnWithoutAScript) {
    const int changes = board_.game.dungeon_changes;
    EXPECT_EQ(state().roll_kotodama(120, false), 0);
    EXPECT_EQ(state().roll_kotodama(120, true), 0);
    EXPECT_EQ(board_.game.dungeon_changes, changes);
}

TEST_F(RewardsOnState, NothingIsPresentedForADropWithoutAnObject) {
    EXPECT_FALSE(state().finish_reward_drop({}));
}

TEST_F(RewardsOnState, TheHooksTakeTheStateAlone) {
    battle::battle_hooks_t hooks;
    battle::install_reward_hooks(hooks);
    ASSERT_TRUE(hooks.reward_id);
    ASSERT_TRUE(hooks.place_turn_traps);
    EXPECT_EQ(hooks.reward_id(state(), 120, false), 0);
    // No floor: no trap is placed, so no handle is kept.
    EXPECT_EQ(hooks.place_turn_traps(state(), 2), nullptr);
}

}  // namespace
